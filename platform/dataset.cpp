/*
 * Converts a field's stored value to the type a caller asks for, and keeps track of which user
 * holds a dataset's cursor. The readers map the field's type to a kind through FieldKindOf and
 * then call the Native accessor of that kind, which a subclass overrides; the base accessors only
 * raise. Number and date texts follow FormatSettings unless the caller hands in settings of its
 * own. Claim and Release share an atomic holder pointer and a plain count that only the current
 * holder touches.
 */
#include <cmath>
#include <iterator>

#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/date_text.h>
#include <rtfreport/platform/float_format.h>
#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

bool IsDateKind(TFieldType type) {
  return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime;
}

// Float fields read as integers round half to even, as the platform's Round.
int64_t RoundToInteger(double value) {
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  double r = std::nearbyint(value);
  // The limits are -2^63 and 2^63, both exact as doubles; the upper one is excluded because
  // int64_t ends one below it. The negated test also catches NaN, which fails both comparisons.
  // Without it the cast below would be undefined for such values.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) {
    throw EConvertError(u"Floating point value out of integer range");
  }
  return static_cast<int64_t>(r);
}

// Bytes shown as text: one character per byte, as a single-byte blob reads.
std::u16string WidenBytes(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  // Going through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
  // U+00E9, not 0xFFE9.
  for (size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
  return text;
}

}  // namespace

// Dates share fkFloat with plain numbers, so a reader that must tell them apart also asks
// IsDateKind. A new field type needs a case here, or it falls to fkNone and the typed readers
// refuse it.
TFieldKind FieldKindOf(TFieldType type) {
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftWideMemo:
      return TFieldKind::fkText;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
      return TFieldKind::fkInteger;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      return TFieldKind::fkFloat;
    case TFieldType::ftBoolean:
      return TFieldKind::fkBoolean;
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
      return TFieldKind::fkBytes;
    case TFieldType::ftUnknown:
      break;
  }
  return TFieldKind::fkNone;
}

std::u16string_view FieldTypeName(TFieldType type) {
  static constexpr std::u16string_view kNames[] = {
      u"ftUnknown", u"ftString",    u"ftSmallint",   u"ftInteger",  u"ftWord",    u"ftBoolean",
      u"ftFloat",   u"ftCurrency",  u"ftBCD",        u"ftDate",     u"ftTime",    u"ftDateTime",
      u"ftBytes",   u"ftVarBytes",  u"ftAutoInc",    u"ftBlob",     u"ftMemo",    u"ftGraphic",
      u"ftFmtMemo", u"ftFixedChar", u"ftWideString", u"ftLargeint", u"ftWideMemo"};
  // The table is indexed by ordinal, so the names must keep the order of TFieldType; this checks
  // their number only.
  static_assert(std::size(kNames) == static_cast<size_t>(TFieldType::ftWideMemo) + 1);
  return kNames[static_cast<size_t>(type)];
}

// --- TField ------------------------------------------------------------------

TField::TField(std::u16string fieldName, TFieldType dataType)
    : FFieldName(std::move(fieldName)), FDataType(dataType) {}

// Cuts across the kinds: the memo types hold text yet count as blobs, while ftBytes and ftVarBytes
// hold bytes and do not.
bool TField::IsBlob() const {
  switch (FDataType) {
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftWideMemo:
      return true;
    default:
      return false;
  }
}

std::u16string TField::AsString() const {
  return AsStringIn(FormatSettings());
}

std::u16string TField::AsStringIn(const TFormatSettings& fs) const {
  // Must come first, since the Native accessors may be called only on a non-null field.
  if (IsNull()) return {};
  switch (FieldKindOf(FDataType)) {
    case TFieldKind::fkText:
      return std::u16string(NativeText());
    case TFieldKind::fkInteger:
      return IntToStr(NativeInteger());
    case TFieldKind::fkFloat:
      switch (FDataType) {
        case TFieldType::ftCurrency:
          return FloatToStrF(NativeFloat(), TFloatFormat::ffFixed, 15, fs.CurrencyDecimals, fs);
        case TFieldType::ftDate:
          return DateToStr(NativeFloat(), fs);
        case TFieldType::ftTime:
          return TimeToStr(NativeFloat(), fs);
        case TFieldType::ftDateTime:
          return DateTimeToStr(NativeFloat(), fs);
        default:
          return FloatToStr(NativeFloat(), fs);
      }
    case TFieldKind::fkBoolean:
      return NativeBoolean() ? u"True" : u"False";
    case TFieldKind::fkBytes:
      return WidenBytes(NativeBytes());
    case TFieldKind::fkNone:
      break;
  }
  return {};
}

std::u16string_view TField::AsStringView() const {
  if (FieldKindOf(FDataType) == TFieldKind::fkText) {
    return IsNull() ? std::u16string_view() : NativeText();
  }
  // Calls the virtual AsString, so a subclass's own text shows here too. The member buffer keeps
  // the characters alive after the return; a view of the temporary would dangle.
  FTextBuffer = AsString();
  return FTextBuffer;
}

bool TField::GeneralNumberDigits(TFloatRec& Digits, char16_t& Separator) const {
  // Only these two types reach the FloatToStr branch of AsStringIn; currency is written with fixed
  // decimals and dates as dates.
  if ((FDataType != TFieldType::ftFloat && FDataType != TFieldType::ftBCD) || IsNull())
    return false;
  const double value = NativeFloat();
  if (!std::isfinite(value)) return false;
  // FloatToStr's own rounding: 15 significant digits.
  Digits = FloatToDecimal(value, 15, 9999);
  Separator = FormatSettings().DecimalSeparator;
  return true;
}

// The kind is tested before the null, so a null Boolean or date field still raises instead of
// giving 0.
int64_t TField::AsInteger() const {
  TFieldKind kind = FieldKindOf(FDataType);
  if (kind == TFieldKind::fkInteger) return IsNull() ? 0 : NativeInteger();
  if (kind == TFieldKind::fkFloat && !IsDateKind(FDataType)) {
    return IsNull() ? 0 : RoundToInteger(NativeFloat());
  }
  if (kind == TFieldKind::fkText) return IsNull() ? 0 : StrToInt64(NativeText());
  AccessError(u"Integer");
}

// Unlike AsInteger this accepts date fields and gives their day count. Integers beyond 2^53 may
// lose their lowest digits in the double.
double TField::AsFloat() const {
  switch (FieldKindOf(FDataType)) {
    case TFieldKind::fkInteger:
      return IsNull() ? 0 : static_cast<double>(NativeInteger());
    case TFieldKind::fkFloat:
      return IsNull() ? 0 : NativeFloat();
    case TFieldKind::fkText:
      return IsNull() ? 0 : static_cast<double>(StrToFloat(NativeText(), FormatSettings()));
    default:
      AccessError(u"Float");
  }
}

double TField::AsCurrency() const {
  try {
    return AsFloat();
  } catch (const EDatabaseError&) {
    // Raised anew so that the message names Currency, the type asked for, rather than Float.
    AccessError(u"Currency");
  }
}

bool TField::AsBoolean() const {
  switch (FieldKindOf(FDataType)) {
    case TFieldKind::fkBoolean:
      return !IsNull() && NativeBoolean();
    case TFieldKind::fkText: {
      // As the platform's string field: true when the text starts with T or Y.
      if (IsNull()) return false;
      std::u16string_view text = NativeText();
      return !text.empty() &&
             (text[0] == u'T' || text[0] == u't' || text[0] == u'Y' || text[0] == u'y');
    }
    default:
      AccessError(u"Boolean");
  }
}

double TField::AsDateTime() const {
  TFieldKind kind = FieldKindOf(FDataType);
  // A plain float field is refused although it is stored the same way as a date.
  if (kind == TFieldKind::fkFloat && IsDateKind(FDataType)) return IsNull() ? 0 : NativeFloat();
  if (kind == TFieldKind::fkText) {
    return IsNull() ? 0 : StrToDateTime(NativeText(), FormatSettings());
  }
  AccessError(u"DateTime");
}

std::string TField::AsBytes() const {
  switch (FieldKindOf(FDataType)) {
    case TFieldKind::fkBytes:
      return IsNull() ? std::string() : std::string(NativeBytes());
    case TFieldKind::fkText:
      return IsNull() ? std::string() : ToUtf8(NativeText());
    default:
      AccessError(u"Bytes");
  }
}

// Text is measured in UTF-8 bytes, not characters, so a lone "é" counts 2. Kinds without a byte
// form give 0 here, where AsBytes raises.
int64_t TField::BlobSize() const {
  if (IsNull()) return 0;
  switch (FieldKindOf(FDataType)) {
    case TFieldKind::fkBytes:
      return static_cast<int64_t>(NativeBytes().size());
    case TFieldKind::fkText:
      return static_cast<int64_t>(AsBytes().size());
    default:
      return 0;
  }
}

// AccessError is [[noreturn]], which is why these defaults need no return value.
int64_t TField::NativeInteger() const {
  AccessError(u"Integer");
}
double TField::NativeFloat() const {
  AccessError(u"Float");
}
bool TField::NativeBoolean() const {
  AccessError(u"Boolean");
}
std::u16string_view TField::NativeText() const {
  AccessError(u"String");
}
std::string_view TField::NativeBytes() const {
  AccessError(u"Bytes");
}

const TFormatSettings& TField::FormatSettings() const {
  // Built once on first use and kept until the program ends, so the returned reference stays
  // valid.
  static const TFormatSettings kDefault;
  return kDefault;
}

void TField::AccessError(std::u16string_view typeName) const {
  throw EDatabaseError(u"Cannot access field '" + FFieldName + u"' as type " +
                       std::u16string(typeName));
}

// --- TDataSet ----------------------------------------------------------------

bool TDataSet::Claim(const void* User) {
  const void* holder = nullptr;
  // Succeeds only when nobody holds the dataset; otherwise it puts the present holder into the
  // local variable for the test below. User must not be null, as null means free. Acquire pairs
  // with the release store in Release, so the previous holder's writes are visible here.
  if (FUser.compare_exchange_strong(holder, User, std::memory_order_acquire)) {
    FClaims = 1;
    return true;
  }
  if (holder != User) return false;
  // A repeated claim by the holder nests: two claims need two releases before another user can get
  // in.
  ++FClaims;
  return true;
}

void TDataSet::Release(const void* User) {
  // A call from anyone but the holder changes nothing, so releasing after a failed Claim does no
  // harm.
  if (FUser.load(std::memory_order_relaxed) != User) return;
  if (--FClaims == 0) FUser.store(nullptr, std::memory_order_release);
}

TField* TDataSet::FindField(std::u16string_view name) {
  // Among fields whose names differ only in case, the lowest index wins.
  for (int32_t i = 0, n = FieldCount(); i < n; ++i) {
    TField& field = Fields(i);
    if (SameText(field.FieldName(), name)) return &field;
  }
  return nullptr;
}

}  // namespace rtfreport
