/*
 * Tests date and time values, which are doubles counting days from 1899-12-30 with the time of day
 * as the fraction, and their conversion to and from text. Encoding and decoding come first, and
 * the later tests lean on EncodeDate and EncodeTime for their expected values. Formatting by
 * picture and reading of text are then checked under settings that Locale provides for four
 * locales.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/test_support.h"
#include <rtfreport/platform/date_text.h>
#include <rtfreport/platform/locale_settings.h>

namespace rtfreport {
namespace {

// All four settings are loaded on the first call and kept for the whole run, so the returned
// reference stays valid. Any name other than the three compared gives en_US, a misspelt one
// included.
const TFormatSettings& Locale(std::string_view name) {
  static const TFormatSettings enUS = LocaleFormatSettings("en_US");
  static const TFormatSettings deDE = LocaleFormatSettings("de_DE");
  static const TFormatSettings jaJP = LocaleFormatSettings("ja_JP");
  static const TFormatSettings huHU = LocaleFormatSettings("hu_HU");
  return name == "de_DE" ? deDE : name == "ja_JP" ? jaJP : name == "hu_HU" ? huHU : enUS;
}

// 2024-03-05 (a Tuesday) 14:07:09.045.
const TDateTime kSample = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);

// Days of the week run from 1 for Sunday to 7 for Saturday, the day of serial 0. The cases take in
// both ends of the calendar, leap days and the last day before serial 0.
TEST(DateTime, EncodesAndDecodesTheCalendar) {
  const struct {
    int y, m, d;
    TDateTime serial;
    int dayOfWeek;
  } cases[] = {
      {1899, 12, 30, 0, 7},   {1900, 1, 1, 2, 2},        {2000, 2, 29, 36585, 3},
      {2024, 3, 5, 45356, 3}, {1, 1, 1, -693593, 2},     {9999, 12, 31, 2958465, 6},
      {1899, 12, 29, -1, 6},  {1600, 2, 29, -109512, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    // Adds a time of day that must not change the date. For negative serials the fraction goes
    // away from zero: -1 with 0.75 of a day is -1.75, while -1 + 0.75 = -0.25 would belong to day
    // 0.
    DecodeDate(c.serial < 0 ? c.serial - 0.75 : c.serial + 0.75, y, m, d);
    // Packs the three parts into one number, 20240305 for 2024-03-05, so that one check covers
    // them all.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
    EXPECT_EQ(DayOfWeek(c.serial), c.dayOfWeek) << c.serial;
  }
}

TEST(DateTime, TimeIsTheFractionWhateverTheSign) {
  int y, m, d, h, n, s, ms;
  // Before 1899-12-30 the fraction still counts forward from midnight.
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(std::vector<int>({y, m, d, h, n}), std::vector<int>({1899, 12, 29, 6, 0}));
  // The last millisecond of a day must come back as it is and not be rounded up to the next day.
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  EXPECT_EQ(std::vector<int>({h, n, s, ms}), std::vector<int>({23, 59, 59, 999}));
  // Values are taken to the millisecond: a hair before midnight is midnight.
  DecodeDate(1.9999999999, y, m, d);
  // The value lacks about 0.009 ms to serial 2. Date and time have to round alike: if just the
  // time did, the result would be midnight of the day before.
  DecodeTime(1.9999999999, h, n, s, ms);
  EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, ms}), std::vector<int>({1900, 1, 1, 0, 0, 0, 0}));
  // Hour 24 is taken when nothing follows it and gives a whole day; with one millisecond more it
  // is refused in the test of invalid parts below.
  EXPECT_EQ(EncodeTime(24, 0, 0, 0), 1.0);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

// A date far beyond the calendar (a date expression's sum of huge numbers)
// decodes to some time of day within a day, without overflowing on the way
// (the sanitizer build would stop here).
TEST(DateTime, TimeOfAValueBeyondTheRangeStaysWithinADay) {
  int h, n, s, ms;
  for (double v : {6.1e30, -6.1e30, 1e300, -1e300}) {
    SCOPED_TRACE(v);
    DecodeTime(v, h, n, s, ms);
    // At this size neighbouring doubles lie far more than a day apart, so no particular time can
    // be expected, just parts within their ranges.
    EXPECT_TRUE(h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000);
  }
}

TEST(DateTime, RejectsInvalidParts) {
  // The 7 is a marker: the Try functions must leave the output as it was when they fail, which is
  // checked after both loops.
  TDateTime value = 7;
  // 1900 has no February 29, being divisible by 100 but not by 400, while 2000 has one above.
  // Years run from 1 to 9999.
  for (auto [y, m, d] : {std::tuple{2023, 2, 29},
                         {1900, 2, 29},
                         {2024, 13, 1},
                         {2024, 4, 31},
                         {0, 1, 1},
                         {10000, 1, 1},
                         {2024, 1, 0}}) {
    EXPECT_FALSE(TryEncodeDate(y, m, d, value)) << y << "-" << m << "-" << d;
  }
  for (auto [h, n, s, ms] :
       {std::tuple{24, 0, 0, 1}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}}) {
    EXPECT_FALSE(TryEncodeTime(h, n, s, ms, value)) << h << ":" << n << ":" << s << "." << ms;
  }
  EXPECT_EQ(value, 7);
  EXPECT_THROW_MSG(EncodeDate(2023, 2, 29), EConvertError, "Invalid argument to date encode");
  EXPECT_THROW_MSG(EncodeTime(25, 0, 0, 0), EConvertError, "Invalid argument to time encode");
}

// The picture is UTF-16, as the formatter takes it, and the expected text UTF-8, to which the
// result is converted before the comparison.
struct PictureCase {
  const char* locale;
  const char16_t* picture;
  TDateTime value;
  const char* expected;
};

// An m is a month unless it comes right after the hour, so "d/m" gives 5/3 but "h:m" gives 14:7.
// An am/pm mark turns the hours before it to the 12-hour clock too, and its case in the picture is
// kept. A slash stands for the locale's date separator, which is why de_DE writes dots. Quoted
// text is copied as it stands.
TEST(FormatDateTime, Pictures) {
  // Without a time of day "c" writes the date alone. On the 12-hour clock hour 0 is written as 12
  // am and noon as 12 PM, never as 0.
  const TDateTime midnight = EncodeDate(2024, 3, 5);
  const PictureCase cases[] = {
      {"en_US", u"yyyy-mm-dd hh:nn:ss.zzz", kSample, "2024-03-05 14:07:09.045"},
      {"en_US", u"d/m/yy", kSample, "5/3/24"},
      {"en_US", u"ddd dddd mmm mmmm", kSample, "Tue Tuesday Mar March"},
      {"en_US", u"DD.MM.YYYY", kSample, "05.03.2024"},
      {"en_US", u"h:m z", kSample, "14:7 45"},  // m right after h is minutes
      {"en_US", u"h:mm am/pm", kSample, "2:07 pm"},
      {"en_US", u"hh:mm AM/PM", kSample, "02:07 PM"},
      {"en_US", u"h a/p", kSample, "2 p"},
      {"en_US", u"h ampm", midnight + 0.5, "12 PM"},
      {"en_US", u"h:nn am/pm", midnight + EncodeTime(0, 30, 0, 0), "12:30 am"},
      {"en_US", u"h 'am/pm' \"mm\" ax", kSample, "14 am/pm mm ax"},
      {"en_US", u"c", kSample, "3/5/2024 2:07:09 PM"},
      {"en_US", u"", kSample, "3/5/2024 2:07:09 PM"},
      {"en_US", u"c", midnight, "3/5/2024"},
      {"en_US", u"ddddd|dddddd", kSample, "3/5/2024|Tuesday, March 5, 2024"},
      {"en_US", u"t|tt", kSample, "2:07 PM|2:07:09 PM"},
      {"en_US", u"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
      {"de_DE", u"yyyy/mm/dd hh:nn", kSample, "2024.03.05 14:07"},
      {"de_DE", u"dddd, d. mmmm", kSample, "Dienstag, 5. März"},
      {"de_DE", u"c", kSample, "05.03.2024 14:07:09"},
      {"ja_JP", u"c", kSample, "2024/03/05 14:07:09"},
      {"ja_JP", u"dddddd", kSample, "2024年3月5日火曜日"},
      {"ja_JP", u"ampm h:nn", kSample, "午後 2:07"},
      {"hu_HU", u"c", kSample, "2024. 03. 05. 14:07:09"},
      {"hu_HU", u"dddddd", kSample, "2024. március 5., kedd"},
  };
  for (const PictureCase& c : cases) {
    EXPECT_EQ(ToUtf8(FormatDateTime(c.picture, c.value, Locale(c.locale))), c.expected)
        << c.locale << " " << ToUtf8(c.picture);
  }
}

TEST(FormatDateTime, SeparatorsAndSelfReferenceComeFromTheSettings) {
  // A copy, because Locale returns shared settings that the other tests go on using.
  TFormatSettings fs = Locale("en_US");
  fs.TimeSeparator = u'.';
  fs.DateSeparator = u'-';
  EXPECT_EQ(ToUtf8(FormatDateTime(u"m/d hh:nn", kSample, fs)), "3-5 14.07");
  // A date format that names itself stops instead of recursing.
  fs.ShortDateFormat = u"ddddd x";
  // Inside the date format the nested ddddd writes nothing, which leaves " x"; the time follows
  // after a space, with the changed separator.
  EXPECT_EQ(ToUtf8(DateTimeToStr(kSample, fs)), " x 2.07.09 PM");
}

TEST(DateText, ShortFormsInEachLocale) {
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"en_US", "3/5/2024", "2:07:09 PM", "3/5/2024 2:07:09 PM"},
      {"de_DE", "05.03.2024", "14:07:09", "05.03.2024 14:07:09"},
      {"ja_JP", "2024/03/05", "14:07:09", "2024/03/05 14:07:09"},
      {"hu_HU", "2024. 03. 05.", "14:07:09", "2024. 03. 05. 14:07:09"},
  };
  for (const auto& [locale, date, time, both] : cases) {
    const TFormatSettings& fs = Locale(locale);
    EXPECT_EQ(ToUtf8(DateToStr(kSample, fs)), date) << locale;
    EXPECT_EQ(ToUtf8(TimeToStr(kSample, fs)), time) << locale;
    EXPECT_EQ(ToUtf8(DateTimeToStr(kSample, fs)), both) << locale;
    // Rounding down to the whole day removes the time, and DateTimeToStr then writes just the
    // date.
    EXPECT_EQ(ToUtf8(DateTimeToStr(std::floor(kSample), fs)), date) << locale;
    // What is written reads back (to the second the formats show).
    EXPECT_EQ(StrToDateTime(FromUtf8(both), fs), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0))
        << locale;
  }
}

// Texts without a full year are read relative to today, so their expected values have to be worked
// out at run time.
int ThisYear() {
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

// The order of day, month and year comes from the locale: 3/5 is March 5 in en_US and 5.3 is the
// same day in de_DE. Spaces round the parts and a final separator as in hu_HU are accepted, and a
// missing year means the current one.
TEST(StrToDate, ReadsByTheLocaleOrder) {
  const std::tuple<const char*, const char16_t*, int, int, int> cases[] = {
      {"en_US", u"3/5/2024", 2024, 3, 5},      {"en_US", u" 3 / 5 / 2024 ", 2024, 3, 5},
      {"en_US", u"12/31/99", 1999, 12, 31},    {"de_DE", u"05.03.2024", 2024, 3, 5},
      {"de_DE", u"5.3.2024", 2024, 3, 5},      {"ja_JP", u"2024/03/05", 2024, 3, 5},
      {"hu_HU", u"2024. 03. 05.", 2024, 3, 5}, {"hu_HU", u"2024.3.5", 2024, 3, 5},
      {"en_US", u"3/5", ThisYear(), 3, 5},     {"de_DE", u"5.3", ThisYear(), 3, 5},
  };
  for (const auto& [locale, text, y, m, d] : cases) {
    EXPECT_EQ(StrToDate(text, Locale(locale)), EncodeDate(y, m, d))
        << locale << " " << ToUtf8(text);
  }
}

TEST(StrToDate, TwoDigitYearsFollowTheWindow) {
  TFormatSettings fs = Locale("en_US");
  fs.TwoDigitYearCenturyWindow = 0;
  int y, m, d;
  DecodeDate(StrToDate(u"1/1/00", fs), y, m, d);
  // A window of 0 puts two-digit years in the current century. Integer division drops the last two
  // digits: in 2024, 00 has to give 2000.
  EXPECT_EQ(y, ThisYear() / 100 * 100);
  fs.TwoDigitYearCenturyWindow = 50;
  // A window of 50 covers the hundred years that begin 50 years ago. In 2024 the pivot is 1974, so
  // the text gets 73, one less than its last two digits, and must be read as 2073 and not 1973.
  // Where the pivot ends in 00, 99 is used, as subtracting would give -1.
  const int pivot = ThisYear() - 50;
  DecodeDate(StrToDate(u"1/1/" + IntToStr(pivot % 100 == 0 ? 99 : pivot % 100 - 1), fs), y, m, d);
  EXPECT_GE(y, pivot);
  EXPECT_LT(y, pivot + 100);
}

// The mark for the half of the day may stand before or after the time, and 12 AM is hour 0. Digits
// after the seconds are a decimal fraction, not a count of milliseconds: .5 is 500 ms and .045 is
// 45. de_DE writes that fraction with a comma.
TEST(StrToTime, ReadsClockTimes) {
  const std::tuple<const char*, const char16_t*, int, int, int, int> cases[] = {
      {"en_US", u"14:07", 14, 7, 0, 0},        {"en_US", u"2:07 PM", 14, 7, 0, 0},
      {"en_US", u"pm 2:07", 14, 7, 0, 0},      {"en_US", u"12:00 AM", 0, 0, 0, 0},
      {"en_US", u"12:30 PM", 12, 30, 0, 0},    {"en_US", u"9", 9, 0, 0, 0},
      {"en_US", u"10:00:00.5", 10, 0, 0, 500}, {"en_US", u"10:00:00.045", 10, 0, 0, 45},
      {"de_DE", u"14:07:09", 14, 7, 9, 0},     {"de_DE", u"10:00:00,25", 10, 0, 0, 250},
      {"ja_JP", u"午後 2:07", 14, 7, 0, 0},    {"hu_HU", u"du. 2:07", 14, 7, 0, 0},
  };
  for (const auto& [locale, text, h, n, s, ms] : cases) {
    EXPECT_EQ(StrToTime(text, Locale(locale)), EncodeTime(h, n, s, ms))
        << locale << " " << ToUtf8(text);
  }
}

TEST(StrToDateTime, CombinesDateAndTime) {
  const TFormatSettings& fs = Locale("en_US");
  EXPECT_EQ(StrToDateTime(u"3/5/2024", fs), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateTime(u"3/5/2024 2:07 PM", fs),
            EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0));
  // A time without a date falls on day 0, so it equals the bare fraction.
  EXPECT_EQ(StrToDateTime(u"14:07", fs), EncodeTime(14, 7, 0, 0));
  // The day is -1 and the quarter of a day is counted away from zero, so the result is -1.25;
  // plain addition would give -0.75.
  EXPECT_EQ(StrToDateTime(u"12/29/1899 6:00 AM", fs), -1.25);
}

// The whole text has to be used up: StrToDate refuses a letter after the date, and also a valid
// time, which is for StrToDateTime to read. In en_US the month comes first, so 13/1/2024 fails.
TEST(StrToDate, RejectsWithTheTextInTheMessage) {
  const std::pair<const char*, const char16_t*> badDates[] = {
      {"en_US", u"2/30/2024"}, {"en_US", u"13/1/2024"}, {"en_US", u"3/5/2024x"},
      {"en_US", u"abc"},       {"en_US", u""},          {"en_US", u"3/"},
      {"de_DE", u"3/5/2024"},  {"en_US", u"1/1/10000"}, {"en_US", u"3/5/2024 14:00"},
  };
  TDateTime value = 7;
  for (const auto& [locale, text] : badDates)
    EXPECT_FALSE(TryStrToDate(text, value, Locale(locale))) << locale << " " << ToUtf8(text);
  // With an AM or PM mark the hour must be 1 to 12, which rules out both "13:00 PM" and "0:30 AM"
  // although 13:00 and 0:30 are times by themselves.
  const std::u16string_view badTimes[] = {u"25:00", u"13:00 PM", u"0:30 AM",  u"10:",
                                          u"10:61", u"x",        u"10:00 xyz"};
  for (std::u16string_view text : badTimes)
    EXPECT_FALSE(TryStrToTime(text, value, Locale("en_US"))) << ToUtf8(text);
  EXPECT_FALSE(TryStrToDateTime(u"3/5/2024 x", value, Locale("en_US")));
  // One marker serves all the failed calls above, so a single one that wrote to its output would
  // show here.
  EXPECT_EQ(value, 7);

  const TFormatSettings& fs = Locale("en_US");
  // The raising forms quote the text in full, also where just its end is wrong, and name the kind
  // of value that was expected.
  EXPECT_THROW_MSG(StrToDate(u"abc", fs), EConvertError, "'abc' is not a valid date");
  EXPECT_THROW_MSG(StrToTime(u"25:00", fs), EConvertError, "'25:00' is not a valid time");
  EXPECT_THROW_MSG(StrToDateTime(u"3/5/2024 x", fs), EConvertError,
                   "'3/5/2024 x' is not a valid date and time");
}

}  // namespace
}  // namespace rtfreport
