/*
 * Recognises a format call wrapped around an expression, peels it off and turns it into a field
 * format. ParseFormatFunction finds the name, looks it up in FormatTable, splits the arguments,
 * leaves the first one in Text and reads the second as digits, an image format or a date-time
 * string. Text that is not such a call stays as it was, with NoFormat as its format, while a known
 * name with bad arguments raises. FormatConforms then tells whether a function's result kind is
 * one the chosen format accepts.
 */
#include <cstdint>
#include <vector>

#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/expr/split_top_level.h>
#include <rtfreport/engine/render/format_function.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/platform/ascii_case.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// --- Messages: the parser's faults, all in one place ---

[[noreturn]] void RaiseBracketsBalance(std::u16string_view keyword) {
  throw EIllegalFunctionUse(u"Brackets balance violation in format function " +
                            std::u16string(keyword));
}

[[noreturn]] void RaiseTooFew(std::u16string_view keyword) {
  throw EIllegalFunctionUse(u"Illegal format function use: " + std::u16string(keyword) +
                            u" - number of arguments is less than minimum required");
}

[[noreturn]] void RaiseTooMany(std::u16string_view keyword) {
  throw EIllegalFunctionUse(u"Illegal format function use: " + std::u16string(keyword) +
                            u" - number of arguments is more than maximum allowed");
}

[[noreturn]] void RaiseBadArgument(std::u16string_view first, std::u16string_view argument) {
  throw EIllegalFunctionUse(u"Illegal use of format function " + std::u16string(first) +
                            u" - cannot understand argument " + std::u16string(argument));
}

// --- The number argument "d" or "p:d" ---

// Digits and blanks, with ":" allowed anywhere but at either end.
bool NumberArgumentChars(std::u16string_view arg) {
  // "2" and "8:3" pass; ":3" and "-1" do not, so a negative number never reaches the conversion.
  // An empty argument and "1:2:3" do pass, and ArgumentInt refuses them.
  for (size_t k = 0; k < arg.size(); ++k) {
    const char16_t c = arg[k];
    if (IsAsciiDigit(c) || c == u' ') continue;
    if (c == u':' && k != 0 && k + 1 != arg.size()) continue;
    return false;
  }
  return true;
}

// Leading blanks are skipped; anything else that is not a plain integer (a
// trailing blank, a second ":") fails as the platform's conversion does.
int32_t ArgumentInt(std::u16string_view part) {
  std::u16string_view digits = part;
  while (!digits.empty() && digits.front() == u' ') digits.remove_prefix(1);
  // Converted in 64 bits so that a value such as 3000000000 is seen to be out of range instead of
  // wrapping. The message quotes the part with its blanks.
  int64_t v = 0;
  if (digits.empty() || !TryStrToInt64(digits, v) || v < INT32_MIN || v > INT32_MAX)
    throw EConvertError(u"'" + std::u16string(part) + u"' is not a valid integer value");
  return static_cast<int32_t>(v);
}

// The index of the first letter-run's end, as the keyword scan defines it:
// 1-based position of the first non-letter, never beyond the last character.
size_t NameEnd(std::u16string_view text) {
  // "ABC(x)" gives 4, the position of the bracket. "ABC" gives 3, its last letter, so the caller's
  // test for "(" fails without reading past the end.
  size_t i = 1;
  while (i < text.size() && IsAsciiLetter(text[i - 1])) ++i;
  return i;
}

int32_t FindFormatRow(std::u16string_view upperName) {
  for (const TQvBaseFormatIDs& row : FormatTable)
    if (upperName == row.name) return row.id;
  return fmtNOFORMAT;
}

}  // namespace

TQvFieldFormat NoFormat() {
  TQvFieldFormat format;
  format.fmtnumber = fmtNOFORMAT;
  format.precision = kDefaultPrecision;
  format.decimals = kDefaultDecimals;
  return format;
}

// format-call -> NAME "(" argument { "," argument } ")"
void ParseFormatFunction(TQvRunContext& Report, std::u16string& Text, TQvFieldFormat& Format) {
  // Reset before any return or throw, so no earlier format survives a text without one.
  Format = NoFormat();
  if (Text.empty()) return;
  const size_t len = Text.size();
  const size_t i = NameEnd(Text);
  // The bracket must follow the name directly, something must stand inside, and ")" must be the
  // last character: "ABC()" is left alone, since i and len - 1 are both 4.
  if (Text[i - 1] != u'(' || i >= len - 1 || Text[len - 1] != u')') return;
  const int32_t fmt = FindFormatRow(UpperCase(std::u16string_view(Text).substr(0, i - 1)));
  if (fmt == fmtNOFORMAT) return;
  // The id serves as an index, so each row must stand in FormatTable at the position equal to its
  // id.
  const TQvBaseFormatIDs& row = FormatTable[fmt];

  std::vector<std::u16string> args;
  // With a known name ABC, "ABC(a)+ABC(b)" gets this far too. Its inside, "a)+ABC(b", closes a
  // bracket it never opened and is refused.
  if (!SplitTopLevel(Report, std::u16string_view(Text).substr(i, len - 1 - i), args))
    RaiseBracketsBalance(Text);
  const auto count = static_cast<int32_t>(args.size());
  if (count < row.argmin) RaiseTooFew(Text);
  if (count > row.argmax) RaiseTooMany(Text);
  // From here on Text is the inner expression, and that is what RaiseBadArgument quotes. Blank
  // brackets yield no pieces, so args[0] depends on argmin being at least 1.
  Text = std::move(args[0]);
  const bool hasSecond = count == 2;

  int32_t p = 0;
  int32_t d = 0;
  if (hasSecond && (row.isfloat || fmt == fmtFIMG)) {
    const std::u16string& arg = args[1];
    if (!NumberArgumentChars(arg)) RaiseBadArgument(Text, arg);
    // "3" sets d alone and leaves p at 0; "8:3" sets p to 8 and d to 3.
    const size_t colon = arg.find(u':');
    if (colon == std::u16string::npos) {
      d = ArgumentInt(arg);
    } else {
      p = ArgumentInt(std::u16string_view(arg).substr(0, colon));
      d = ArgumentInt(std::u16string_view(arg).substr(colon + 1));
    }
  }

  // Set only once the numbers have been read, so a bad one leaves Format as NoFormat.
  Format.fmtnumber = fmt;
  switch (fmt) {
    case fmtFCUR:
      Format.decimals = hasSecond ? d : Report.FormatSettings().CurrencyDecimals;
      // A p of 0 counts as not given: "0:2" keeps the default precision.
      if (p > 0) Format.precision = p;
      break;
    case fmtFIMG:
      Format.ImgFmt = 0;
      if (hasSecond) Format.ImgFmt = d;
      // The part before the colon wins when positive: "5:7" gives 5, while "7" and "0:7" give 7.
      if (p > 0) Format.ImgFmt = p;
      break;
    case fmtFDTM:
      // Reads args[1] without asking hasSecond, so this row needs an argmin of 2. The string goes
      // in untrimmed, blanks after the comma included.
      Format.NDtStr = Report.CommandStream().AddCmString(args[1]);
      break;
    default:
      // Without a second argument the defaults from NoFormat stay.
      if (row.isfloat && hasSecond) {
        Format.decimals = d;
        if (p > 0) Format.precision = p;
      }
      break;
  }
}

bool FormatConforms(int32_t Function, const TQvFieldFormat& Format,
                    const TQvResultKindOf& ResultKindOf) {
  if (Format.fmtnumber == fmtNOFORMAT) return true;
  const TQvBaseFormatIDs* row = FormatRow(Format.fmtnumber);
  if (row == nullptr) return false;
  // With no callback the kind is taken as 0.
  const int32_t kind = ResultKindOf ? ResultKindOf(Function) : 0;
  // The bounds are tested first, so a negative or too large kind is refused before test() is
  // reached.
  return kind >= 0 && kind < static_cast<int32_t>(row->argtype.size()) && row->argtype.test(kind);
}

}  // namespace rtfreport
