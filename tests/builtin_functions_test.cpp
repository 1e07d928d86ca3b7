// The built-in functions and operators, evaluated through whole keywords
// against report variables and a small dataset, en_US unless a test says
// otherwise.
#include <gtest/gtest.h>

#include <cmath>

#include "support/test_support.h"
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/expr_evaluator.h>
#include <rtfreport/engine/expr/float_errors.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {
namespace {

// Each test compiles keyword text, runs it against a report and an Orders dataset, and compares
// the printed value and type, or the exception raised. Eval takes the whole path from text to
// result, Scan drives an accumulator directly over the records, and Var reads back what a keyword
// left in a report variable. The report and the dataset cursor are shared by all keywords of one
// test, so assignments and record moves carry over to later lines. GoogleTest builds a new fixture
// for each test, so nothing carries over between tests.
class BuiltInFunctionsTest : public ::testing::Test {
 protected:
  BuiltInFunctionsTest() {
    UseLocale("en_US");
    report.CreateVar(u"x", 5.0);
    report.CreateVar(u"s", u"abc");
    report.CreateVar(u"b", true);
    report.CreateVar(u"d", EncodeDate(2013, 1, 31), true);
    report.VarList().Add(u"u=1");  // a line without a data type
    orders.SetName(u"Orders");
    // The order of these calls fixes the field indexes 0 to 5 that AddOrder writes by and that
    // Field and Orders:(1) read by. A new field belongs at the end, or those numbers have to
    // change with it.
    orders.AddField(u"Amount", TFieldType::ftFloat);
    orders.AddField(u"Qty", TFieldType::ftInteger);
    orders.AddField(u"Name", TFieldType::ftString);
    orders.AddField(u"Paid", TFieldType::ftBoolean);
    orders.AddField(u"Day", TFieldType::ftDate);
    orders.AddField(u"Data", TFieldType::ftBlob);
    // The three records carry the edge cases of the accumulators: one amount is zero and one name
    // is a single space. The amounts add up to 30.5, two of them are not zero and two names are
    // not blank.
    AddOrder(10, 1, u"a", true);
    AddOrder(20.5, 2, u" ", false);
    AddOrder(0, 3, u"c", true);
    // Appending leaves the cursor on the last record. Expectations such as
    // Orders.Amount*Orders.Qty = 10 rely on starting at the first one, 10 times 1.
    orders.First();
  }

  // The report and the dataset each hold their own format settings, so both are set together.
  // Otherwise a variable and a field could show the same number or date differently.
  void UseLocale(const char* name) {
    const TFormatSettings fs = LocaleFormatSettings(name);
    report.SetFormatSettings(fs);
    orders.SetFormatSettings(fs);
  }

  // Each record gets the same day, equal to the variable d, and the same one-byte blob. Only the
  // four parameters tell records apart.
  void AddOrder(double amount, int64_t qty, const char16_t* name, bool paid) {
    orders.Append();
    orders.SetFloat(0, amount);
    orders.SetInteger(1, qty);
    orders.SetString(2, name);
    orders.SetBoolean(3, paid);
    orders.SetDateTime(4, EncodeDate(2013, 1, 31));
    orders.SetBytes(5, "x");
  }

  // "VALUE (TYPE)" of one keyword, compiled and run as a report runs it.
  std::string Eval(const char* text) {
    // Stays empty if the callback is never called, and no expectation in these tests is an empty
    // string, so a keyword that yields no call fails its test.
    std::string out;
    // The result is turned into text inside the callback, so no reference to it outlives the call.
    // A bare field is printed without a type, which is why Orders.Qty is expected as "2" but
    // Orders.Qty*2 as "2 (Number)". A result that is neither variable nor field, as after an
    // assignment, prints as "(nothing)".
    report.EvaluateKeyword(dataSets, FromUtf8(text), [&](const TQvUDFArg& result) {
      if (const TQvReportVariable* var = AsVariableArg(result))
        out = ToUtf8(var->AsString()) + " (" + ToUtf8(var->DataTypeText()) + ")";
      else if (const TQvFieldArg* field = AsFieldArg(result))
        out = ToUtf8(field->Field->AsString());
      else
        out = "(nothing)";
    });
    return out;
  }

  // An accumulator applied as the execution pass applies it, once for each
  // record of Orders and once more at its end; the scan is on its first
  // pass at the first record.
  void Scan(int32_t id, const std::function<TQvUDFArg(TQvExprEvaluator&)>& value,
            const char16_t* total, const char16_t* noReset = nullptr) {
    // This evaluator works on the fixture's report, so the total it builds up can be read with Var
    // after the scan.
    TQvExprEvaluator ev(report);
    bool first = true;
    // The flag is captured by reference: the evaluator sees it change when the loop clears it
    // after the first record. Captured by value, it would report a first pass on every call and
    // the total would be reset each time.
    ev.SetFirstPassQuery([&first] { return first; });
    auto call = [&] {
      // The arguments are built anew in each call, in keyword order: the value, the total, then
      // the optional no-reset word. They cannot be kept from one call to the next because the call
      // ends by freeing the evaluator's temporaries.
      TQvUDFArgs args{value(ev), ev.NewNamedVariable(total)};
      if (noReset != nullptr) args.push_back(ev.NewNamedVariable(noReset));
      const auto count = static_cast<int32_t>(args.size());
      // Comes before the function is applied, because the reset it has to prevent happens there,
      // on the first pass.
      ev.MarkNoReset(id, args);
      ev.ApplyFunction(id, args, u"E", ev.CreateResultHolder(id), count);
      ev.FreeTemporaries();
    };
    orders.First();
    while (!orders.Eof()) {
      call();
      // Cleared only after the first call has run, so exactly one call of the scan sees a first
      // pass. With three records there are four calls, and the last three add to what is there.
      first = false;
      orders.Next();
    }
    call();  // at the end of data: a field adds nothing
  }
  TQvFieldArg Field(int32_t index) { return TQvFieldArg{&orders.Fields(index), &orders}; }

  // Reads the variable directly instead of through a keyword, so looking at it evaluates nothing
  // and cannot disturb the state under test.
  std::string Var(const char16_t* name) {
    return ToUtf8(report.VarByName(name).AsString()) + " (" +
           ToUtf8(report.VarByName(name).DataTypeText()) + ")";
  }

  VUdORO report;
  TMemoryDataSet orders;
  // The only dataset, so it answers to its name and to the letter A. The letter B finds nothing,
  // which the dataset tests rely on.
  TDataSet* dataSets[1] = {&orders};
};

// One keyword and its expected text in the form Eval returns, with the type in brackets.
struct EvalCase {
  const char* text;
  const char* result;
};

TEST_F(BuiltInFunctionsTest, OperatorsComputeByType) {
  // Dates count in days from 12/30/1899, so a difference of dates reads as a date too: January 31
  // minus January 1 is 30 days, which is 1/29/1900. A half added to a date is noon. The spellings
  // <> and != mean the same, and => is accepted as well as >=.
  const EvalCase cases[] = {
      {"10-4", "6 (Number)"},
      {"SYS_SUB(4,10)", "6 (Number)"},  // called by name: right operand first
      {"SYS_ADD('b','a')", "ab (String)"},
      {"2*3.5", "7 (Number)"},
      {"7/2", "3.5 (Number)"},
      {"7%3", "1 (Number)"},
      {"-7%3", "-1 (Number)"},
      {"7.5%2", "1.5 (Number)"},
      {"-(2+3)", "-5 (Number)"},
      {"x*2+1", "11 (Number)"},
      {"'a'+'b'", "ab (String)"},
      {"s+Orders.Name", "abca (String)"},
      {"2<3", "True (Boolean)"},
      {"'ab'<'b'", "True (Boolean)"},
      {"'B'<'a'", "True (Boolean)"},  // code units: upper case first
      {"'a'<'a'", "False (Boolean)"},
      {"'ab'>'a'", "True (Boolean)"},  // a proper prefix is smaller
      {"1=1", "True (Boolean)"},
      {"1<>2", "True (Boolean)"},
      {"1!=1", "False (Boolean)"},
      {"2>=2", "True (Boolean)"},
      {"2=>3", "False (Boolean)"},
      {"3<=2", "False (Boolean)"},
      {"TRUE>FALSE", "True (Boolean)"},
      {"b=TRUE", "True (Boolean)"},
      {"!(1<2)", "False (Boolean)"},
      {"!!b", "True (Boolean)"},
      {"TRUE&&FALSE", "False (Boolean)"},
      {"FALSE||TRUE", "True (Boolean)"},
      {"Orders.Amount*Orders.Qty", "10 (Number)"},
      {"Orders.Paid&&b", "True (Boolean)"},
      {"d>{2013-01-01}", "True (Boolean)"},
      {"Orders.Day=d", "True (Boolean)"},
      // Date arithmetic stays date-time, also for a difference of dates.
      {"{2013-01-31}+1", "2/1/2013 (DateTime)"},
      {"1+d", "2/1/2013 (DateTime)"},
      {"d-1", "1/30/2013 (DateTime)"},
      {"d+0.5", "1/31/2013 12:00:00 PM (DateTime)"},
      {"{2013-01-31}-{2013-01-01}", "1/29/1900 (DateTime)"},
  };
  // The keyword is added to the failure text because all rows share this line. A failed row does
  // not stop the ones after it.
  for (const EvalCase& c : cases) EXPECT_EQ(Eval(c.text), c.result) << c.text;
}

// Two errors are kept apart. Arithmetic reports an unknown type as soon as one operand has none,
// as in u+1 or 'a'*u. A comparison does so only when both lack a usable type, as in u=u or
// u>=Orders.Data; with one typed side, as in u<>1, it is a mismatch. An assignment used as an
// operand has no value and so counts as unknown.
TEST_F(BuiltInFunctionsTest, OperatorsCheckTheirOperandTypes) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"'Total: '+x", "Operator/operand type mismatch. Operation \"+\", expression 'Total: '+x"},
      {"'a'+1", "Operator/operand type mismatch. Operation \"+\", expression 'a'+1"},
      {"'a'-'b'", "Operator/operand type mismatch. Operation \"-\", expression 'a'-'b'"},
      {"d*2", "Operator/operand type mismatch. Operation \"*\", expression d*2"},
      {"b&&x", "Operator/operand type mismatch. Operation \"&&\", expression b&&x"},
      {"b||x", "Operator/operand type mismatch. Operation \"||\", expression b||x"},
      {"s=1", "Operator/operand type mismatch. Operation \"=\", expression s=1"},
      {"u<>1", "Operator/operand type mismatch. Operation \"not equal\", expression u<>1"},
      {"Orders.Data='x'",
       "Operator/operand type mismatch. Operation \"=\", expression Orders.Data='x'"},
      {"u=u", "Operand type unknown. Operation \"=\", expression u=u"},
      {"u>=Orders.Data", "Operand type unknown. Operation \">=\", expression u>=Orders.Data"},
      {"u+1", "Operand type unknown. Operation \"+\", expression u+1"},
      {"'a'*u", "Operand type unknown. Operation \"*\", expression 'a'*u"},
      {"1+SET(x,1)", "Operand type unknown. Operation \"+\", expression 1+SET(x,1)"},
      {"-s", "Operator/operand type mismatch. Operation unary \"-\", expression -s"},
      {"+b", "Operator/operand type mismatch. Operation unary \"+\", expression +b"},
      {"!x", "Operator/operand type mismatch. Operation not \"!\", expression !x"},
      {"-u", "Operand type unknown. Operation unary \"-\", expression -u"},
      {"1/0", "Division by zero. Operation \"/\", expression 1/0"},
      {"x/(x-x)", "Division by zero. Operation \"/\", expression x/(x-x)"},
      {"1%0", "Division by zero. Operation \"%\", expression 1%0"},
  };
  // Rows run in order on one report, and one of them contains SET(x,1). The later rows hold for
  // any number in x: x/(x-x) divides by zero whether x is 5 or 1.
  for (const auto& c : cases) EXPECT_THROW_MSG(Eval(c.text), Exception, c.message);
}

// Positions count from 1. MID treats a start of 0 like 1, clips a count that runs past the end, so
// 5 and 10 on 'abcdef' leave "ef", and returns an empty string for a start past the end, a
// negative start or a negative count. POS takes the sought text first, finds the first match and
// returns 0 for no match or an empty search text.
TEST_F(BuiltInFunctionsTest, StringFunctions) {
  // The LOWER row splits its literals after the hex escapes because a C++ hex escape takes in
  // every hex digit that follows: written in one piece, the B or b would become part of the
  // escape.
  const EvalCase cases[] = {
      {"TRIM('  a b  ')", "a b (String)"},
      {"UPPER('abc')", "ABC (String)"},
      {"lower('\xC3\x84"
       "B')",
       "\xC3\xA4"
       "b (String)"},
      {"MID('abcdef',3)", "cdef (String)"},
      {"MID('abcdef',3,2)", "cd (String)"},
      {"MID('abcdef',0,2)", "ab (String)"},
      {"MID('abcdef',7)", " (String)"},
      {"MID('abc',-1)", " (String)"},
      {"MID('abcdef',5,10)", "ef (String)"},
      {"MID('abcdef',2,-1)", " (String)"},
      {"SUBSTR('abcdef',2,3)", "bcd (String)"},
      {"COPY(Orders.Name+'bc',2)", "bc (String)"},
      {"POS('c','abc')", "3 (Number)"},
      {"POS('x','abc')", "0 (Number)"},
      {"POS('','abc')", "0 (Number)"},
      {"POS('bc','abcbc')", "2 (Number)"},
  };
  for (const EvalCase& c : cases) EXPECT_EQ(Eval(c.text), c.result) << c.text;
}

// ROUND moves halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3; a negative digit count
// rounds left of the point, so 250 with -2 becomes 300. INT and FRAC cut toward zero and keep the
// sign. VAL does not raise on bad text but returns 0; it skips leading spaces, yet a trailing one
// makes the text invalid.
TEST_F(BuiltInFunctionsTest, NumberFunctions) {
  // The width of STR is a minimum: shorter numbers are padded on the left and longer ones are kept
  // whole. A width without decimals rounds to an integer, so STR(3.25,6) is five spaces and a 3,
  // while STR without a width keeps the fraction. The second section of a FORMATFLOAT pattern
  // serves negative numbers and replaces the minus sign.
  const EvalCase cases[] = {
      {"INT(3.7)", "3 (Number)"},
      {"INT(-3.7)", "-3 (Number)"},
      {"FRAC(-3.75)", "-0.75 (Number)"},
      {"ROUND(2.5)", "3 (Number)"},
      {"ROUND(-2.5)", "-3 (Number)"},
      {"ROUND(2.49)", "2 (Number)"},
      {"ROUND(1.005,2)", "1.01 (Number)"},  // scaled in extended precision: 100.5
      {"ROUND(-1.25,1)", "-1.3 (Number)"},
      {"ROUND(351,-2)", "400 (Number)"},
      {"ROUND(250,-2)", "300 (Number)"},
      {"ROUND(3000000000.5)", "3000000001 (Number)"},  // beyond 32 bits
      {"POWER(2,10)", "1024 (Number)"},
      {"POWER(2,0.5)", "1.4142135623731 (Number)"},
      {"POWER(0,3)", "0 (Number)"},
      {"POWER(-2,0)", "1 (Number)"},
      {"POWER(2,-1)", "0.5 (Number)"},
      {"INTPOWER(3,3)", "27 (Number)"},
      {"INTPOWER(2,-2)", "0.25 (Number)"},
      {"VAL('12.5')", "12.5 (Number)"},
      {"VAL('  -1.5e2')", "-150 (Number)"},
      {"VAL('abc')", "0 (Number)"},
      {"VAL('12 ')", "0 (Number)"},
      {"VAL('1,5')", "0 (Number)"},
      {"VAL('.')", "0 (Number)"},
      {"STR(3.5)", "3.5 (String)"},
      {"STR(3.25,6)", "     3 (String)"},
      {"STR(3.5,1)", "4 (String)"},
      {"STR(31415,2)", "31415 (String)"},  // not cut
      {"STR(3.14159,8,2)", "    3.14 (String)"},
      {"STR(3.14159,0,2)", "3.14 (String)"},
      {"STR(-1234567.891,0,1)", "-1234567.9 (String)"},
      {"FORMATFLOAT('#,##0.00',1234.5)", "1,234.50 (String)"},
      {"FORMATFLOAT('0.0;(0.0)',-2)", "(2.0) (String)"},
  };
  for (const EvalCase& c : cases) EXPECT_EQ(Eval(c.text), c.result) << c.text;
}

TEST_F(BuiltInFunctionsTest, NumberTextUsesThePointInEveryLocale) {
  // Replaces the en_US settings of the constructor. Under those, VAL('1,5') is 0, since the comma
  // is not a decimal separator there; here VAL reads both the comma and the point.
  UseLocale("de_DE");
  EXPECT_EQ(Eval("VAL('12,5')"), "12,5 (Number)");  // shown in the locale
  EXPECT_EQ(Eval("VAL('12.5')"), "12,5 (Number)");
  // STR writes a point although the same number would be displayed with a comma in this locale.
  EXPECT_EQ(Eval("STR(3.5)"), "3.5 (String)");
  EXPECT_EQ(Eval("STR(1234.5,0,2)"), "1234.50 (String)");
  EXPECT_EQ(Eval("x:=VAL('2,25')"), "(nothing)");
  // The stored text keeps the point whatever the locale, so 2,25 read here is held as 2.25 and
  // only its display depends on the settings.
  EXPECT_EQ(ToUtf8(report.VarByName(u"x").StoredValue()), "2.25");
}

// SYEAR, SMONTH and SDAY pad with zeros to four, two and two digits, where YEAR, MONTH and DAY
// return numbers. DATETIMETOSTR leaves out the time at midnight, so d alone prints as a date,
// while d+0.75 adds 6:00:00 PM. A time without a date falls on day zero, 12/30/1899.
TEST_F(BuiltInFunctionsTest, DateFunctions) {
  const EvalCase cases[] = {
      {"YEAR(d)", "2013 (Number)"},
      {"MONTH(d)", "1 (Number)"},
      {"DAY(Orders.Day)", "31 (Number)"},
      {"SYEAR({0987-03-04})", "0987 (String)"},
      {"SMONTH({0987-03-04})", "03 (String)"},
      {"SDAY({0987-03-04})", "04 (String)"},
      {"DTOS({2013-01-31})", "20130131 (String)"},
      {"STOD('20130131')", "1/31/2013 (DateTime)"},
      {"STOD(DTOS(d))=d", "True (Boolean)"},
      {"DATETOSTR(d+0.5)", "1/31/2013 (String)"},
      {"DATETIMETOSTR(d)", "1/31/2013 (String)"},
      {"DATETIMETOSTR(d+0.75)", "1/31/2013 6:00:00 PM (String)"},
      {"TIMETOSTR(d+0.75)", "6:00:00 PM (String)"},
      {"STRTODATE('1/31/2013')", "1/31/2013 (DateTime)"},
      {"STRTODATETIME('1/31/2013 6:00:00 PM')", "1/31/2013 6:00:00 PM (DateTime)"},
      {"STRTOTIME('6:00:00 PM')=STRTODATETIME('12/30/1899 6:00:00 PM')", "True (Boolean)"},
  };
  for (const EvalCase& c : cases) EXPECT_EQ(Eval(c.text), c.result) << c.text;
}

TEST_F(BuiltInFunctionsTest, ClockFunctionsGiveDateTimes) {
  // Taken before the keywords run, so NOW() can be compared with it. The tolerance used below,
  // 1/86400 of a day, is one second.
  const double before = Now();
  // Eval returns formatted text, which is too coarse here, so this helper hands the variable
  // itself to a check.
  auto eval = [&](const char16_t* text, const std::function<void(const TQvReportVariable&)>& f) {
    bool seen = false;
    report.EvaluateKeyword(dataSets, text, [&](const TQvUDFArg& value) {
      const TQvReportVariable* var = AsVariableArg(value);
      // A failed ASSERT leaves only this callback, not the test. The flag seen then stays false,
      // so the check after the call fails as well, as it does when the callback is never called.
      ASSERT_NE(var, nullptr);
      EXPECT_EQ(var->DataType(), qvdtDateTime);
      f(*var);
      seen = true;
    });
    EXPECT_TRUE(seen) << ToUtf8(text);
  };
  eval(u"NOW()",
       [&](const TQvReportVariable& now) { EXPECT_NEAR(now.AsDateTime(), before, 1.0 / 86400); });
  eval(u"DATE()", [&](const TQvReportVariable& date) {
    // A date without a time is a whole number of days, so it equals its own floor.
    EXPECT_EQ(date.AsDateTime(), std::floor(date.AsDateTime()));
    EXPECT_EQ(ToUtf8(date.StoredValue()).size(), 25u);  // the date-and-time form
  });
  eval(u"TIME()", [&](const TQvReportVariable& time) {
    // The time alone is the fraction of a day, at least 0 and below 1; a value of 1 or more would
    // carry a date.
    EXPECT_LT(time.AsDateTime(), 1.0);
    EXPECT_GE(time.AsDateTime(), 0.0);
  });
}

// Arguments are checked from left to right and the first bad one is reported: MID(1,'a') is wrong
// in both places but names the first. A value-less argument such as SET(x,1) is reported as
// unknown, while the variable u, which exists without a type, fails as the wrong type, as in
// FRAC(u). STOD also checks the length, so seven digits are refused before any conversion.
TEST_F(BuiltInFunctionsTest, ValueFunctionsCheckArgumentsInOrder) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"TRIM(1)", "Operand of string type expected. Function \"TRIM\", expression TRIM(1)"},
      {"TRIM(SET(x,1))", "Operand type unknown. Function \"TRIM\", expression TRIM(SET(x,1))"},
      {"UPPER(x)", "Operand of string type expected. Function \"UPPER\", expression UPPER(x)"},
      {"LOWER(b)", "Operand of string type expected. Function \"LOWER\", expression LOWER(b)"},
      {"MID(SET(x,1),1)",
       "First operand type unknown. Functions \"MID\", \"COPY\", \"SUBSTR\", expression "
       "MID(SET(x,1),1)"},
      {"MID(1,'a')",
       "First operand of string type expected in functions \"MID\", \"COPY\", \"SUBSTR\", "
       "expression MID(1,'a')"},
      {"COPY('a','b')",
       "Second operand of numeric type expected in functions \"MID\", \"COPY\", \"SUBSTR\", "
       "expression COPY('a','b')"},
      {"SUBSTR('a',1,SET(x,1))",
       "Third operand type unknown. Functions \"MID\", \"COPY\", \"SUBSTR\", expression "
       "SUBSTR('a',1,SET(x,1))"},
      {"MID('a',1,'c')",
       "Third operand of numeric type expected in functions \"MID\", \"COPY\", \"SUBSTR\", "
       "expression MID('a',1,'c')"},
      {"POS(1,'a')",
       "First operand of string type expected in function \"POS\", expression POS(1,'a')"},
      {"POS('a',SET(x,1))",
       "Second operand type unknown. Functions \"POS\", expression POS('a',SET(x,1))"},
      {"POS('a',1)",
       "Second operand of string type expected in functions \"POS\", expression POS('a',1)"},
      {"INT('a')", "Operand of numeric type expected. Function \"INT\", expression INT('a')"},
      {"FRAC(u)", "Operand of numeric type expected. Function \"FRAC\", expression FRAC(u)"},
      {"ROUND(SET(x,1))",
       "First operand type unknown. Functions \"ROUND\", expression ROUND(SET(x,1))"},
      {"ROUND('a')",
       "First operand of numeric type expected in function \"ROUND\", expression ROUND('a')"},
      {"ROUND(1,'a')",
       "Second operand of numeric type expected in functions \"ROUND\", expression "
       "ROUND(1,'a')"},
      {"ROUND(1,SET(x,1))",
       "Second operand type unknown. Function \"ROUND\", expression ROUND(1,SET(x,1))"},
      {"POWER(s,2)",
       "First operand of numeric type expected in function \"POWER\", expression POWER(s,2)"},
      {"POWER(2,s)",
       "Second operand of numeric type expected in functions \"POWER\", expression POWER(2,s)"},
      {"INTPOWER(2,d)",
       "Second operand of integer numeric type expected in functions \"INTPOWER\", expression "
       "INTPOWER(2,d)"},
      {"VAL(1)", "Operand of string type expected. Function \"VAL\", expression VAL(1)"},
      {"STR('1')",
       "First operand of numeric type expected in function \"STR\", expression STR('1')"},
      {"STR(1,'8')",
       "Second operand of numeric type expected in functions \"STR\", expression STR(1,'8')"},
      {"STR(1,8,'2')",
       "Third operand of numeric type expected in function \"STR\", expression STR(1,8,'2')"},
      {"FORMATFLOAT(1,2)",
       "First operand of string type expected in function \"FLOATFORMAT\", expression "
       "FORMATFLOAT(1,2)"},
      {"FORMATFLOAT(SET(x,1),2)",
       "First operand type unknown. Functions \"FLOATFORMAT\", expression "
       "FORMATFLOAT(SET(x,1),2)"},
      {"FORMATFLOAT('0','2')",
       "Second operand of numeric type expected in functions \"FLOATFORMAT\", expression "
       "FORMATFLOAT('0','2')"},
      {"DATETOSTR(1)",
       "Operand of date/time type expected. Function \"DATETOSTR\", expression DATETOSTR(1)"},
      {"TIMETOSTR(SET(x,1))",
       "Operand type unknown. Function \"TIMETOSTR\", expression TIMETOSTR(SET(x,1))"},
      {"STRTODATE(d)",
       "Operand of string type expected. Function \"STRTODATE\", expression STRTODATE(d)"},
      {"YEAR('2013')",
       "Operand of date/time type expected. Function \"YEAR\", expression YEAR('2013')"},
      {"DTOS(x)", "Operand of date/time type expected. Function \"DTOS\", expression DTOS(x)"},
      {"STOD(20130131)",
       "Operand of string type expected. Function \"STOD\", expression STOD(20130131)"},
      {"STOD('2013131')",
       "Operand of string type YYYYMMDD expected. Function \"STOD\", expression "
       "STOD('2013131')"},
  };
  // The SET(x,1) rows can change x for the rows after them, but it stays a number, and later rows
  // depend only on that.
  for (const auto& c : cases) EXPECT_THROW_MSG(Eval(c.text), Exception, c.message);
}

// These arguments pass the type checks, being numbers or strings as required, and fail only when
// their value is converted. The conversion's own message comes through, without the function name
// or expression that the type checks add.
TEST_F(BuiltInFunctionsTest, PlatformConversionErrorsPassThrough) {
  EXPECT_THROW_MSG(Eval("ROUND(x,2.5)"), EConvertError, "'2.5' is not a valid integer value");
  EXPECT_THROW_MSG(Eval("MID('abc',1.5)"), EConvertError, "'1.5' is not a valid integer value");
  EXPECT_THROW_MSG(Eval("INTPOWER(2,1.5)"), EConvertError, "'1.5' is not a valid integer value");
  // Eight characters pass the length check and are split as 2013, x1 and 31, so the month part is
  // the one that fails.
  EXPECT_THROW_MSG(Eval("STOD('2013x131')"), EConvertError, "'x1' is not a valid integer value");
  // All parts are digits here, but month 13 does not exist, so encoding the date fails rather than
  // reading the numbers.
  EXPECT_THROW_MSG(Eval("STOD('20131331')"), EConvertError, "Invalid argument to date encode");
  EXPECT_THROW_MSG(Eval("STRTODATE('nope')"), EConvertError, "'nope' is not a valid date");
  EXPECT_THROW_MSG(Eval("..5+1"), EConvertError, "'..5' is not a valid floating point value");
}

// An invalid result raises instead of coming back as NaN or infinity. The square root of -8 has no
// real value, a negative power of 0 divides by zero, and 10 to the power 5000 is far beyond the
// range of a double.
TEST_F(BuiltInFunctionsTest, FloatingPointFaultsAreRaisedNotStored) {
  EXPECT_THROW_MSG(Eval("POWER(-8,0.5)"), EInvalidOp, "Invalid floating point operation");
  EXPECT_THROW_MSG(Eval("INTPOWER(0,-1)"), EZeroDivide, "Floating point division by zero");
  EXPECT_THROW_MSG(Eval("POWER(0,-2)"), EZeroDivide, "Floating point division by zero");
  EXPECT_THROW_MSG(Eval("POWER(10,5000)"), EOverflow, "Floating point overflow");
}

// The target takes on the type of the value each time, so s goes from String to Number, Boolean,
// DateTime and back to String. SET and := behave alike and produce no result, which is why each
// step reads the variable afterwards.
TEST_F(BuiltInFunctionsTest, AssignmentCopiesValueAndType) {
  EXPECT_EQ(Eval("SET(x,'five')"), "(nothing)");
  EXPECT_EQ(Var(u"x"), "five (String)");
  EXPECT_EQ(Eval("SET(x,5)"), "(nothing)");
  EXPECT_EQ(Var(u"x"), "5 (Number)");
  EXPECT_EQ(Eval("s:=Orders.Qty*2"), "(nothing)");
  EXPECT_EQ(Var(u"s"), "2 (Number)");
  EXPECT_EQ(Eval("s:=b"), "(nothing)");
  EXPECT_EQ(Var(u"s"), "True (Boolean)");
  EXPECT_EQ(Eval("s:=d"), "(nothing)");
  EXPECT_EQ(Var(u"s"), "1/31/2013 (DateTime)");
  EXPECT_EQ(Eval("s:=Orders.Name"), "(nothing)");
  // The variable now holds the text of the current record, "a".
  EXPECT_EQ(Var(u"s"), "a (String)");
}

TEST_F(BuiltInFunctionsTest, AssignmentRefusesWrongLeftSides) {
  struct Case {
    const char* text;
    const char* message;
  } illegal[] = {
      {"SET(Orders:Amount,5)",
       "Illegal function use: SET(Orders:Amount,5) - variable expected as a first argument of "
       "function \"SET\""},
      {"SET(5,x)",
       "Illegal function use: SET(5,x) - variable identifier expected as a first argument of "
       "function \"SET\""},
      {"SET(UPPER(s),x)",
       "Illegal function use: SET(UPPER(s),x) - variable identifier expected as a first "
       "argument of function \"SET\""},
      {"SET(SET(x,1),x)",
       "Illegal function use: SET(SET(x,1),x) - variable expected as a first argument of "
       "function \"SET\""},
      {"Orders.Amount:=1",
       "Illegal expression: Orders.Amount:=1 - variable expected as a left argument of "
       "operation \":=\""},
      {"5:=x",
       "Illegal expression: 5:=x - variable identifier expected as a left argument of "
       "operation \":=\""},
  };
  // The wording depends on what stands on the left: a field or a nested SET gives "variable
  // expected", a constant or a function result gives "variable identifier expected".
  for (const auto& c : illegal) EXPECT_THROW_MSG(Eval(c.text), EIllegalFunctionUse, c.message);
  // A right side without a value and one without a type, like u, get different messages from SET,
  // but the same message from the := operator.
  EXPECT_THROW_MSG(Eval("SET(x,SET(x,1))"), Exception,
                   "Second operand type unknown. Function \"SET\", expression SET(x,SET(x,1))");
  EXPECT_THROW_MSG(Eval("SET(x,u)"), Exception,
                   "Operand type unknown. Function \"SET\", expression SET(x,u)");
  EXPECT_THROW_MSG(Eval("x:=u"), Exception,
                   "Right argument type unknown. Operation \":=\", expression x:=u");
  EXPECT_THROW_MSG(Eval("x:=SET(x,1)"), Exception,
                   "Right argument type unknown. Operation \":=\", expression x:=SET(x,1)");
  // Assignment never creates its target; a missing variable has to be declared first, for example
  // with VAR.
  EXPECT_THROW_MSG(Eval("nosuch:=1"), EIOError, "Set variable: report variable not found: nosuch");
  EXPECT_THROW_MSG(Eval("SET(nosuch,1)"), EIOError,
                   "Set variable: report variable not found: nosuch");
  // x began as 5. The inner SET(x,1) ran and wrote 1 before the outer assignment was refused, and
  // that 1 is what remains.
  EXPECT_EQ(Var(u"x"), "1 (Number)");  // only the checks that passed wrote
}

// IF accepts a string and takes it as true only when it spells "true" in any case, whereas IIF
// insists on a boolean. IIF computes only the chosen branch and returns it with its own type: with
// x = 5, 10/(x-5) and x/0 are passed over without an error. A chosen branch without a type gives
// an empty value of type Unknown.
TEST_F(BuiltInFunctionsTest, ConditionsAndIif) {
  const EvalCase cases[] = {
      {"IF(b)", "True (Boolean)"},
      {"IF('abc')", "False (Boolean)"},
      {"IF('tRuE')", "True (Boolean)"},
      {"IF(Orders.Paid)", "True (Boolean)"},
      {"ELSIF(x>4)", "True (Boolean)"},
      {"WHILE(!EOF(Orders))", "True (Boolean)"},
      {"IIF(x>0,'pos','neg')", "pos (String)"},
      {"IIF(x<0,'pos','neg')", "neg (String)"},
      {"IIF(x>0,x,'neg')", "5 (Number)"},
      {"IIF(x>0,Orders.Day,1)", "1/31/2013 (DateTime)"},
      {"IIF(x>0,u,1)", " (Unknown)"},
      {"IIF(x>0,SET(x,x),1)", " (Unknown)"},
      {"IIF(x=0,0,10/x)", "2 (Number)"},
      {"IIF(x=5,0,10/(x-5))", "0 (Number)"},  // the division is never evaluated
      {"IIF(x=5,1,IIF(x/0>1,2,3))+1", "2 (Number)"},
  };
  for (const EvalCase& c : cases) EXPECT_EQ(Eval(c.text), c.result) << c.text;
  EXPECT_THROW_MSG(Eval("IIF(1,2,3)"), Exception,
                   "First operand of boolean type expected in function \"IIF\", expression "
                   "IIF(1,2,3)");
  EXPECT_THROW_MSG(Eval("IIF(SET(x,1),2,3)"), Exception,
                   "First operand type unknown. Function \"IIF\", expression IIF(SET(x,1),2,3)");
  // The last record has Paid set to true, so the False below can only come from standing past the
  // end, where Next leaves the cursor.
  orders.Last();
  orders.Next();
  EXPECT_EQ(Eval("IF(Orders.Paid)"), "False (Boolean)");  // a field at the end reads false
}

TEST_F(BuiltInFunctionsTest, IifPreparesTheBranchItPassesOver) {
  // Starts at 7 so that a reset to 0 can be told from a variable nobody touched.
  report.CreateVar(u"t", 7.0);
  EXPECT_EQ(Eval("IIF(b,1,VAR(fresh)+SUM(x,t))"), "1 (Number)");
  // GetVarNumber returns 0 for a name that is not there, so a positive number shows that VAR in
  // the passed-over branch created the variable.
  EXPECT_GT(report.GetVarNumber(u"fresh"), 0);
  // Had the sum been computed as well, t would hold 5, the value of x.
  EXPECT_EQ(Var(u"t"), "0 (Number)");  // reset as on a first pass, nothing added
}

// The calls form one walk through the records, and each expectation depends on the moves before
// it: Qty goes 1, 2, 3, 2, 1. Aliases are matched without regard to case.
TEST_F(BuiltInFunctionsTest, DataSetFunctionsTakeABareAlias) {
  EXPECT_EQ(Eval("EOF(Orders)"), "False (Boolean)");
  EXPECT_EQ(Eval("BOF(orders)"), "True (Boolean)");
  EXPECT_EQ(Eval("NEXT(Orders)"), "(nothing)");
  EXPECT_EQ(Eval("Orders.Qty"), "2");
  EXPECT_EQ(Eval("LAST(a)"), "(nothing)");  // the first dataset by letter
  // Reads a field by its index, counted from 0, so 1 is Qty; the cursor is on the last record,
  // whose Qty is 3.
  EXPECT_EQ(Eval("Orders:(1)"), "3");
  EXPECT_EQ(Eval("PRIOR(Orders)"), "(nothing)");
  EXPECT_EQ(Eval("Orders.Qty"), "2");
  EXPECT_EQ(Eval("FIRST(Orders)"), "(nothing)");
  EXPECT_EQ(Eval("Orders.Qty"), "1");
  // Moving back from the first record raises nothing and leaves the cursor at the beginning.
  EXPECT_EQ(Eval("PRIOR(Orders)"), "(nothing)");
  EXPECT_EQ(Eval("BOF(Orders)"), "True (Boolean)");
  EXPECT_EQ(report.GetVarNumber(u"Orders"), 0);  // no variable was needed or made
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"EOF('Orders')",
       "Illegal function use: EOF('Orders') - dataset identifier expected as a first argument "
       "of function \"EOF\""},
      {"NEXT(UPPER(s))",
       "Illegal function use: NEXT(UPPER(s)) - dataset identifier expected as a first argument "
       "of function \"NEXT\""},
      {"EOF(Nothing)", "Illegal function use: EOF(Nothing) - dataset alias not found: Nothing"},
      {"LAST(B)", "Illegal function use: LAST(B) - dataset alias not found: B"},
      {"BOF(Orders:Amount)",
       "Illegal function use: BOF(Orders:Amount) - dataset identifier expected as argument of "
       "function \"BOF\""},
      {"PRIOR(SET(x,1))",
       "Illegal function use: PRIOR(SET(x,1)) - dataset identifier expected as argument of "
       "function \"PRIOR\""},
      {"FIRST(Orders.Nope)",
       "Illegal function use: FIRST(Orders.Nope) - dataset field Nope not found"},
  };
  for (const auto& c : cases) EXPECT_THROW_MSG(Eval(c.text), EIllegalFunctionUse, c.message);
}

TEST_F(BuiltInFunctionsTest, AggregatesAccumulateOverAScan) {
  // The evaluator parameter is unused for fields but needed by the variable cases further down,
  // which have to make their argument anew on every call.
  auto amount = [&](TQvExprEvaluator&) -> TQvUDFArg { return Field(0); };
  auto name = [&](TQvExprEvaluator&) -> TQvUDFArg { return Field(2); };
  // 10 + 20.5 + 0 is 30.5, and the extra call at the end of data must not add the last amount
  // again.
  Scan(fnSUM, amount, u"Total");
  EXPECT_EQ(Var(u"Total"), "30.5 (Number)");
  Scan(fnSUM, amount, u"Total");
  EXPECT_EQ(Var(u"Total"), "30.5 (Number)");  // reset on the scan's first record
  Scan(fnSUM, amount, u"Kept", u"noreset");
  // The word is recognised in any case and with spaces around it. The second scan then continues
  // from 30.5 and ends at 61.
  Scan(fnSUM, amount, u"Kept", u" NORESET ");
  EXPECT_EQ(Var(u"Kept"), "61 (Number)");
  // CTN counts values other than zero: 10 and 20.5 count, 0 does not.
  Scan(fnCTN, amount, u"NonZero");
  EXPECT_EQ(Var(u"NonZero"), "2 (Number)");
  // CTS counts strings that are not blank, so the name holding a single space is left out.
  Scan(fnCTS, name, u"NonBlank");
  EXPECT_EQ(Var(u"NonBlank"), "2 (Number)");
  // A variable has no end of data: the call after the last record adds too.
  Scan(
      fnSUM, [](TQvExprEvaluator& ev) -> TQvUDFArg { return ev.NewNamedVariable(u"x"); }, u"Fives");
  // Four calls, three for the records and one at the end, each add the 5 in x.
  EXPECT_EQ(Var(u"Fives"), "20 (Number)");
  Scan(
      fnCTS, [](TQvExprEvaluator& ev) -> TQvUDFArg { return ev.NewNamedVariable(u"s"); }, u"Texts");
  EXPECT_EQ(Var(u"Texts"), "4 (Number)");
}

// A missing variable is created as an empty String, while an existing one keeps its value and
// type, as x does here.
TEST_F(BuiltInFunctionsTest, VarCreatesMissingVariablesOnly) {
  EXPECT_EQ(Eval("VAR(total, x)"), "(nothing)");
  EXPECT_EQ(Var(u"total"), " (String)");
  EXPECT_EQ(Var(u"x"), "5 (Number)");
  EXPECT_THROW_MSG(Eval("VAR(total,1)"), EIllegalFunctionUse,
                   "Illegal function use: VAR(total,1) - VAR function may be used only with "
                   "variable identifiers");
}

// The execution pass's entry: argument objects in call order, a fresh
// local result variable.
TEST_F(BuiltInFunctionsTest, DirectCallsTakeArgumentObjects) {
  TQvExprEvaluator ev(report);
  // One list serves several calls, each of which gets a pointer and a count into it, so the list
  // has to stay alive and unchanged until the last of them.
  const TQvUDFArgs args{ev.NewConstant(2, u"4"), ev.NewNamedVariable(u"x"), Field(1)};
  TQvReportVariable* result = ev.NewLocalVariable();
  // The operands arrive right one first: 4 and then x, giving 5 - 4 = 1. The text passed along
  // does not take part in the calculation.
  ev.EvaluateBuiltIn(fnSYS_SUB, {args.data(), 2}, u"x-4", result);
  EXPECT_EQ(ToUtf8(result->AsString()), "1");
  // Starts at the second argument, so x times Qty of the first record is 5 * 1. The result
  // variable of the previous call is reused and overwritten.
  ev.EvaluateBuiltIn(fnSYS_MULT, {args.data() + 1, 2}, u"Orders:Qty*x", result);
  EXPECT_EQ(ToUtf8(result->AsString()), "5");
  // The argument count is checked here too, since no compiled keyword has checked it before. The
  // text given with the call is what the message quotes.
  EXPECT_THROW_MSG(ev.EvaluateBuiltIn(fnMID, {args.data(), 1}, u"MID(4)", result),
                   EIllegalFunctionUse,
                   "Illegal function use: MID(4) - number of arguments is less than minimum "
                   "required");
  ev.EvaluateBuiltIn(fnVAR, {args.data() + 1, 1}, u"VAR(x)", nullptr);  // no result object
}

TEST_F(BuiltInFunctionsTest, KeywordsThatCannotBeCompiled) {
  EXPECT_THROW_MSG(Eval("NOSUCH(1)"), EIllegalFunctionUse, "Function not found: NOSUCH(1)");
  // The message quotes the inner call that failed, not the whole keyword around it.
  EXPECT_THROW_MSG(Eval("UPPER(NOSUCH(1))"), EIllegalFunctionUse, "Function not found: NOSUCH(1)");
  EXPECT_THROW_MSG(Eval("MID(s,,1)"), EIllegalFunctionUse,
                   "Cannot use empty string as argument for another expression");
  EXPECT_THROW_MSG(Eval("UPPER(*)"), EIllegalFunctionUse,
                   "Cannot use * as argument for another expression");
  EXPECT_THROW_MSG(Eval("Orders.Nope"), EIllegalFunctionUse,
                   "Illegal function use: Orders.Nope - dataset field Nope not found");
  // An unknown dataset is reported through its field: the message names Name, not Nope, as what
  // was not found.
  EXPECT_THROW_MSG(Eval("UPPER(Nope.Name)"), EIllegalFunctionUse,
                   "Illegal function use: UPPER(Nope.Name) - dataset field Name not found");
  EXPECT_THROW_MSG(Eval("x +"), Exception, "Not an expression: x +");
}

}  // namespace
}  // namespace rtfreport
