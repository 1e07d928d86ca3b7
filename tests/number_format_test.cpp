/*
 * Feeds literal texts with a number style, decimals and precision to FormatNumber and compares
 * what it leaves in the text. Each test first picks a locale on the shared report object, since
 * separators, currency sign and options come from there, then hands a list of cases to one
 * checking helper. Settings changed between two such lists hold for the second.
 */
#include "support/test_support.h"
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/render/number_format.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/locale_settings.h>

namespace rtfreport {
namespace {

// Decimals come before precision in the parameters, so Fmt(fmtFEXP, 3, 4) means 3 decimals and
// precision 4.
TQvFieldFormat Fmt(int32_t fmtnumber, int32_t decimals = 2, int32_t precision = 18) {
  TQvFieldFormat f;
  f.fmtnumber = fmtnumber;
  f.precision = precision;
  f.decimals = decimals;
  return f;
}

struct NumberCase {
  TQvFieldFormat format;
  const char16_t* text;
  const char16_t* expected;
};

class NumberFormat : public ::testing::Test {
 protected:
  void UseLocale(const char* name) { report.SetFormatSettings(LocaleFormatSettings(name)); }
  void Check(std::initializer_list<NumberCase> cases) {
    for (const NumberCase& c : cases) {
      SCOPED_TRACE(ToUtf8(FormatTable[c.format.fmtnumber].name) + " " + ToUtf8(c.text));
      // FormatNumber rewrites its argument in place, so the literal is copied first.
      std::u16string text = c.text;
      FormatNumber(report, text, c.format);
      EXPECT_EQ(ToUtf8(text), ToUtf8(c.expected));
    }
  }
  // GoogleTest builds a new fixture for each test, so a locale, option or separator set here does
  // not reach the next test.
  VUdORO report;
};

TEST_F(NumberFormat, StylesWithPrecisionAndDecimals) {
  UseLocale("en_US");
  // The exponent style reads the two numbers differently: precision counts the mantissa digits,
  // and decimals the least digits of the exponent. With 3 and 4, -123.5 becomes -1.235E+002.
  // Halves round away from zero, so -1234.5 with no decimals gives -$1,235.
  Check({
      {Fmt(fmtFFIX), u"123.5", u"123.50"},
      {Fmt(fmtFFIX, 0, 10), u"123.7", u"124"},
      {Fmt(fmtFFIX, 3), u"-0.0005", u"-0.001"},
      {Fmt(fmtFFIX), u"  42 ", u"42.00"},
      {Fmt(fmtFEXP), u"123.5", u"1.23500000000000000E+02"},
      {Fmt(fmtFEXP, 3, 4), u"-123.5", u"-1.235E+002"},
      {Fmt(fmtFEXP, 0, 3), u"0.00012", u"1.20E-4"},
      {Fmt(fmtFNUM), u"1234567.891", u"1,234,567.89"},
      {Fmt(fmtFNUM, 0), u"999.5", u"1,000"},
      {Fmt(fmtFCUR), u"1234.5", u"$1,234.50"},
      {Fmt(fmtFCUR, 0), u"-1234.5", u"-$1,235"},
      // More integer digits than the precision: no fixed form.
      {Fmt(fmtFFIX, 2, 3), u"12345", u"1.23E4"},
      // Digit counts beyond what a style can show are clamped.
      {Fmt(fmtFFIX, 40), u"1.5", u"1.500000000000000000"},
      {Fmt(fmtFEXP, 9, 2), u"1.5", u"1.5E+0000"},
      {Fmt(fmtFFIX, 2, 99), u"2.5", u"2.50"},
  });
}

TEST_F(NumberFormat, TextsThatAreNotNumbersStayAsTheyAre) {
  UseLocale("en_US");
  Check({
      {Fmt(fmtFFIX), u"", u""},
      {Fmt(fmtFFIX), u"   ", u"   "},
      {Fmt(fmtFFIX), u"n/a", u"n/a"},
      {Fmt(fmtFNUM), u"1,234.5", u"1,234.5"},
      {Fmt(fmtFFIXR), u"12 Euro", u"12 Euro"},
      // Not a number format: nothing to do.
      {Fmt(fmtFBOOL), u"1.5", u"1.5"},
      {Fmt(fmtNOFORMAT), u"1.5", u"1.5"},
  });
}

TEST_F(NumberFormat, StoredPointAndLocaleCommaBothReadInAGermanLocale) {
  UseLocale("de_DE");
  Check({
      {Fmt(fmtFFIX), u"1234.5", u"1234,50"},
      {Fmt(fmtFFIX), u"1234,5", u"1234,50"},
      {Fmt(fmtFNUM), u"1234567.5", u"1.234.567,50"},
      {Fmt(fmtFEXP, 2, 3), u"1234.5", u"1,23E+03"},
      {Fmt(fmtFNUMR), u"1234.5", u"1.234-50"},  // the decimal comma, not a thousands point
      {Fmt(fmtFNUMR), u"1234", u"1.234="},
  });
}

TEST_F(NumberFormat, ClearZeroEmptiesResultsWithoutASignificantDigit) {
  UseLocale("en_US");
  Check({{Fmt(fmtFNUM), u"0", u"0.00"}, {Fmt(fmtFFIXR), u"0", u"0="}});
  VUdOROOptions options = report.Options();
  options.Include(qoNumericFormatClearZero);
  report.SetOptions(options);
  // What counts is the rounded result: 0.001 would show as 0.00 under two decimals and is emptied,
  // but under three it stays.
  Check({
      {Fmt(fmtFNUM), u"0", u""},
      {Fmt(fmtFFIX), u"0.001", u""},  // rounds to zero under two decimals
      {Fmt(fmtFFIX), u"-0.001", u""},
      {Fmt(fmtFFIX, 3), u"0.001", u"0.001"},
      {Fmt(fmtFEXP), u"0", u""},
      {Fmt(fmtFCUR), u"0", u""},
      {Fmt(fmtFFIXR), u"0", u""},
      {Fmt(fmtFNUM), u"10", u"10.00"},
      {Fmt(fmtFFIX), u"zero", u"zero"},  // not a number: untouched
  });
}

TEST_F(NumberFormat, ReverseSeparatorAndTerminator) {
  UseLocale("en_US");
  // When the rounded decimals are all zero the terminator replaces them, as 12.001 gives 12=;
  // otherwise the separator stands in for the decimal sign, as 7.2 gives 7-20.
  Check({
      {Fmt(fmtFFIXR), u"7", u"7="},
      {Fmt(fmtFFIXR), u"7.25", u"7-25"},
      {Fmt(fmtFFIXR), u"7.2", u"7-20"},
      {Fmt(fmtFFIXR), u"12.001", u"12="},  // rounds to a whole amount
      {Fmt(fmtFFIXR, 0), u"12", u"12="},
      {Fmt(fmtFFIXR, 0), u"12.4", u"12="},
      {Fmt(fmtFFIXR), u"-3.05", u"-3-05"},
      {Fmt(fmtFNUMR), u"1234.5", u"1,234-50"},
      {Fmt(fmtFNUMR), u"1234", u"1,234="},
  });
  report.SetDecimalRSeparator(u'/');
  report.SetDecimalRTerminator(u'*');
  Check({
      {Fmt(fmtFFIXR), u"7.25", u"7/25"},
      {Fmt(fmtFFIXR), u"7", u"7*"},
      {Fmt(fmtFNUMR, 0), u"1234", u"1,234*"},
      {Fmt(fmtFFIX), u"7.25", u"7.25"},  // only the R styles use them
  });
}

}  // namespace
}  // namespace rtfreport
