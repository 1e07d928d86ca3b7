/*
 * Checks report variables, which are lines of the form name=value in the report's list, read and
 * written through TQvReportVariable views. Values are stored in a form that does not depend on the
 * locale, and the report's format settings apply when a view returns text. A view finds its line
 * by name without regard to case, so changes made directly in the list are seen through it.
 * Numbers can stay pending in the list until a line is read, and local variables keep their value
 * in the view instead of the list.
 */
#include <cmath>
#include <functional>
#include <random>
#include <utility>

#include "support/test_support.h"
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/locale_settings.h>

namespace rtfreport {
namespace {

class Variables : public ::testing::Test {
 protected:
  // A fixed locale keeps the expected date and number texts the same on every machine.
  Variables() { report.SetFormatSettings(LocaleFormatSettings("en_US")); }
  VUdORO report;
  // This is the report's own list, so tests can look at a stored line or change it behind a view's
  // back.
  TQvVarList& list() { return report.VarList(); }
  // Gives the text a number is stored as, which the tests use as the reference for values written
  // through a view.
  std::u16string StoredNumberText(long double value) {
    return TQvReportVariable::StoredNumber(value, report.FormatSettings());
  }
};

TEST_F(Variables, CreateVarChecksTheUntrimmedNameAndStoresItTrimmed) {
  report.CreateVar(u"x", u"1");
  report.CreateVar(u" x ", u"2");  // " x " is not "x": no error
  ASSERT_EQ(list().Count(), 2);
  EXPECT_EQ(list().Strings(1), u"x=2");
  // Both lines are named x after trimming, so a lookup can only return one of them.
  EXPECT_EQ(report.VarByName(u"x").AsString(), u"1");  // the first line wins
  // The check ignores case: X clashes with x.
  EXPECT_THROW_MSG(report.CreateVar(u"X", u"3"), EIOError,
                   "Can't add report variable X - variable already exists");
  EXPECT_THROW_MSG(report.CreateVar(u"x", 1.0), EIOError,
                   "Can't add report variable x - variable already exists");
}

// A number stored in a variable is read back without converting its text
// again; the value must be the text's, exactly, and a line changed by other
// means must be read anew.
TEST_F(Variables, NumbersReadBackAsTheirStoredText) {
  report.CreateVar(u"total", 0.0);
  TQvReportVariable& total = report.VarByName(u"total");
  // The fixed seed repeats the same numbers in every run, so a failure can be reproduced.
  std::mt19937_64 random(3);
  for (int i = 0; i < 20000; ++i) {
    long double value;
    switch (i % 3) {
      case 0:  // sums of cents
        // Whole cents from 0 to 99999999.99.
        value = static_cast<long double>(static_cast<int64_t>(random() % 10000000000)) / 100;
        break;
      case 1:  // anything a double holds
        // A 53-bit integer scaled by a power of two from -120 to 79.
        value = std::ldexp(static_cast<long double>(random() % (uint64_t{1} << 53)),
                           static_cast<int>(random() % 200) - 120);
        break;
      default:  // long double sums past 15 digits
        value = static_cast<long double>(random()) / 7;
        break;
    }
    if (random() % 2) value = -value;
    total.SetAsFloat(value);
    // The expected value comes from the stored text and not from `value`, because storing rounds
    // to 15 digits and may change the number.
    const long double expected = StrToFloat(list().ValueFromIndex(0), report.FormatSettings());
    ASSERT_EQ(total.AsFloat(), expected) << ToUtf8(list().Strings(0));
  }
  list().SetStrings(0, u"total=12.5");
  EXPECT_EQ(total.AsFloat(), 12.5L);
}

// A number written over and over (an accumulator) has its text made only
// when the line is read; every way of reading the list must see the text
// of the last number written, as if it had been written at once.
TEST_F(Variables, ANumberWrittenAgainAndAgainReadsAsItsLastValueEverywhere) {
  report.CreateVar(u"sum", 0.0);
  report.CreateVar(u"other", u"x");
  TQvReportVariable& sum = report.VarByName(u"sum");
  long double expected = 0;
  for (int i = 1; i <= 1000; ++i) {
    sum.SetAsFloat(sum.AsFloat() + 0.1L);  // read back as a number, not as text
    // Mirrors a write that makes its text at once: each sum is rounded to its stored form and
    // parsed before the next step.
    expected = StrToFloat(StoredNumberText(expected + 0.1L), report.FormatSettings());
  }
  EXPECT_EQ(sum.AsFloat(), expected);
  const std::u16string line = u"sum=" + StoredNumberText(expected);
  // Rounding at every step keeps the error from building up, so 1000 steps of 0.1 end at exactly
  // 100.
  EXPECT_EQ(line, u"sum=100");
  using TRead = std::function<std::u16string()>;
  // Every entry returns a whole line, so those that yield only the value put "sum=" in front.
  // IndexOf yields the line only when it finds the text at index 0.
  const std::pair<const char*, TRead> reads[] = {
      {"Strings", [&] { return list().Strings(0); }},
      {"ValueFromIndex", [&] { return u"sum=" + list().ValueFromIndex(0); }},
      {"ValueViewFromIndex",
       [&] { return u"sum=" + std::u16string(list().ValueViewFromIndex(0)); }},
      {"Values", [&] { return u"sum=" + list().Values(u"SUM"); }},
      {"AsString", [&] { return u"sum=" + sum.AsString(); }},
      {"IndexOf", [&] { return list().IndexOf(u"SUM=100") == 0 ? line : u""; }},
      {"Assign",
       [&] {
         TQvVarList copy;
         copy.Assign(list());
         return copy.Strings(0);
       }},
      {"SetObject (the pending value lives in the object)",
       [&] {
         list().SetObject(0, std::make_unique<TQvVarListObject>(qvdtNumber));
         return list().Strings(0);
       }},
  };
  for (const auto& [name, read] : reads) {
    // Reading the line after writing 1 puts "sum=1" into the stored text. A way of reading that
    // missed the pending number would then return 1 instead of 100.
    sum.SetAsFloat(1);
    ASSERT_EQ(list().Strings(0), u"sum=1");  // written out
    sum.SetAsFloat(expected);                // pending again
    EXPECT_EQ(read(), line) << name;
  }
  // A line rewritten by other means drops what was pending.
  sum.SetAsFloat(5);
  sum.SetAsString(u"text");
  EXPECT_EQ(list().Strings(0), u"sum=text");
  sum.SetAsFloat(5);
  list().SetStrings(0, u"sum=7");
  EXPECT_EQ(sum.AsFloat(), 7);
  // Another spelling of the name renames the line at once.
  report.VarByName(u"SUM").SetAsFloat(2.5);
  EXPECT_EQ(list().Strings(0), u"SUM=2.5");
  // Renaming the first line must leave its neighbour alone.
  EXPECT_EQ(list().Strings(1), u"other=x");
}

TEST_F(Variables, StoredFormsOfEveryType) {
  // Only the first "=" separates name and value, so the value may contain more of them.
  report.CreateVar(u"s", u"a=b");
  report.CreateVar(u"n", 1234.5);
  report.CreateVar(u"big", 1e20);
  // The last argument chooses the stored form: true keeps the date alone, false adds the time.
  report.CreateVar(u"d", EncodeDate(2024, 2, 29), true);
  // Before 1899 the time is subtracted: the fraction is the time whatever the sign.
  report.CreateVar(u"dt", EncodeDate(987, 1, 5) - EncodeTime(7, 8, 9, 10), false);
  report.CreateVar(u"b", true);
  EXPECT_EQ(list().Strings(0), u"s=a=b");
  EXPECT_EQ(list().Strings(1), u"n=1234.5");
  // The number has 21 digits, more than the 15 that are kept, so it is stored with an exponent.
  EXPECT_EQ(list().Strings(2), u"big=1E20");
  EXPECT_EQ(list().Strings(3), u"d={2024-02-29}");
  // Day numbers before 1899-12-30 are negative, but the fraction still counts forward from
  // midnight: -5.25 is 06:00 on day -5, not 18:00 on day -6.
  EXPECT_EQ(list().Strings(4), u"dt={0987-01-05,07:08:09:010}");
  EXPECT_EQ(list().Strings(5), u"b=True");
  EXPECT_EQ(report.VarByName(u"s").AsString(), u"a=b");
  EXPECT_EQ(report.VarByName(u"S").DataType(), qvdtString);
  EXPECT_EQ(report.VarByName(u"n").DataTypeText(), u"Number");
  EXPECT_EQ(report.VarByName(u"dt").DataTypeNumber(), 3);
}

TEST_F(Variables, WritingRenamesTheLineToTheViewsSpelling) {
  report.CreateVar(u"Total", 1.0);
  // The view was asked for as TOTAL, so the line takes that spelling, and its type changes from
  // number to string.
  report.VarByName(u"TOTAL").SetAsString(u"x");
  EXPECT_EQ(list().Strings(0), u"TOTAL=x");
  EXPECT_EQ(list().DataType(0), qvdtString);
}

TEST_F(Variables, EmptyValues) {
  // A line added straight to the list has no type, which is why DataType is unknown below.
  list().Add(u"e=");
  TQvReportVariable& v = report.VarByName(u"e");
  EXPECT_EQ(v.AsString(), u"");
  EXPECT_EQ(v.AsFloat(), 0);
  EXPECT_EQ(v.AsInteger(), 0);
  // An empty value reads as 0 for numbers but is an error for dates. The message starts with a
  // space because the empty value stands before it.
  EXPECT_THROW_MSG(v.AsDate(), Exception, " is not a valid date value");
  EXPECT_THROW_MSG(v.AsDateTime(), Exception, " is not a valid datetime value");
  EXPECT_EQ(v.DataType(), qvdtUnknown);
}

TEST_F(Variables, NumbersAndConversionErrors) {
  // The variable is created from text, yet it converts to a number on reading.
  report.CreateVar(u"n", u"3.5");
  TQvReportVariable& v = report.VarByName(u"n");
  EXPECT_EQ(v.AsFloat(), 3.5L);
  // A fraction is refused and not rounded to an integer.
  EXPECT_THROW_MSG(v.AsInteger(), EConvertError, "'3.5' is not a valid integer value");
  v.SetAsInteger(-42);
  EXPECT_EQ(list().Strings(0), u"n=-42");
  EXPECT_EQ(v.AsInteger(), -42);
  v.SetAsFloat(0.1L + 0.2L);
  EXPECT_EQ(v.AsString(), u"0.3");  // 15 significant digits
  v.SetAsString(u"abc");
  EXPECT_THROW(v.AsFloat(), EConvertError);
}

TEST_F(Variables, BooleansWithEqualAndCustomTexts) {
  report.SetTrueValue(u"Ja");
  report.SetFalseValue(u"Nein");
  report.CreateVar(u"b", false);
  TQvReportVariable& v = report.VarByName(u"b");
  // The stored text is the report's FalseValue at the time of writing.
  EXPECT_EQ(list().Strings(0), u"b=Nein");
  EXPECT_FALSE(v.AsBoolean());
  v.SetAsBoolean(true);
  EXPECT_EQ(list().Strings(0), u"b=Ja");
  EXPECT_TRUE(v.AsBoolean());
  v.SetAsString(u"tRuE");  // true in any case, whatever TrueValue is
  EXPECT_TRUE(v.AsBoolean());

  // Once both texts are "Ja", a stored "Ja" could not tell true from false, so the fixed words
  // take over.
  report.SetFalseValue(u"Ja");  // equal texts: "True"/"False" are stored
  v.SetAsBoolean(false);
  EXPECT_EQ(list().Strings(0), u"b=False");
  EXPECT_FALSE(v.AsBoolean());
  v.SetAsBoolean(true);
  EXPECT_EQ(list().Strings(0), u"b=True");
  EXPECT_TRUE(v.AsBoolean());
}

TEST_F(Variables, CommaLocale) {
  report.SetFormatSettings(LocaleFormatSettings("de_DE"));
  report.CreateVar(u"n", 1.5);
  // A view can also be built by hand and bound to an existing line by name.
  TQvReportVariable v(&report);
  v.SetVarName(u"n");
  // The line has a point in any locale; the comma appears only in the text the view returns.
  EXPECT_EQ(list().Strings(0), u"n=1.5");
  EXPECT_EQ(v.AsString(), u"1,5");
  v.SetAsFloat(2.25L);
  EXPECT_EQ(list().Strings(0), u"n=2.25");
  EXPECT_EQ(v.AsFloat(), 2.25L);
}

TEST_F(Variables, TheSharedViewFollowsTheReportsCurrentSettings) {
  report.CreateVar(u"n", 1.5);
  // The view is obtained under the en_US settings, so it would still print "1.5" if it kept a copy
  // of them.
  TQvReportVariable& v = report.VarByName(u"n");  // made with the report
  report.SetFormatSettings(LocaleFormatSettings("de_DE"));
  EXPECT_EQ(v.AsString(), u"1,5");
}

TEST_F(Variables, DateForms) {
  report.CreateVar(u"dt", EncodeDate(2010, 5, 12) + EncodeTime(13, 45, 0, 0), false);
  report.CreateVar(u"d", EncodeDate(2010, 5, 12), true);
  TQvReportVariable& v = report.VarByName(u"dt");
  // AsDate drops the 13:45 and returns the day alone.
  EXPECT_EQ(v.AsDate(), EncodeDate(2010, 5, 12));
  EXPECT_EQ(v.AsString(), u"5/12/2010 1:45:00 PM");
  TQvReportVariable& d = report.VarByName(u"d");
  // A line without a time reads as midnight.
  EXPECT_EQ(d.AsDateTime(), EncodeDate(2010, 5, 12));
  EXPECT_EQ(d.AsString(), u"5/12/2010");
  d.SetAsString(u"{2010-13-01}");
  EXPECT_THROW(d.AsDate(), EConvertError);
  // This text has the full 25 characters, so its time is parsed and the hour 25 is rejected. The
  // shorter text below has 17, and its time part is ignored.
  d.SetAsString(u"{2010-05-12,25:00:00:000}");
  EXPECT_THROW(d.AsDateTime(), EConvertError);
  d.SetAsString(u"{2010-05-12,junk}");  // not 25 characters: midnight
  EXPECT_EQ(d.AsDateTime(), EncodeDate(2010, 5, 12));
}

TEST_F(Variables, MissingLinesAndRenaming) {
  // Asking for an unknown name does not fail; the error comes when the view is used.
  TQvReportVariable& v = report.VarByName(u"ghost");
  EXPECT_THROW_MSG(v.AsString(), EIOError, "Get variable: report variable not found: ghost");
  EXPECT_THROW_MSG(v.SetAsString(u"x"), EIOError, "Set variable: report variable not found: ghost");
  EXPECT_THROW_MSG(v.ChangeVarName(u"g2"), EIOError, "Report variable not found: ghost");

  report.CreateVar(u"a", u"1");
  report.CreateVar(u"b", u"2");
  TQvReportVariable& a = report.VarByName(u"a");
  EXPECT_THROW_MSG(a.ChangeVarName(u"B"), EIOError,
                   "Can't set variable name to B, because variable with the same name already "
                   "exists");
  // Even the variable's own name in another case counts as taken, so a rename cannot change only
  // the case.
  EXPECT_THROW_MSG(a.ChangeVarName(u"A"), EIOError,
                   "Can't set variable name to A, because variable with the same name already "
                   "exists");
  // The line keeps its place and its value, and the view goes on under the new name.
  a.ChangeVarName(u"c");
  EXPECT_EQ(list().Strings(0), u"c=1");
  EXPECT_EQ(a.Name(), u"c");
}

TEST_F(Variables, FreeClearAndLocalVariables) {
  report.CreateVar(u"a", u"1");
  // Freeing an unknown name does nothing and raises no error.
  report.FreeVar(u"nothing");
  EXPECT_EQ(list().Count(), 1);
  report.FreeVar(u"A");
  EXPECT_EQ(list().Count(), 0);
  report.CreateVar(u"a", u"1");
  // The view is made before ClearVars, so the lookup after it checks that the name can still be
  // asked for once its line is gone.
  report.VarByName(u"a");
  report.ClearVars();
  EXPECT_EQ(list().Count(), 0);
  EXPECT_EQ(report.VarByName(u"a").Name(), u"a");

  TQvReportVariable local(&report);
  EXPECT_FALSE(local.Local());
  // From here the value lives in the view itself, and no line in the report's list is needed.
  local.SetLocal(true);
  local.SetAsFloat(2.5L);
  EXPECT_EQ(local.StoredValue(), u"2.5");
  EXPECT_EQ(local.DataType(), qvdtNumber);
  local.SetLocal(true);  // same value: nothing changes
  EXPECT_EQ(local.StoredValue(), u"2.5");
  // Switching local off and on again empties the value and its type, unlike setting the flag to
  // what it already is.
  local.SetLocal(false);
  local.SetLocal(true);
  EXPECT_EQ(local.StoredValue(), u"");
  EXPECT_EQ(local.DataType(), qvdtUnknown);
  // Without a report there is no list to use, so such a view is local from the start.
  EXPECT_TRUE(TQvReportVariable(nullptr).Local());
}

TEST_F(Variables, VarListAssignmentCopiesTypes) {
  TQvVarList other;
  other.Add(u"x=1");
  // Only x gets a type, so the copy must carry one known and one unknown type.
  other.SetDataType(0, qvdtNumber);
  other.Add(u"y=2");
  report.SetVarList(other);
  other.SetDataType(0, qvdtString);  // the copy is independent
  EXPECT_EQ(list().DataType(0), qvdtNumber);
  EXPECT_EQ(list().DataType(1), qvdtUnknown);
  // Positions count from 1, so y on the second line gives 2, and 0 means not found.
  EXPECT_EQ(report.GetVarNumber(u"Y"), 2);
  EXPECT_EQ(report.GetVarNumber(u" y"), 0);  // not trimmed
}

}  // namespace
}  // namespace rtfreport
