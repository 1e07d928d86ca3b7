// The execution pass, judged by the report it writes: values, scans with
// their options and events, branches, and the braces that keep groups
// balanced when blocks repeat or are left out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

const std::string& kHead = test::kTemplateHead;

// Customers: Name, Amount; one record per name.
std::unique_ptr<TMemoryDataSet> Customers(
    const std::vector<std::pair<std::u16string, double>>& rows,
    std::u16string name = u"Customers") {
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->SetName(std::move(name));
  ds->AddField(u"Name", TFieldType::ftString);
  ds->AddField(u"Amount", TFieldType::ftFloat);
  for (const auto& [n, a] : rows) {
    ds->Append();
    ds->SetString(0, n);
    ds->SetFloat(1, a);
  }
  ds->First();
  return ds;
}

// The report body for `body` (the template between "{\rtf1\ansi " and the
// last "}"), with the language prefix of printed values left out.
std::string Body(VUdORO& report, const std::string& body, std::vector<TDataSet*> dataSets = {}) {
  report.SetTemplateBuffer(kHead + body + "}");
  TMemoryStream out;
  report.ExecuteStream(dataSets, out);
  std::string s = out.Bytes();
  EXPECT_EQ(s.substr(0, kHead.size()), kHead);
  s = s.substr(kHead.size(), s.size() - kHead.size() - 1);
  for (size_t at; (at = s.find("\\lang0 ")) != std::string::npos;) s.erase(at, 7);
  return s;
}

TEST(ExecuteValues, VariablesConstantsAndFields) {
  VUdORO report;
  report.CreateVar(u"who", u"World");
  auto ds = Customers({{u"Alice", 10}});
  EXPECT_EQ(Body(report, "Hi \\\\who\\\\!", {ds.get()}), "Hi World!");
  EXPECT_EQ(Body(report, "[\\\\'text'\\\\|\\\\12.50\\\\|\\\\FFIX(3, 2)\\\\]"), "[text|12.50|3.00]");
  EXPECT_EQ(Body(report, "[\\\\Customers.Name\\\\]", {ds.get()}), "[Alice]");
  EXPECT_EQ(Body(report, "[\\\\A:Name\\\\]", {ds.get()}), "[Alice]");
  // Missing names stay as typed, or vanish under qoClearMissedFields.
  EXPECT_EQ(Body(report, "[\\\\nobody\\\\][\\\\Customers.Nope\\\\]", {ds.get()}),
            "[\\\\nobody\\\\][\\\\Customers.Nope\\\\]");
  VUdOROOptions opts = report.Options();
  opts.Include(qoClearMissedFields);
  report.SetOptions(opts);
  EXPECT_EQ(Body(report, "[\\\\nobody\\\\][\\\\Customers.Nope\\\\][\\\\NOFUNC(1)\\\\]", {ds.get()}),
            "[][][]");
}

TEST(ExecuteScans, RepeatsTheBodyPerRecord) {
  VUdORO report;
  auto ds = Customers({{u"A", 1}, {u"B", 2}, {u"C", 3}});
  EXPECT_EQ(
      Body(report, "<\\\\SCAN(Customers)\\\\\\\\Customers.Name\\\\,\\\\ENDSCAN\\\\>", {ds.get()}),
      "<A,B,C,>");
  EXPECT_EQ(
      Body(report, "\\\\SCAN(Customers),page\\\\\\\\Customers.Name\\\\\\\\ENDSCAN\\\\", {ds.get()}),
      "A\\page B\\page C");
}

// A field is resolved once per run: a later run of the same report with
// other datasets must resolve it anew, whether it exists there or not.
TEST(ExecuteScans, FieldsAreResolvedAnewByEveryRun) {
  VUdORO report;
  auto first = Customers({{u"Alice", 1}, {u"Bob", 2}});
  auto second = std::make_unique<TMemoryDataSet>();
  second->SetName(u"Customers");
  second->AddField(u"Other", TFieldType::ftString);
  second->AddField(u"Name", TFieldType::ftString);
  second->Append();
  second->SetString(1, u"Carol");
  second->First();
  auto third = std::make_unique<TMemoryDataSet>();
  third->SetName(u"Customers");
  third->AddField(u"Other", TFieldType::ftString);
  third->Append();
  third->First();
  const std::string body = "<\\\\SCAN(Customers)\\\\\\\\Customers.Name\\\\,\\\\ENDSCAN\\\\>";
  EXPECT_EQ(Body(report, body, {first.get()}), "<Alice,Bob,>");
  EXPECT_EQ(Body(report, body, {second.get()}), "<Carol,>");
  EXPECT_EQ(Body(report, body, {third.get()}), "<\\\\Customers.Name\\\\,>");
}

TEST(ExecuteScans, EntryAndFooterParts) {
  VUdORO report;
  auto ds = Customers({{u"A", 1}, {u"B", 2}});
  EXPECT_EQ(Body(report,
                 "\\\\SCAN(Customers)\\\\head \\\\SCANENTRY\\\\[\\\\Customers.Name\\\\]"
                 "\\\\SCANFOOTER\\\\ foot\\\\ENDSCAN\\\\.",
                 {ds.get()}),
            "head [A][B] foot.");
}

TEST(ExecuteScans, EmptyDataSetWithAndWithoutNoEof) {
  VUdORO report;
  int before = 0, records = 0, eofs = 0;
  report.SetOnScanBefore([&](TQvScanInfo&) { ++before; });
  report.SetOnScanRecord([&](TQvScanInfo&) { ++records; });
  report.SetOnScanEof([&](TQvScanInfo& info) {
    ++eofs;
    EXPECT_EQ(info.Number(), 1);
  });
  auto ds = Customers({});
  EXPECT_EQ(
      Body(report, "<\\\\SCAN(Customers)\\\\[\\\\Customers.Name\\\\]\\\\ENDSCAN\\\\>", {ds.get()}),
      "<[ ]>");
  EXPECT_EQ(records, 1);
  before = records = eofs = 0;
  EXPECT_EQ(Body(report, "<\\\\SCAN(Customers),NoEof\\\\[\\\\Customers.Name\\\\]\\\\ENDSCAN\\\\>",
                 {ds.get()}),
            "<>");
  EXPECT_EQ(before, 1);
  EXPECT_EQ(records, 0);
  EXPECT_EQ(eofs, 1);
}

// After its scan a dataset stands on its last record: a field prints that
// record whether printed as it is or read by an expression. In a dataset
// without records both print blank.
TEST(ExecuteScans, AfterTheScanAFieldPrintsTheLastRecordPrintedOrInAnExpression) {
  VUdORO report;
  auto ds = Customers({{u"Alice", 10}, {u"Bob", 20}});
  auto none = Customers({});
  const std::string body =
      "\\\\SCAN(Customers)\\\\\\\\Customers.Name\\\\;\\\\ENDSCAN\\\\ "
      "[\\\\Customers.Name\\\\|\\\\UPPER(Customers.Name)\\\\|"
      "\\\\Customers.Amount * 2\\\\|\\\\TRIM(Customers.Name)\\\\]";
  EXPECT_EQ(Body(report, body, {ds.get()}), "Alice;Bob; [Bob|BOB|40|Bob]");
  EXPECT_EQ(Body(report, body, {none.get()}), " ; [ ||0|]");
}

// A picture whose path is empty prints nothing; one that does not load
// is named.
TEST(ExecuteValues, AnEmptyPicturePathPrintsNothing) {
  struct Case {
    const char16_t* path;
    const char* printed;
  } cases[] = {
      {u"", "[]"},
      {u"  ", "[]"},
      {u"/nonexistent/x.png", "[#Can't load file /nonexistent/x.png]"},
  };
  for (const Case& c : cases) {
    VUdORO report;
    report.CreateVar(u"p", c.path);
    EXPECT_EQ(Body(report, "[\\\\FIMG(p)\\\\]"), c.printed) << ToUtf8(c.path);
  }
}

TEST(ExecuteScans, EventsAndSelectedRows) {
  VUdORO report;
  auto ds = Customers({{u"A", 1}, {u"B", 2}, {u"C", 3}});
  TBookmarkList rows;
  rows.Add(2);
  rows.Add(0);
  int records = 0, eofs = 0;
  report.SetOnScanBefore([&](TQvScanInfo& info) {
    info.SetSelectedRows(&rows);
    info.SetUseSelectedRows(true);
  });
  report.SetOnScanRecord([&](TQvScanInfo&) { ++records; });
  report.SetOnScanEof([&](TQvScanInfo&) { ++eofs; });
  EXPECT_EQ(
      Body(report, "\\\\SCAN(Customers)\\\\\\\\Customers.Name\\\\\\\\ENDSCAN\\\\", {ds.get()}),
      "CA");
  EXPECT_EQ(records, 2);
  EXPECT_EQ(eofs, 1);
}

// The handler's list may go as soon as the handler returns: the scan works
// on a copy (a dangling list would be read after it is freed).
TEST(ExecuteScans, SelectedRowsAreKeptAfterTheHandlerReturns) {
  VUdORO report;
  auto ds = Customers({{u"A", 1}, {u"B", 2}, {u"C", 3}});
  report.SetOnScanBefore([](TQvScanInfo& info) {
    auto rows = std::make_unique<TBookmarkList>();
    rows->Add(1);
    rows->Add(2);
    info.SetSelectedRows(rows.get());
    info.SetUseSelectedRows(true);
    rows->Add(0);  // too late: the scan took the rows as they were
  });
  EXPECT_EQ(
      Body(report, "\\\\SCAN(Customers)\\\\\\\\Customers.Name\\\\\\\\ENDSCAN\\\\", {ds.get()}),
      "BC");
}

TEST(ExecuteScans, NestedScanRestartsPerOuterRecord) {
  VUdORO report;
  auto outer = Customers({{u"X", 1}, {u"Y", 2}}, u"Outer");
  auto inner = Customers({{u"a", 1}, {u"b", 2}}, u"Inner");
  EXPECT_EQ(Body(report,
                 "\\\\SCAN(Outer)\\\\\\\\Outer.Name\\\\(\\\\SCAN(Inner)\\\\"
                 "\\\\Inner.Name\\\\\\\\ENDSCAN\\\\)\\\\ENDSCAN\\\\",
                 {outer.get(), inner.get()}),
            "X(ab)Y(ab)");
}

TEST(ExecuteScans, WhileScanRunsWhileTheConditionHolds) {
  VUdORO report;
  report.CreateVar(u"n", 0.0);
  // The body counts up; the condition is tested after each record.
  EXPECT_EQ(Body(report,
                 "\\\\SCAN(),while(n < 3), SET(n, n + 1)\\\\[\\\\n\\\\]"
                 "\\\\ENDSCAN\\\\"),
            "[1][2][3]");
}

TEST(ExecuteScans, WhileScanOverADataSetStartsAtItsCurrentRecord) {
  VUdORO report;
  auto ds = Customers({{u"A", 1}, {u"B", 2}, {u"C", 3}});
  ds->Next();
  EXPECT_EQ(Body(report, "\\\\SCAN(A), while(TRUE)\\\\\\\\A.Name\\\\\\\\ENDSCAN\\\\", {ds.get()}),
            "BC");
}

TEST(ExecuteValues, ABackslashBeforeALineBreakIsNoDelimiter) {
  // "\<line feed>" is RTF's paragraph mark; two of them in a row are not a
  // keyword, and the document comes out as it went in.
  VUdORO report;
  const std::string body = "one\\\n\\pard two\\\r\n\\par three";
  EXPECT_EQ(Body(report, body), body);
}

TEST(ExecuteScans, BracesStayBalancedAcrossRepetitions) {
  VUdORO report;
  auto ds = Customers({{u"A", 1}, {u"B", 2}, {u"C", 3}});
  // The body opens a group that only closes after ENDSCAN: each repetition
  // first closes the group the previous one left open.
  EXPECT_EQ(Body(report, "\\\\SCAN(A)\\\\{\\b \\\\A.Name\\\\\\\\ENDSCAN\\\\}", {ds.get()}),
            "{\\b A}{\\b B}{\\b C}");
  // A scan left out writes what its body would have opened or closed.
  auto empty = Customers({});
  EXPECT_EQ(Body(report, "{\\\\SCAN(A),noeof\\\\x}{\\\\A.Name\\\\\\\\ENDSCAN\\\\}", {empty.get()}),
            "{}{}");
}

TEST(ExecuteBranches, IfElsIfElse) {
  VUdORO report;
  const std::string tpl =
      "\\\\IF(n = 1)\\\\one\\\\ELSIF(n = 2)\\\\two\\\\ELSE\\\\many"
      "\\\\ENDIF\\\\.";
  for (auto [n, expected] :
       std::vector<std::pair<double, std::string>>{{1, "one."}, {2, "two."}, {5, "many."}}) {
    report.CreateVar(u"n", n);
    EXPECT_EQ(Body(report, tpl), expected) << n;
    report.ClearVars();
  }
}

TEST(ExecuteBranches, NestedIfInsideALeftOutPartIsPassedOver) {
  VUdORO report;
  report.CreateVar(u"a", false);
  report.CreateVar(u"b", true);
  EXPECT_EQ(Body(report,
                 "<\\\\IF(a)\\\\A\\\\IF(b)\\\\B\\\\ENDIF\\\\\\\\ELSE\\\\"
                 "\\\\IF(b)\\\\b\\\\ENDIF\\\\\\\\ENDIF\\\\>"),
            "<b>");
}

// A keyword that prints nothing stood where the control word before it
// ended: the text after it must not run on into the word's name.
TEST(ExecuteBranches, ControlWordsBeforeKeywordsThatPrintNothingKeepTheirEnd) {
  VUdORO report;
  report.CreateVar(u"t", true);
  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      {"\\pard\\\\IF(t)\\\\Shipped\\\\ENDIF\\\\", "\\pard Shipped"},
      {"\\b\\\\IF(t)\\\\\\\\ENDIF\\\\bold", "\\b bold"},
      {"\\fs24\\\\IF(t)\\\\2 kg\\\\ENDIF\\\\", "\\fs24 2 kg"},
      {"\\li-5\\\\IF(t)\\\\-x\\\\ENDIF\\\\", "\\li-5 -x"},
      // A space after the keyword ends the word, as it did before.
      {"\\li-5\\\\IF(t)\\\\ x\\\\ENDIF\\\\", "\\li-5 x"},
      // Nothing to end: a delimiter is there, or what follows ends the word.
      {"\\pard \\\\IF(t)\\\\Shipped\\\\ENDIF\\\\", "\\pard Shipped"},
      {"\\pard\\\\IF(t)\\\\{x}\\\\ENDIF\\\\", "\\pard{x}"},
      // An escaped backslash and letters are text, not a control word.
      {"\\\\\\\\ab\\\\IF(t)\\\\c\\\\ENDIF\\\\", "\\\\\\\\abc"},
      {"\\'e9\\\\IF(t)\\\\t\\\\ENDIF\\\\", "\\'e9t"},
  };
  for (const auto& c : cases) EXPECT_EQ(Body(report, c.body), c.expected) << c.body;
}

}  // namespace
}  // namespace rtfreport
