// rtfreport --eval: one keyword evaluated and printed with its type, or its
// error printed the way the tool prints errors.
#include "cli/eval_command.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/test_support.h"
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

// Reads the whole stream from its start, however much was written, and leaves it open for the
// caller to close. The rewind also matters because a stream opened for update must be repositioned
// between writing and reading. Appending by the returned count keeps zero bytes, which a C string
// copy would cut off.
std::string Contents(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

class EvalCommandTest : public ::testing::Test {
 protected:
  // The report and the dataset get the same en_US settings, so results such as 1/31/2013 do not
  // depend on the machine's locale. Append comes before SetString because the value goes into the
  // current record.
  EvalCommandTest() {
    const TFormatSettings fs = LocaleFormatSettings("en_US");
    report.SetFormatSettings(fs);
    report.CreateVar(u"x", 5.0);
    customers.SetName(u"Customers");
    customers.SetFormatSettings(fs);
    customers.AddField(u"Company", TFieldType::ftString);
    customers.Append();
    customers.SetString(0, u"Alfreds");
  }

  // Exit code, standard output and standard error of one --eval.
  struct Outcome {
    int rc;
    std::string out, err;
  };
  Outcome Run(const std::string& expr) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Braced initializers are evaluated left to right, so RunEval has finished writing before
    // either Contents call reads. Building the outcome with a function call in parentheses would
    // lose that order.
    Outcome o{RunEval(report, dataSets, expr, out, err), Contents(out), Contents(err)};
    std::fclose(out);
    std::fclose(err);
    return o;
  }

  VUdORO report;
  TMemoryDataSet customers;
  TDataSet* dataSets[1] = {&customers};
};

TEST_F(EvalCommandTest, PrintsTheValueWithItsType) {
  struct Case {
    const char* expr;
    const char* out;
  } cases[] = {
      {"10-4", "6 (Number)\n"},
      {"x", "5 (Number)\n"},
      {"'a'+\"b\"", "ab (String)\n"},
      {"{2013-01-31}", "1/31/2013 (DateTime)\n"},
      {"true", "TRUE (Boolean)\n"},
      {"x>1", "True (Boolean)\n"},
      {"Customers.Company", "Alfreds (String)\n"},
      {"UPPER(a:Company)", "ALFREDS (String)\n"},
      {"UPPER('\xC3\xA9t\xC3\xA9')", "\xC3\x89T\xC3\x89 (String)\n"},
      {"SET(x,6)", "(nothing)\n"},
      // Spaces outside quotes do not count, as in a template.
      {" 10 - 4 * 2 ", "2 (Number)\n"},
      {"'a b' + 'c'", "a bc (String)\n"},
  };
  // The fixture is built once for the test, so these rows share one report. The rows that expect x
  // to be 5 therefore stand before SET(x,6); a new row that reads x belongs above it too.
  for (const auto& c : cases) {
    const Outcome o = Run(c.expr);
    EXPECT_EQ(o.rc, 0) << c.expr;
    EXPECT_EQ(o.out, c.out) << c.expr;
    EXPECT_EQ(o.err, "") << c.expr;
  }
}

TEST_F(EvalCommandTest, PrintsErrorsWithTheirClass) {
  struct Case {
    const char* expr;
    const char* err;
  } cases[] = {
      {"1/0", "rtfreport: Exception: Division by zero. Operation \"/\", expression 1/0\n"},
      {"EOF(Nothing)",
       "rtfreport: EIllegalFunctionUse: Illegal function use: EOF(Nothing) - dataset alias not "
       "found: Nothing\n"},
      {"a+*b",
       "rtfreport: EIllegalFunctionUse: Cannot process an expression: a+*b error after a \"*\" "
       "not expected\n"},
      {"y", "rtfreport: EIOError: Get variable: report variable not found: y\n"},
      {"FFIX(x, 10:2)",
       "rtfreport: EIllegalFunctionUse: Format function FFIX belongs to a template and is not "
       "evaluated here: FFIX(x,10:2)\n"},
      {"NOSUCH(1)", "rtfreport: EIllegalFunctionUse: Function not found: NOSUCH(1)\n"},
  };
  // A failing expression gives exit code 1, nothing on standard output and one line on standard
  // error. The expression is quoted without its blanks: FFIX(x, 10:2) comes back as FFIX(x,10:2).
  for (const auto& c : cases) {
    const Outcome o = Run(c.expr);
    EXPECT_EQ(o.rc, 1) << c.expr;
    EXPECT_EQ(o.out, "") << c.expr;
    EXPECT_EQ(o.err, c.err) << c.expr;
  }
}

TEST_F(EvalCommandTest, UserDefinedFunctionsOfTheReportTakePart) {
  TQvUDFList list;
  TQvUDF& rtf = list.Functions().Add();
  rtf.SetName(u"Bold");
  rtf.SetArgMaxCount(1);
  rtf.SetResultType(udfrTMemoryStream);
  // The declared result type decides what the result argument holds: std::get throws unless it is
  // a TMemoryStream pointer. The argument arrives already evaluated, so Customers.Company+'!'
  // reaches the handler as Alfreds! and is wrapped once.
  rtf.SetOnCalculate([](TObject*, const TQvUDFArgs& args, int32_t, TQvUDFArg result) {
    std::get<TMemoryStream*>(result)->WriteBytes("{\\b " +
                                                 ToUtf8(AsVariableArg(args[0])->AsString()) + "}");
  });
  report.SetUDFList(&list);
  const Outcome o = Run("Bold(Customers.Company+'!')");
  EXPECT_EQ(o.out, "{\\b Alfreds!} (Stream)\n");
  // The list is a local, while the report belongs to the fixture and outlives it, so the pointer
  // is taken back before the list is destroyed.
  report.SetUDFList(nullptr);
}

}  // namespace
}  // namespace rtfreport
