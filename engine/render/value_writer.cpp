#include <cstring>
#include <utility>

#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/render/number_format.h>
#include <rtfreport/engine/render/render_handover.h>
#include <rtfreport/engine/render/txt2rtf.h>
#include <rtfreport/engine/render/value_writer.h>
#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/date_text.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

[[noreturn]] void RaiseUnknownFormat(int32_t fmtnumber) {
  throw EIllegalFunctionUse(u"Unknown format function " + IntToStr(fmtnumber));
}

bool IsNumberFormat(int32_t fmtnumber) {
  const TQvBaseFormatIDs* row = FormatRow(fmtnumber);
  return row != nullptr && row->isfloat;
}

bool IsDateField(TFieldType type) {
  return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime;
}

// Fields whose text is not written in a locale: the text itself, and bytes.
bool IsTextField(TFieldType type) {
  const TFieldKind kind = FieldKindOf(type);
  return kind == TFieldKind::fkText || kind == TFieldKind::fkBytes;
}

std::u16string_view TrimRightView(std::u16string_view s) {
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return s;
}

// A date-time field's text without its time: "12.05.2010 13:45:00" prints
// 12.05.2010. A space within the first eight characters belongs to a short
// date ("1/2/13 1:00 PM"), which is printed whole.
std::u16string_view DatePart(std::u16string_view s) {
  const size_t space = s.find(u' ');
  return space != std::u16string_view::npos && space >= 8 ? s.substr(0, space) : s;
}

}  // namespace

TQvValueWriter::TQvValueWriter(TQvRunContext& Report, TStream& Out)
    : FReport(Report),
      FCodePage(Report.CodePage()),
      FUnicodeByDefault(Report.UnicodeByDefault()),
      FAllUnicode(Report.ValuesInUnicode()),
      FOut(&Out),
      FPictureVar(&Report) {
  FLangPrefix = "\\lang" + std::to_string(Report.Lang()) + " ";
}

// --- Values given as text ---------------------------------------------------

void TQvValueWriter::WriteFormattedValue(std::u16string_view Text, const TQvFieldFormat& Format,
                                         std::u16string_view Trailing) {
  switch (Format.fmtnumber) {
    case fmtNOFORMAT:
      WritePlain(Text, Trailing);
      return;
    case fmtFEXP:
    case fmtFFIX:
    case fmtFNUM:
    case fmtFCUR:
    case fmtFFIXR:
    case fmtFNUMR:
      FText.assign(Text);
      FormatNumber(FReport, FText, Format);
      WritePlain(FText, Trailing);
      return;
    case fmtFIMG:
      WriteImageFile(FReport, *FOut, Text, Format, Trailing);
      return;
    case fmtFLNK:
      WriteHyperlink(FReport, *FOut, Text, Trailing);
      return;
    case fmtFDTM:
      WritePlain(FormatDateText(Text, Format), Trailing);
      return;
    case fmtFBOOL:
      WritePlain(BooleanText(Text), Trailing);
      return;
    case fmtFRTF:
      MergeFragment(Text, Trailing);
      return;
    default:
      RaiseUnknownFormat(Format.fmtnumber);
  }
}

// --- Dataset fields ---------------------------------------------------------

std::u16string TQvValueWriter::GetFieldText(const TField& Field, const TQvFieldFormat& Format) {
  return std::u16string(FieldText(Field, Format));
}

std::u16string_view TQvValueWriter::FieldText(const TField& Field, const TQvFieldFormat& Format) {
  const TFieldType type = Field.DataType();
  if (type == TFieldType::ftBoolean)
    return Field.AsBoolean() ? FReport.TrueValue() : FReport.FalseValue();
  const bool text = IsTextField(type);
  if (IsDateField(type)) {
    if (Format.fmtnumber != fmtFDTM) {
      // Written in the report's locale, as everything else it prints.
      FText = Field.AsStringIn(FReport.FormatSettings());
      return DatePart(FText);
    }
    // A null date has no date to picture; printing day 0 (1899-12-30)
    // would invent one.
    if (Field.IsNull()) return {};
    return FormatDate(Field.AsDateTime(), Format);
  }
  if (IsNumberFormat(Format.fmtnumber)) {
    // A float field's text is its number in the general form, which the
    // number format would only read back: take the digits directly.
    TFloatRec digits;
    char16_t separator = 0;
    if (Field.GeneralNumberDigits(digits, separator) &&
        FormatNumberDigits(FReport, digits, FText, Format))
      return FText;
  }
  // A text field's own text; any other written in the report's locale.
  if (!text) FFieldText = Field.AsStringIn(FReport.FormatSettings());
  const std::u16string_view value = TrimRightView(text ? Field.AsStringView() : FFieldText);
  if (IsNumberFormat(Format.fmtnumber)) {
    FText.assign(value);
    FormatNumber(FReport, FText, Format);
    return FText;
  }
  if (Format.fmtnumber == fmtFDTM) return FormatDateText(value, Format);
  if (Format.fmtnumber == fmtFBOOL) return BooleanText(value);
  return value;
}

void TQvValueWriter::WriteFieldValue(TField& Field, const TQvFieldFormat& Format,
                                     std::u16string_view Trailing) {
  // Most printed fields: a text without a format function.
  if (Format.fmtnumber == fmtNOFORMAT && FieldKindOf(Field.DataType()) == TFieldKind::fkText) {
    WritePlain(TrimRightView(Field.AsStringView()), Trailing);
    return;
  }
  if (FormatRow(Format.fmtnumber) == nullptr) RaiseUnknownFormat(Format.fmtnumber);
  if (Format.fmtnumber == fmtFIMG) {
    WriteImageField(FReport, *FOut, Field, Format, Trailing);
    return;
  }
  if (Field.DataType() == TFieldType::ftGraphic) {
    TQvFieldFormat image = Format;
    image.fmtnumber = fmtFIMG;
    image.ImgFmt = 0;
    WriteImageBlob(FReport, *FOut, Field, image, Trailing);
    return;
  }
  switch (Format.fmtnumber) {
    case fmtFLNK:
      WriteHyperlink(FReport, *FOut, Field.AsString(), Trailing);
      return;
    case fmtFRTF:
      MergeFragment(Field.AsStringView(), Trailing);
      return;
    default:
      WritePlain(FieldText(Field, Format), Trailing);
      return;
  }
}

// --- Dates and booleans -------------------------------------------------------

std::u16string TQvValueWriter::DatePicture(const TQvFieldFormat& Format) {
  std::u16string picture = Trim(std::as_const(FReport).CommandStream().CmString(Format.NDtStr));
  if (FReport.IsQuotedLiteral(picture)) return picture.substr(1, picture.size() - 2);
  if (picture.empty()) return picture;
  FPictureVar.SetVarName(std::move(picture));
  return FPictureVar.AsString();
}

const std::u16string& TQvValueWriter::Picture(const TQvFieldFormat& Format) {
  if (Format.NDtStr == FLiteralPictureIndex && FLiteralPictureIndex >= 0) return FLiteralPicture;
  const std::u16string picture =
      Trim(std::as_const(FReport).CommandStream().CmString(Format.NDtStr));
  if (FReport.IsQuotedLiteral(picture)) {
    FLiteralPicture = picture.substr(1, picture.size() - 2);
    FLiteralPictureIndex = Format.NDtStr;
    return FLiteralPicture;
  }
  FPicture = DatePicture(Format);
  return FPicture;
}

std::u16string_view TQvValueWriter::FormatDate(TDateTime Value, const TQvFieldFormat& Format) {
  const std::u16string& picture = Picture(Format);
  // A quoted picture of the same pool entry is the one prepared last time:
  // no need to compare its text on every value.
  const bool literal = &picture == &FLiteralPicture;
  const bool known = FPictureSeen && literal && FPreparedLiteralIndex == FLiteralPictureIndex;
  if (!known && (!FPictureSeen || picture != FPreparedPicture)) {
    FPictureNumeric = FNumericPicture.Prepare(picture);
    FPreparedPicture = picture;
    FPictureSeen = true;
  }
  FPreparedLiteralIndex = literal ? FLiteralPictureIndex : -1;
  if (FPictureNumeric)
    FNumericPicture.Format(FText, Value, FReport.FormatSettings());
  else
    FormatDateTime(FText, picture, Value, FReport.FormatSettings());
  return FText;
}

// The picture is looked up before the value is read, so a missing picture
// variable is reported even when the value is bad as well. A value that is
// not a date fails with the platform's conversion error.
std::u16string_view TQvValueWriter::FormatDateText(std::u16string_view Text,
                                                   const TQvFieldFormat& Format) {
  const std::u16string& picture = Picture(Format);
  const TFormatSettings& fs = FReport.FormatSettings();
  FText = FormatDateTime(picture, StrToDateTime(Text, fs), fs);
  return FText;
}

const std::u16string& TQvValueWriter::BooleanText(std::u16string_view Value) const {
  const bool isTrue = Value == FReport.TrueValue() || SameText(Value, u"TRUE");
  return isTrue ? FReport.TrueValue() : FReport.FalseValue();
}

// --- Output -------------------------------------------------------------------

void TQvValueWriter::WritePlain(std::u16string_view Text, std::u16string_view Trailing) {
  // Mostly straight into the output's open buffer, without a copy.
  if (Trailing.empty()) {
    if (char* p = FOut->PutRoom(FLangPrefix.size() + Txt2RtfRoom(Text.size()))) {
      std::memcpy(p, FLangPrefix.data(), FLangPrefix.size());
      FOut->PutEnd(
          Txt2RtfInto(p + FLangPrefix.size(), Text, FCodePage, FUnicodeByDefault, FAllUnicode));
      return;
    }
  }
  FValueBytes.assign(FLangPrefix);
  AppendTxt2Rtf(FValueBytes, Text, FCodePage, FUnicodeByDefault, FAllUnicode);
  if (!Trailing.empty()) FCodePage.EncodeAppend(Trailing, FValueBytes);
  FOut->WriteBuffer(FValueBytes.data(), static_cast<int64_t>(FValueBytes.size()));
}

void TQvValueWriter::WriteTrailing(std::u16string_view Trailing) {
  if (Trailing.empty()) return;
  FValueBytes.clear();
  FCodePage.EncodeAppend(Trailing, FValueBytes);
  FOut->WriteBuffer(FValueBytes.data(), static_cast<int64_t>(FValueBytes.size()));
}

// The fragment is RTF already: one byte per character in the output code
// page, merged; the trailing RTF follows whether or not the last paragraph
// mark was kept. A character the page lacks (a memo typed with letters of
// another script) is no RTF control text and becomes a \u escape rather
// than a "?".
void TQvValueWriter::MergeFragment(std::u16string_view Fragment, std::u16string_view Trailing) {
  FValueBytes.clear();
  for (char16_t ch : Fragment) {
    char bytes[2];
    const int32_t n = ch < 0x80 ? 0 : FCodePage.EncodeChar(ch, bytes);
    if (ch < 0x80) {
      FValueBytes += static_cast<char>(ch);
    } else if (n > 0) {
      FValueBytes.append(bytes, static_cast<size_t>(n));
    } else {
      // RTF writes a code unit as a signed 16-bit number.
      FValueBytes += "\\u";
      FValueBytes += std::to_string(static_cast<int16_t>(ch));
      FValueBytes += '?';
    }
  }
  MergeRtfFragment(FReport, *FOut, FValueBytes, FReport.Options().Contains(qoKeepFrtfPar));
  WriteTrailing(Trailing);
}

}  // namespace rtfreport
