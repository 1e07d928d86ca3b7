/*
 * Checks how locale data becomes the format settings that reports and datasets use, at three
 * levels. Named locales are read first and compared field by field with fixed expectations, then
 * the choice of locale from environment variables, and last the conversion of single ICU date
 * patterns into pictures. A named locale that is unknown throws, while an unknown one in the
 * environment falls back to en_US. The environment tests change variables of the whole process, so
 * their fixture clears these before each test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "support/test_support.h"
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {
namespace {

struct LocaleCase {
  const char* name;
  char16_t decimal, thousand, date;
  const char* currency;
  int currencyFormat, negCurrFormat, currencyDecimals;
  const char16_t* shortDate;
  const char16_t* longDate;
  const char16_t* shortTime;
  const char16_t* longTime;
  const char* am;
  const char* pm;
  // Short and long name joined by a blank, so one string checks both arrays: "Mar March" is index
  // 2 of each, as months count from 0.
  const char* march;
  // Joined the same way from index 0, which pins Sunday as the first day of the week.
  const char* sunday;
};

TEST(LocaleFormatSettings, ReadsIcuData) {
  const LocaleCase cases[] = {
      {"en_US", u'.', u',', u'/', "$", 0, 1, 2, u"M/d/yyyy", u"dddd, MMMM d, yyyy", u"h:mm AMPM",
       u"h:mm:ss AMPM", "AM", "PM", "Mar March", "Sun Sunday"},
      {"de_DE", u',', u'.', u'.', "€", 3, 8, 2, u"dd.MM.yyyy", u"dddd, d. MMMM yyyy", u"HH:mm",
       u"HH:mm:ss", "AM", "PM", "März März", "So. Sonntag"},
      {"ja_JP", u'.', u',', u'/', "￥", 0, 1, 0, u"yyyy/MM/dd", u"yyyy年M月d日dddd", u"H:mm",
       u"H:mm:ss", "午前", "午後", "3月 3月", "日 日曜日"},
      {"hu_HU", u',', u'\u00A0', u'.', "Ft", 3, 8, 2, u"yyyy. MM. dd.", u"yyyy. MMMM d., dddd",
       u"H:mm", u"H:mm:ss", "de.", "du.", "márc. március", "V vasárnap"},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TFormatSettings fs = LocaleFormatSettings(c.name);
    EXPECT_EQ(fs.DecimalSeparator, c.decimal);
    EXPECT_EQ(fs.ThousandSeparator, c.thousand);
    EXPECT_EQ(fs.DateSeparator, c.date);
    // The same in all four locales, hence no column in the table.
    EXPECT_EQ(fs.TimeSeparator, u':');
    EXPECT_EQ(ToUtf8(fs.CurrencyString), c.currency);
    EXPECT_EQ(fs.CurrencyFormat, c.currencyFormat);
    EXPECT_EQ(fs.NegCurrFormat, c.negCurrFormat);
    EXPECT_EQ(fs.CurrencyDecimals, c.currencyDecimals);
    EXPECT_EQ(ToUtf8(fs.ShortDateFormat), ToUtf8(c.shortDate));
    EXPECT_EQ(ToUtf8(fs.LongDateFormat), ToUtf8(c.longDate));
    EXPECT_EQ(ToUtf8(fs.ShortTimeFormat), ToUtf8(c.shortTime));
    EXPECT_EQ(ToUtf8(fs.LongTimeFormat), ToUtf8(c.longTime));
    EXPECT_EQ(ToUtf8(fs.TimeAMString), c.am);
    EXPECT_EQ(ToUtf8(fs.TimePMString), c.pm);
    EXPECT_EQ(ToUtf8(fs.ShortMonthNames[2] + u" " + fs.LongMonthNames[2]), c.march);
    EXPECT_EQ(ToUtf8(fs.ShortDayNames[0] + u" " + fs.LongDayNames[0]), c.sunday);
  }
}

TEST(LocaleFormatSettings, AcceptsTheUsualSpellings) {
  const TFormatSettings de = LocaleFormatSettings("de_DE");
  for (const char* name : {"de-DE", "de_DE.UTF-8"}) {
    const TFormatSettings fs = LocaleFormatSettings(name);
    EXPECT_EQ(fs.ShortDateFormat, de.ShortDateFormat) << name;
    EXPECT_EQ(fs.DecimalSeparator, de.DecimalSeparator) << name;
  }
}

TEST(LocaleFormatSettings, RejectsLocalesIcuDoesNotKnow) {
  // ICU would quietly fall back to its root or language data for these.
  EXPECT_THROW_MSG(LocaleFormatSettings("xx_YY"), Exception, "Unknown locale 'xx_YY'");
  // A known language with an unknown country must fail too, not pass as plain "de".
  EXPECT_THROW_MSG(LocaleFormatSettings("de_XX"), Exception, "Unknown locale 'de_XX'");
  EXPECT_THROW_MSG(LocaleFormatSettings(""), Exception, "Unknown locale ''");
}

// Sets locale variables for one test and restores them after it.
class EnvironmentLocale : public ::testing::Test {
 protected:
  // Any variable a test here sets must be listed, or its value would leak into later tests of the
  // same process.
  static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LC_MONETARY", "LC_TIME",
                                               "LANG"};
  void SetUp() override {
    for (const char* name : kVariables) {
      // Copied into a string before unsetenv, which may invalidate the pointer getenv returned.
      if (const char* value = std::getenv(name)) FSaved[name] = value;
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const char* name : kVariables) {
      auto it = FSaved.find(name);
      // No saved entry means the variable was unset, which differs from set but empty; the latter
      // is saved and restored as "".
      if (it == FSaved.end()) {
        unsetenv(name);
      } else {
        setenv(name, it->second.c_str(), 1);
      }
    }
  }
  std::map<std::string, std::string> FSaved;
};

// Datasets read and write numbers in the environment's locale by default,
// as reports do.
TEST_F(EnvironmentLocale, DataSetsDefaultToTheEnvironment) {
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(TMemoryDataSet().FormatSettings().DecimalSeparator, u',');
  // A second locale in the same process shows that the first one is not kept for later datasets.
  setenv("LC_ALL", "en_US.UTF-8", 1);
  EXPECT_EQ(TMemoryDataSet().FormatSettings().DecimalSeparator, u'.');
}

TEST_F(EnvironmentLocale, PerCategoryWithFallbacks) {
  const TFormatSettings en = LocaleFormatSettings("en_US");
  EXPECT_EQ(DefaultFormatSettings().ShortDateFormat, en.ShortDateFormat);  // nothing set
  for (const char* c : {"C", "POSIX", "C.UTF-8", "xx_YY.UTF-8"}) {
    setenv("LANG", c, 1);
    EXPECT_EQ(DefaultFormatSettings().ShortDateFormat, en.ShortDateFormat) << c;
  }
  // From here each category overrides LANG for its own fields: the comma comes from LC_NUMERIC,
  // "Ft" from LC_MONETARY and the date order from LC_TIME.
  setenv("LANG", "en_US.UTF-8", 1);
  setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  setenv("LC_MONETARY", "hu_HU.UTF-8", 1);
  setenv("LC_TIME", "ja_JP.UTF-8", 1);
  TFormatSettings fs = DefaultFormatSettings();
  EXPECT_EQ(fs.DecimalSeparator, u',');
  EXPECT_EQ(ToUtf8(fs.CurrencyString), "Ft");
  EXPECT_EQ(ToUtf8(fs.ShortDateFormat), "yyyy/MM/dd");
  // LC_ALL beats the three categories still set, so "Ft" turns into "€"; the "@euro" suffix does
  // not hinder the lookup.
  setenv("LC_ALL", "de_DE@euro", 1);
  fs = DefaultFormatSettings();
  EXPECT_EQ(ToUtf8(fs.CurrencyString), "€");
  EXPECT_EQ(ToUtf8(fs.ShortDateFormat), "dd.MM.yyyy");
}

// Minutes without an hour before them become "nn", since "mm" alone would read as months; after
// "h" they stay "mm". A "/" is quoted when the date separator is another character, or the picture
// would print "-" in its place. Era and zone letters go together with their blank, and
// right-to-left marks are dropped.
TEST(IcuPatternToPicture, ConvertsLetters) {
  const struct {
    const char16_t* pattern;
    bool fourDigitYears;
    char16_t dateSeparator;
    const char16_t* expected;
  } cases[] = {
      {u"EEEE, MMMM d, y", true, u'/', u"dddd, MMMM d, yyyy"},
      {u"EEE, MMM dd, yy", false, u'/', u"ddd, MMM dd, yy"},
      {u"h:mm:ss\u202Fa z", true, u'/', u"h:mm:ss AMPM"},
      {u"mm:ss.SSS", true, u'/', u"nn:ss.zzz"},
      {u"d 'de' MMMM 'de' y", true, u'/', u"d 'de' MMMM 'de' yyyy"},
      {u"h 'o''clock' a", true, u'/', u"h \"o'clock\" AMPM"},
      {u"d MMMM G y", true, u'/', u"d MMMM yyyy"},
      {u"zzzz HH:mm", true, u'/', u"HH:mm"},
      {u"y/MM/dd", true, u'-', u"yyyy'/'MM'/'dd"},
      {u"d\u200F/M\u200F/y", true, u'/', u"d/M/yyyy"},
      {u"y\u5E74M\u6708d\u65E5", true, u'/', u"yyyy\u5E74M\u6708d\u65E5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(IcuPatternToPicture(c.pattern, c.fourDigitYears, c.dateSeparator, u':')),
              ToUtf8(c.expected))
        << ToUtf8(c.pattern);
  }
}

}  // namespace
}  // namespace rtfreport
