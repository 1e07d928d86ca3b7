// What the report stores with the form that holds it: its published
// properties and the binary property "VarDataTypes" (a 32-bit count, then
// one 32-bit data type code per variable line, little-endian).
#include <array>
#include <cstring>

#include <rtfreport/engine/core/little_endian.h>
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>

namespace rtfreport {

namespace {

void WriteInt32(TStream& stream, int32_t value) {
  std::array<char, 4> bytes;
  PutInt32LE(bytes.data(), value);
  stream.WriteBuffer(bytes.data(), 4);
}

bool ReadInt32(TStream& stream, int32_t& value) {
  std::array<char, 4> bytes;
  if (stream.Read(bytes.data(), 4) != 4) return false;
  value = GetInt32LE(bytes.data());
  return true;
}

}  // namespace

void TQvBaseReport::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  Filer.Event(u"OnFinished", this, &TQvBaseReport::OnFinished, &TQvBaseReport::SetOnFinished);
  Filer.Property(u"InFile", this, &TQvBaseReport::InFile, &TQvBaseReport::SetInFile, u"");
  Filer.Property(u"OutFile", this, &TQvBaseReport::OutFile, &TQvBaseReport::SetOutFile, u"");
  Filer.DefineStrings(u"VarList", *FVarList);
  Filer.Property(u"TrueValue", this, &TQvBaseReport::TrueValue, &TQvBaseReport::SetTrueValue, u"");
  Filer.Property(u"FalseValue", this, &TQvBaseReport::FalseValue, &TQvBaseReport::SetFalseValue,
                 u"");
  // A form naming a list of another version is refused before anything of
  // it is set, as the setter would refuse the list.
  Filer.Reference(u"UDFList", this, &TQvBaseReport::UDFList, &TQvBaseReport::SetUDFList,
                  [this](const TQvUDFList* list) { CheckUDFList(list); });
  Filer.Property(u"UnicodeByDefault", this, &TQvBaseReport::UnicodeByDefault,
                 &TQvBaseReport::SetUnicodeByDefault, false);
}

void VUdORO::DefineProperties(TFiler& Filer) {
  TQvBaseReport::DefineProperties(Filer);
  Filer.Property(u"Charset", this, &VUdORO::Charset, &VUdORO::SetCharset, uint8_t{1});
  Filer.Property(u"Lang", this, &VUdORO::Lang, &VUdORO::SetLang, uint16_t{0});
  // Beside the published ones: the screen resolution pictures are measured
  // against, for systems whose screen is not the standard one.
  Filer.Property(u"PixelsPerInch", this, &VUdORO::PixelsPerInch, &VUdORO::SetPixelsPerInch,
                 int32_t{96});
  TIdentTable optionNames;
  for (int i = 0; i < VUdOROOptionCount; ++i)
    optionNames.emplace_back(VUdOROOptionName(static_cast<VUdOROOption>(i)));
  Filer.DefineSet(
      u"Options", optionNames, [this] { return static_cast<uint64_t>(Options().ToByte()); },
      [this](uint64_t bits) { SetOptions(VUdOROOptions::FromByte(static_cast<uint8_t>(bits))); },
      DefaultReportOptions.ToByte());
  Filer.Event(u"OnImageFormat", this, &VUdORO::OnImageFormat, &VUdORO::SetOnImageFormat);
  Filer.Event(u"OnScanBefore", this, &VUdORO::OnScanBefore, &VUdORO::SetOnScanBefore);
  Filer.Event(u"OnScanRecord", this, &VUdORO::OnScanRecord, &VUdORO::SetOnScanRecord);
  Filer.Event(u"OnScanEof", this, &VUdORO::OnScanEof, &VUdORO::SetOnScanEof);
  Filer.Property(u"DisableControls", this, &VUdORO::DisableControls, &VUdORO::SetDisableControls,
                 true);
  // The variables' data types travel beside the list, which is read first.
  Filer.DefineBinaryProperty(
      u"VarDataTypes",
      [this](TStream& in) {
        int32_t count = 0;
        if (!ReadInt32(in, count)) return;
        for (int32_t i = 0; i < count; ++i) {
          int32_t code;
          if (!ReadInt32(in, code)) break;
          // A stored count larger than the list (a hand-edited form) types
          // the lines there are and ignores the rest.
          if (i < FVarList->Count()) FVarList->SetDataType(i, DataTypeFromNumber(code));
        }
      },
      [this](TStream& out) {
        WriteInt32(out, FVarList->Count());
        for (int i = 0; i < FVarList->Count(); ++i)
          WriteInt32(out, DataTypeNumber(FVarList->DataType(i)));
      },
      true);
}

}  // namespace rtfreport
