/*
 * Checks the conversion of floating-point numbers to text, by style and by picture, and of text
 * back to numbers. Most tests walk a table whose rows name a locale; Locale maps that name to
 * shared settings, and results are compared as UTF-8. The rejection tests also check that a failed
 * parse leaves the caller's variable alone. The last test joins both directions by formatting a
 * value and reading it back under the same settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/test_support.h"
#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/locale_settings.h>

namespace rtfreport {
namespace {

using F = TFloatFormat;

// The three settings are built on the first call and live until the process ends, so callers may
// keep the reference. A name other than "de_DE" or "hu_HU" yields the en_US settings, so a new
// locale needs a branch of its own here.
const TFormatSettings& Locale(const char* name) {
  static const TFormatSettings enUS = LocaleFormatSettings("en_US");
  static const TFormatSettings deDE = LocaleFormatSettings("de_DE");
  static const TFormatSettings huHU = LocaleFormatSettings("hu_HU");
  const std::string_view n(name);
  return n == "de_DE" ? deDE : n == "hu_HU" ? huHU : enUS;
}

// `precision` is the number of significant digits. `digits` counts decimals for ffFixed, ffNumber
// and ffCurrency, but is the least number of exponent digits for ffExponent: 1234.5 with 4 and 3
// gives "1.235E+003". Values written as double literals bring the double's rounding error with
// them into the long double.
struct FloatCase {
  const char* locale;
  long double value;
  F format;
  int precision;
  int digits;
  const char* expected;
};

TEST(FloatToStrF, StylesInEachLocale) {
  const long double inf = std::numeric_limits<long double>::infinity();
  // Halves round away from zero (0.5 gives "1", -0.5 gives "-1"), and a result that rounds to zero
  // loses its minus. Grouping comes after rounding, so 999.5 becomes "1,000". With precision 15
  // the general style writes 1e14 in full, as it has 15 integer digits, and turns to an exponent
  // at 1e15; at the small end 0.0001 is still plain and 1.5e-5 is not. The fixed style also gives
  // way to an exponent when the integer part is too long, as for 1e20.
  const FloatCase cases[] = {
      {"en_US", 1234.5, F::ffNumber, 15, 2, "1,234.50"},
      {"en_US", 123456789, F::ffNumber, 15, 0, "123,456,789"},
      {"en_US", 999.5, F::ffNumber, 15, 0, "1,000"},
      // Rounding works on the decimal text of the double: 2.675 and 1.005
      // are slightly below, 9.9999 carries into a new digit.
      {"en_US", 2.675, F::ffFixed, 15, 2, "2.67"},
      {"en_US", 1.005, F::ffFixed, 15, 2, "1.00"},
      {"en_US", 9.9999, F::ffFixed, 15, 2, "10.00"},
      {"en_US", 0.5, F::ffFixed, 15, 0, "1"},
      {"en_US", -0.5, F::ffFixed, 15, 0, "-1"},
      {"en_US", -0.001, F::ffFixed, 15, 2, "0.00"},
      {"en_US", 0.06, F::ffFixed, 15, 0, "0"},
      {"en_US", 1e20, F::ffFixed, 15, 2, "1E20"},
      {"en_US", 1234.5, F::ffGeneral, 15, 0, "1234.5"},
      {"en_US", 0.1 + 0.2, F::ffGeneral, 15, 0, "0.3"},
      {"en_US", 1e20, F::ffGeneral, 15, 0, "1E20"},
      {"en_US", 1e15, F::ffGeneral, 15, 0, "1E15"},
      {"en_US", 1e14, F::ffGeneral, 15, 0, "100000000000000"},
      {"en_US", 1.5e-5, F::ffGeneral, 15, 0, "1.5E-5"},
      {"en_US", 0.0001, F::ffGeneral, 15, 0, "0.0001"},
      {"en_US", -1.0 / 3, F::ffGeneral, 15, 0, "-0.333333333333333"},
      {"en_US", 1234567, F::ffGeneral, 4, 2, "1.235E06"},
      {"en_US", 0, F::ffGeneral, 15, 0, "0"},
      {"en_US", 1234.5, F::ffExponent, 4, 3, "1.235E+003"},
      {"en_US", -0.00012345, F::ffExponent, 3, 2, "-1.23E-04"},
      {"en_US", 0, F::ffExponent, 4, 2, "0.000E+00"},
      {"en_US", -1234.5, F::ffCurrency, 15, 2, "-$1,234.50"},
      {"en_US", std::nanl(""), F::ffFixed, 15, 2, "NAN"},
      {"en_US", -inf, F::ffGeneral, 15, 0, "-INF"},
      {"de_DE", 1234.5, F::ffNumber, 15, 2, "1.234,50"},
      {"de_DE", 0.5, F::ffGeneral, 15, 0, "0,5"},
      {"de_DE", 1.5e-5, F::ffGeneral, 15, 0, "1,5E-5"},
      {"de_DE", 1234.5, F::ffCurrency, 15, 2, "1.234,50 €"},
      {"de_DE", -1234.5, F::ffCurrency, 15, 2, "-1.234,50 €"},
      {"hu_HU", 1234567.891, F::ffNumber, 15, 2, "1\u00A0234\u00A0567,89"},
      {"hu_HU", -1234.5, F::ffCurrency, 15, 2, "-1\u00A0234,50 Ft"},
  };
  for (const FloatCase& c : cases) {
    EXPECT_EQ(ToUtf8(FloatToStrF(c.value, c.format, c.precision, c.digits, Locale(c.locale))),
              c.expected)
        << c.locale << " " << static_cast<double>(c.value);
  }
  EXPECT_EQ(ToUtf8(FloatToStr(1e20, Locale("en_US"))), "1E20");
}

TEST(FloatToStrF, CurrencyLayouts) {
  // A copy, because the loops below change its currency codes and the settings behind Locale are
  // shared with the other tests.
  TFormatSettings fs = Locale("en_US");
  const std::pair<int, const char*> positive[] = {
      {0, "$1.50"}, {1, "1.50$"}, {2, "$ 1.50"}, {3, "1.50 $"}};
  for (auto [format, expected] : positive) {
    fs.CurrencyFormat = static_cast<uint8_t>(format);
    EXPECT_EQ(ToUtf8(FloatToStrF(1.5, F::ffCurrency, 15, 2, fs)), expected) << format;
  }
  // Negative amounts follow NegCurrFormat alone: the loop above left CurrencyFormat at 3, a
  // trailing symbol after a space, yet code 0 here still gives "($1.50)".
  const std::pair<int, const char*> negative[] = {
      {0, "($1.50)"},  {1, "-$1.50"},   {3, "$1.50-"},    {8, "-1.50 $"},
      {10, "1.50 $-"}, {12, "$ -1.50"}, {14, "($ 1.50)"}, {15, "(1.50 $)"}};
  for (auto [format, expected] : negative) {
    fs.NegCurrFormat = static_cast<uint8_t>(format);
    EXPECT_EQ(ToUtf8(FloatToStrF(-1.5, F::ffCurrency, 15, 2, fs)), expected) << format;
  }
}

TEST(CurrToStrF, RoundsToFourDecimalsFirst) {
  const TFormatSettings& fs = Locale("en_US");
  // 1.23456 first becomes 1.2346 and is then padded to six decimals; rounding straight to six
  // would give "1.234560".
  EXPECT_EQ(ToUtf8(CurrToStrF(1.23456, F::ffFixed, 6, fs)), "1.234600");
  EXPECT_EQ(ToUtf8(CurrToStrF(0.1, F::ffGeneral, 0, fs)), "0.1");
  EXPECT_EQ(ToUtf8(CurrToStrF(1234.5, F::ffCurrency, 2, fs)), "$1,234.50");
}

// The "," and "." in a picture stand for the locale's own separators, so "#,##0.00" prints
// "1.234,50" under de_DE.
struct PictureCase {
  const char* locale;
  const char16_t* picture;
  long double value;
  const char* expected;
};

TEST(FormatFloat, Pictures) {
  // A "0" prints a digit even where the number has none and "#" prints nothing there, so 7 in
  // "000" is "007" and 0 in "#" is empty. Surplus integer digits are kept: "0" shows all of
  // 12345678. Literals sit between digits counted from the right, which puts the dash of
  // "000-0000" after 555. "E+" always writes the exponent's sign, "E-" just a minus. Two integer
  // places in "00.0E+0" turn 12345 into 12.3 with exponent 3.
  const PictureCase cases[] = {
      {"en_US", u"#,##0.00", 1234.5, "1,234.50"},
      {"de_DE", u"#,##0.00", 1234.5, "1.234,50"},
      {"en_US", u"#,##0", 1234567, "1,234,567"},
      {"en_US", u"0.00", 2.675, "2.67"},
      {"en_US", u"0.##", 1, "1"},
      {"en_US", u"0.##", 1.5, "1.5"},
      {"en_US", u"#.##", 0.5, ".5"},
      {"en_US", u"000", 7, "007"},
      {"en_US", u"#", 0, ""},
      {"en_US", u"0", 12345678, "12345678"},
      {"en_US", u"000-0000", 5551234, "555-1234"},
      {"en_US", u"'$'#,##0.00", 1234, "$1,234.00"},
      {"en_US", u"\"Total: \"0", 5, "Total: 5"},
      {"en_US", u"'a;b'0", 5, "a;b5"},
      // Sections: positive;negative;zero. An empty or missing negative
      // section means the first with a minus; what rounds to zero is zero.
      {"en_US", u"#,##0;(#,##0)", -1234, "(1,234)"},
      {"en_US", u"0.00;-0.00;'zero'", 0, "zero"},
      {"en_US", u"0.00;-0.00;'zero'", -0.001, "zero"},
      {"en_US", u"0.00;;Zero", -1, "-1.00"},
      {"en_US", u"0.0", -0.04, "0.0"},
      {"en_US", u"0", -0.4, "0"},
      {"en_US", u"0.00E+00", 1234.5, "1.23E+03"},
      {"en_US", u"0.00E-00", 1234.5, "1.23E03"},
      {"de_DE", u"0.00e-00", 0.00012345, "1,23e-04"},
      {"en_US", u"0.###E+0", 0, "0E+0"},
      {"en_US", u"00.0E+0", 12345, "12.3E+3"},
      // Pictures show 15 significant digits at most, like FloatToStr; huge
      // values fall back to the general form.
      {"en_US", u"0.0000000000000000000", 0.1, "0.1000000000000000000"},
      {"en_US", u"0.00", 1e25, "1E25"},
      {"en_US", u"", 1.5, "1.5"},
  };
  for (const PictureCase& c : cases) {
    EXPECT_EQ(ToUtf8(FormatFloat(c.picture, c.value, Locale(c.locale))), c.expected)
        << c.locale << " " << ToUtf8(c.picture);
  }
}

TEST(StrToFloat, ReadsLocaleNumbers) {
  // Blanks around the number are ignored, and either side of the decimal separator may be empty.
  // "1E-5000" is too small for a long double and reads as zero, while the too large "1e5000" in
  // the next test is refused.
  const std::tuple<const char*, const char16_t*, long double> cases[] = {
      {"en_US", u" 1.5 ", 1.5L}, {"en_US", u"-1e3", -1000.0L},  {"en_US", u"+.5", 0.5L},
      {"en_US", u"5.", 5.0L},    {"en_US", u"1E-5000", 0.0L},   {"en_US", u"007", 7.0L},
      {"de_DE", u"1,5", 1.5L},   {"de_DE", u"-2,5E2", -250.0L},
  };
  for (const auto& [locale, text, expected] : cases) {
    EXPECT_EQ(StrToFloat(text, Locale(locale)), expected) << ToUtf8(text);
  }
  // Whatever the text, the full precision of a long double comes back.
  EXPECT_EQ(StrToFloat(u"0.1", Locale("en_US")), 0.1L);
}

TEST(StrToFloat, RejectsWhatIsNotANumber) {
  // Group separators are not accepted, so "1,000" fails under en_US, and "1.5" fails under de_DE,
  // where the decimal separator is a comma.
  const std::pair<const char*, const char16_t*> bad[] = {
      {"en_US", u""},       {"en_US", u" "},   {"en_US", u"abc"},  {"en_US", u"1e"},
      {"en_US", u"1,000"},  {"en_US", u"--1"}, {"en_US", u"1 2"},  {"en_US", u"."},
      {"en_US", u"1e5000"}, {"de_DE", u"1.5"}, {"en_US", u"1.5x"},
  };
  for (const auto& [locale, text] : bad) {
    // The 42 must survive each failed call, so a caller can preset a default.
    long double value = 42;
    EXPECT_FALSE(TryStrToFloat(text, value, Locale(locale))) << ToUtf8(text);
    EXPECT_EQ(value, 42) << ToUtf8(text);
  }
  EXPECT_THROW_MSG(StrToFloat(u"abc", Locale("en_US")), EConvertError,
                   "'abc' is not a valid floating point value");
  // The message quotes the text as it was passed, leading blank included.
  EXPECT_THROW_MSG(StrToFloat(u" 1.5", Locale("de_DE")), EConvertError,
                   "' 1.5' is not a valid floating point value");
}

TEST(FloatText, GeneralFormReadsBack) {
  for (const char* locale : {"en_US", "de_DE"}) {
    const TFormatSettings& fs = Locale(locale);
    // The reference is the en_US text read by the standard library, not v itself, since the text
    // holds at most 15 significant digits. The values cover plain notation up to 15 integer digits
    // as well as large and small exponents.
    for (long double v : {1234.5L, -0.001L, 1e-10L, 6.02214076e23L, 123456789012345.0L}) {
      EXPECT_EQ(StrToFloat(FloatToStr(v, fs), fs),
                std::stold(ToUtf8(FloatToStr(v, Locale("en_US")))))
          << locale;
    }
  }
}

}  // namespace
}  // namespace rtfreport
