/*
 * Turns a number text into locale text in two stages: FormatNumber parses it and passes the digits
 * to FormatNumberDigits, which renders, trims, optionally clears a zero and swaps separators last.
 * The second stage can be entered directly with digits, so it checks the format row itself.
 * Rejected input leaves the text unchanged.
 */
#include <algorithm>

#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/render/number_format.h>
#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

bool ReadsAsZero(std::u16string_view digits) {
  int64_t v = 0;
  return TryStrToInt64(digits, v) && v == 0;
}

// FFIXR/FNUMR: "12.50" -> "12-50", "12.00" -> "12=", "12" -> "12=".
void ApplyReverseSeparators(const TQvRunContext& report, std::u16string& text) {
  const size_t k = text.find(report.FormatSettings().DecimalSeparator);
  if (k == std::u16string::npos) {
    text.push_back(report.DecimalRTerminator());
    return;
  }
  text[k] = report.DecimalRSeparator();
  // For "12.00", k is 2 and "00" reads as zero, so the text is cut to three characters and the
  // last one becomes the terminator.
  if (k + 1 < text.size() && ReadsAsZero(std::u16string_view(text).substr(k + 1))) {
    text.resize(k + 1);
    text[k] = report.DecimalRTerminator();
  }
}

// The exponent style takes 0 to 4 exponent digits, the others 0 to 18
// decimals; a wider request from a template is clamped rather than padded.
int ClampedDigits(TFloatFormat style, int32_t decimals) {
  return style == TFloatFormat::ffExponent ? std::clamp(decimals, 0, 4)
                                           : std::clamp(decimals, 0, 18);
}

}  // namespace

// Signs and separators are ignored, so "-0.00" counts as zero.
bool ZeroOut(std::u16string_view S) {
  return std::none_of(S.begin(), S.end(), [](char16_t c) { return c >= u'1' && c <= u'9'; });
}

void FormatNumber(const TQvRunContext& Report, std::u16string& Text, const TQvFieldFormat& Format) {
  const TQvBaseFormatIDs* row = FormatRow(Format.fmtnumber);
  if (row == nullptr || !row->isfloat || IsBlank(Text)) return;
  const TFormatSettings& fs = Report.FormatSettings();
  // A stored number has "." for the separator; the locale reads its own.
  long double value = 0;
  const size_t dot = fs.DecimalSeparator != u'.' ? Text.find(u'.') : std::u16string::npos;
  if (dot == std::u16string::npos) {
    if (!TryStrToFloat(Text, value, fs)) return;  // not a number: printed as it is
  } else {
    // The swap is made on a copy, so Text keeps its stored form if parsing fails.
    std::u16string number = Text;
    number[dot] = fs.DecimalSeparator;
    if (!TryStrToFloat(number, value, fs)) return;
  }
  FormatNumberDigits(Report, FloatToRec(value), Text, Format);
}

bool FormatNumberDigits(const TQvRunContext& Report, const TFloatRec& Digits, std::u16string& Text,
                        const TQvFieldFormat& Format) {
  const TQvBaseFormatIDs* row = FormatRow(Format.fmtnumber);
  if (row == nullptr || !row->isfloat) return false;
  const int precision = std::clamp(Format.precision, 1, 18);
  DecimalToStrF(Text, Digits, row->floatformat, precision,
                ClampedDigits(row->floatformat, Format.decimals), Report.FormatSettings());
  if (!Text.empty() && (Text.front() <= u' ' || Text.back() <= u' ')) Text = Trim(Text);
  // Tests the rounded text, so 0.004 shown as "0.00" is cleared as well. This must come before the
  // separator step, which would append a terminator to the emptied text.
  if (Report.Options().Contains(qoNumericFormatClearZero) && ZeroOut(Text)) {
    Text.clear();
    return true;
  }
  if (Format.fmtnumber == fmtFFIXR || Format.fmtnumber == fmtFNUMR)
    ApplyReverseSeparators(Report, Text);
  return true;
}

}  // namespace rtfreport
