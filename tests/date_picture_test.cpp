/*
 * Compares a prepared date picture with FormatDateTime, which serves as the reference. Pictures
 * that Prepare accepts are written both ways for three locales and many values, and the texts must
 * match. For the others Prepare must return false, which tells a caller to use FormatDateTime
 * instead.
 */
#include <random>

#include "support/test_support.h"
#include <rtfreport/platform/date_picture.h>
#include <rtfreport/platform/date_text.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {
namespace {

// A prepared picture must write exactly what FormatDateTime writes, and
// leave every picture it does not cover to it.
TEST(NumericDatePicture, WritesWhatFormatDateTimeWrites) {
  const std::u16string covered[] = {u"dd.mm.yyyy",   u"yyyy-mm-dd", u"d/m/yy", u"D.M.YYYY",
                                    u"mmddyy",       u"yyy",        u"dD mM",  u"y",
                                    u"dd mm, yyyyy", u"[d]",        u"d.m"};
  const std::u16string refused[] = {u"",     u"ddd dd",  u"mmm yyyy", u"dd.mm.yyyy hh:nn",
                                    u"c",    u"'on' dd", u"dd\"x\"",  u"t",
                                    u"ampm", u"dddddd",  u"d:m",      u"x dd"};
  // The fixed seed gives the same values in each run, so a failure can be repeated.
  std::mt19937 random(9);
  for (const char* locale : {"en_US", "de_DE", "ja_JP"}) {
    TFormatSettings fs = LocaleFormatSettings(locale);
    for (const std::u16string& picture : covered) {
      TNumericDatePicture prepared;
      ASSERT_TRUE(prepared.Prepare(picture)) << ToUtf8(picture);
      // The string starts with other text and is used again for each value, so Format has to
      // replace its content, not add to it.
      std::u16string out = u"old";
      for (int i = 0; i < 300; ++i) {
        // Days from before year 1 to past 9999, with times of day.
        const TDateTime value = static_cast<double>(static_cast<int>(random() % 4000000) - 700000) +
                                static_cast<double>(random() % 1000) / 1000.0;
        prepared.Format(out, value, fs);
        ASSERT_EQ(ToUtf8(out), ToUtf8(FormatDateTime(picture, value, fs)))
            << locale << " " << ToUtf8(picture) << " " << value;
      }
    }
    // Names, times, quoted text and stray letters each lead to a refusal, even beside parts that
    // are covered.
    for (const std::u16string& picture : refused) {
      TNumericDatePicture prepared;
      EXPECT_FALSE(prepared.Prepare(picture)) << ToUtf8(picture);
    }
  }
}

}  // namespace
}  // namespace rtfreport
