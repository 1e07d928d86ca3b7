// Expression blocks as the execution pass runs them: short-circuited IIF,
// accumulators with their first-pass reset, VAR, printing by result kind,
// and the errors that name the expression.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

const std::string& kHead = test::kTemplateHead;
using test::PipeTemplate;

class ExpressionBlock : public ::testing::Test {
 protected:
  ExpressionBlock() {
    report.SetFormatSettings(LocaleFormatSettings("en_US"));
    orders.SetName(u"Orders");
    orders.AddField(u"Amount", TFieldType::ftFloat);
    for (double a : {2.5, 4.0, 1.5}) {
      orders.Append();
      orders.SetFloat(0, a);
    }
    groups.SetName(u"Groups");
    groups.AddField(u"G", TFieldType::ftString);
    for (const char16_t* g : {u"x", u"y"}) {
      groups.Append();
      groups.SetString(0, g);
    }
  }

  std::string Body(const std::string& body) {
    report.SetTemplateBuffer(PipeTemplate(body));
    orders.First();
    groups.First();
    TMemoryStream out;
    TDataSet* dataSets[] = {&orders, &groups};
    report.ExecuteStream(dataSets, out);
    std::string s = out.Bytes().substr(kHead.size());
    s.pop_back();
    for (size_t at; (at = s.find("\\lang0 ")) != std::string::npos;) s.erase(at, 7);
    return s;
  }

  VUdORO report;
  TMemoryDataSet orders;
  TMemoryDataSet groups;
};

TEST_F(ExpressionBlock, CallsAndOperatorsPrintTheirResult) {
  report.CreateVar(u"x", 4.0);
  EXPECT_EQ(Body("[|x * 2 + 1|][|UPPER('ab') + 'c'|][|FFIX(x / 8, 3)|]"), "[9][ABc][0.500]");
}

TEST_F(ExpressionBlock, IifEvaluatesOnlyTheChosenBranch) {
  report.CreateVar(u"x", 0.0);
  report.CreateVar(u"b", 6.0);
  EXPECT_EQ(Body("|IIF(x = 0, 0, b / x)|"), "0");
  report.VarByName(u"x").SetAsFloat(2);
  // The true branch would divide by zero if it were evaluated.
  EXPECT_EQ(Body("|IIF(x = 0, b / 0, b / x)|"), "3");
  // Nested IIFs in both branches.
  EXPECT_EQ(Body("|IIF(x > 1, IIF(b > 5, 'big', 'mid'), IIF(b / 0 > 1, 'a', 'b'))|"), "big");
}

TEST_F(ExpressionBlock, ScanOptionSumResetsPerStartUnlessNoReset) {
  // Summed over the orders of each group; the inner scan restarts per group.
  EXPECT_EQ(Body("|SCAN(Groups)||SCAN(Orders), SUM(Orders.Amount, total)||ENDSCAN|"
                 "[|total|]|ENDSCAN|"),
            "[8][8]");
  report.ClearVars();
  EXPECT_EQ(Body("|SCAN(Groups)||SCAN(Orders), SUM(Orders.Amount, total, noreset)||ENDSCAN|"
                 "[|total|]|ENDSCAN|"),
            "[8][16]");
  // Beside SCANENTRY the option runs once per start, on the first record.
  EXPECT_EQ(Body("|SCAN(Orders), CTN(Orders.Amount, n)||SCANENTRY|.|ENDSCAN|[|n|]"), "...[1]");
}

TEST_F(ExpressionBlock, ScanLeftOutUnderNoEofStillResetsItsAccumulators) {
  report.CreateVar(u"total", 99.0);
  report.CreateVar(u"never", false);
  EXPECT_EQ(
      Body("|SCAN(),while(never),noeof, SUM(Orders.Amount, total), VAR(made)|x|ENDSCAN|[|total|]"),
      "[0]");
  EXPECT_NE(report.GetVarNumber(u"made"), 0);  // variables made by a run stay
}

TEST_F(ExpressionBlock, VarCreatesMissingVariablesAndKeepsOthers) {
  report.CreateVar(u"count", 5.0);
  EXPECT_EQ(Body("|VAR(total, count)|[|count|][|total|]"), "[5][]");
}

TEST_F(ExpressionBlock, PrintingByResultKind) {
  TQvUDFList list;
  TQvUDF& bytes = list.Functions().Add();
  bytes.SetName(u"RAW");
  bytes.SetResultType(udfrTMemoryStream);
  bytes.SetOnCalculate([](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg result) {
    (*std::get_if<TMemoryStream*>(&result))->WriteBuffer("{\\i raw}", 8);
  });
  TQvUDF& nothing = list.Functions().Add();
  nothing.SetName(u"NOTHING");
  nothing.SetResultType(udfrNil);
  report.SetUDFList(&list);
  EXPECT_EQ(Body("<|RAW()|><|{\\b}NOTHING()|>"), "<{\\i raw}><{\\b}>");
  report.SetUDFList(nullptr);
}

TEST_F(ExpressionBlock, ErrorsNameTheExpression) {
  // A missing field fails only when its block runs.
  EXPECT_EQ(Body("|IF(FALSE)||Orders.Nope + 1||ENDIF|ok"), "ok");
  EXPECT_THROW_MSG(Body("|Orders.Nope + 1|"), EIllegalFunctionUse,
                   "Illegal function use: Orders.Nope+1 - dataset field Nope not found");
  EXPECT_THROW_MSG(Body("|SUM(ghost, t)|"), EIllegalFunctionUse,
                   "Illegal function use: SUM(ghost,t) - report variable ghost not found");
  EXPECT_FALSE(report.ExecuteSuccessful());
  EXPECT_EQ(report.LastErrPosition(), 13);
}

}  // namespace
}  // namespace rtfreport
