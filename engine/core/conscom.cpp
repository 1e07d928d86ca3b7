/*
 * Translates the engine's shared enumerations to and from stored numbers and names. The data type
 * functions are paired switches, while result types and options are looked up in constant tables.
 * Values without a counterpart give a fallback (unknown, -1 or an empty name) instead of an
 * exception.
 */
#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

std::u16string DataTypeText(TQvDataType type) {
  switch (type) {
    case qvdtString:
      return u"String";
    case qvdtNumber:
      return u"Number";
    case qvdtBoolean:
      return u"Boolean";
    case qvdtDateTime:
      return u"DateTime";
    default:
      return u"Unknown";
  }
}

// Not the enum's own value but one less: qvdtString is 1 and is stored as 0. DataTypeFromNumber
// must change in step, or stored numbers would come back as another type.
int32_t DataTypeNumber(TQvDataType type) {
  switch (type) {
    case qvdtString:
      return 0;
    case qvdtNumber:
      return 1;
    case qvdtBoolean:
      return 2;
    case qvdtDateTime:
      return 3;
    default:
      return -1;
  }
}

TQvDataType DataTypeFromNumber(int32_t number) {
  switch (number) {
    case 0:
      return qvdtString;
    case 1:
      return qvdtNumber;
    case 2:
      return qvdtBoolean;
    case 3:
      return qvdtDateTime;
    default:
      return qvdtUnknown;
  }
}

const TQvUDFResultTypeIdent UDFResultTypeIdents[4] = {
    {udfrNil, u"udfrNil"},
    {udfrTQvReportVariable, u"udfrTQvReportVariable"},
    {udfrTPicture, u"udfrTPicture"},
    {udfrTMemoryStream, u"udfrTMemoryStream"},
};

std::u16string UDFResultTypeName(TQvUDFResultType value) {
  for (const auto& ident : UDFResultTypeIdents)
    if (ident.value == value) return ident.name;
  return {};
}

// Each value is its own bit number; duplicates collapse, and an 8-bit value always fits the 256
// bits.
TQvUDFResultTypes MakeResultTypes(std::initializer_list<TQvUDFResultType> values) {
  TQvUDFResultTypes set;
  for (auto v : values) set.set(v);
  return set;
}

namespace {
// Indexed by option value, so the order must follow the enum: qoDotAsColon is 3 and comes fourth.
constexpr std::u16string_view kOptionNames[VUdOROOptionCount] = {
    u"qoGraphicsWmfCompatible",  u"qoGraphicsBinary", u"qoClearMissedFields", u"qoDotAsColon",
    u"qoNumericFormatClearZero", u"qoKeepFrtfPar",    u"qoProcessFormFields",
};
}  // namespace

std::u16string_view VUdOROOptionName(VUdOROOption option) {
  // There is no range check: the option must be below VUdOROOptionCount.
  return kOptionNames[option];
}

int VUdOROOptionFromName(std::u16string_view name) {
  for (int i = 0; i < VUdOROOptionCount; ++i)
    if (SameText(kOptionNames[i], name)) return i;
  return -1;
}

}  // namespace rtfreport
