#include <memory>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/engine/template/section_headers.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

// The groups as (kind, text), for reading the cases below.
std::vector<std::string> Groups(const std::string& rtf) {
  std::vector<std::string> out;
  for (const TQvHeaderGroup& g : HeaderFooterGroups(rtf))
    out.push_back(std::string(g.Kind) + "=" +
                  rtf.substr(static_cast<size_t>(g.Range.From - 1),
                             static_cast<size_t>(g.Range.To - g.Range.From)));
  return out;
}

TEST(SectionHeaders, GroupsAreFoundAtTheDocumentsTopLevelOnly) {
  struct Case {
    std::string rtf;
    std::vector<std::string> groups;
  };
  const Case cases[] = {
      // Word: left and right headers, a first-page footer.
      {"{\\rtf1\\sectd{\\headerl \\pard L\\par}{\\headerr \\pard R\\par}{\\footerf F}\\pard x}",
       {"headerl={\\headerl \\pard L\\par}", "headerr={\\headerr \\pard R\\par}",
        "footerf={\\footerf F}"}},
      // Nested groups, escaped braces and a picture's binary data, braces in
      // it too, stay inside the group.
      {"{\\rtf1{\\header {\\b \\{a\\}}{\\pict\\bin3 }{x}\\\\}}y}",
       {"header={\\header {\\b \\{a\\}}{\\pict\\bin3 }{x}\\\\}"}},
      // A word that only begins like one, a group deeper down, a typed
      // backslash before the name: no header.
      {"{\\rtf1{\\headery x}{\\b{\\header x}}{\\\\header x}}", {}},
      {"{\\rtf1\\pard \\\\header\\\\ text}", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Groups(c.rtf), c.groups) << c.rtf;
}

TEST(SectionHeaders, TheGroupsInForceAreTheLastOfEachKindBeforeAPosition) {
  const std::string rtf =
      "{\\rtf1{\\header A}{\\footer B}\\pard one\\sect{\\header C}\\pard two\\sect three}";
  const std::vector<TQvHeaderGroup> groups = HeaderFooterGroups(rtf);
  auto inForce = [&](const char* before) {
    std::string out;
    for (const TQvTemplateRange& r :
         GroupsInForce(groups, static_cast<int32_t>(rtf.find(before)) + 1))
      out += rtf.substr(static_cast<size_t>(r.From - 1), static_cast<size_t>(r.To - r.From));
    return out;
  };
  EXPECT_EQ(inForce("one"), "{\\header A}{\\footer B}");
  // The second section defines its header only: the footer goes on.
  EXPECT_EQ(inForce("two"), "{\\footer B}{\\header C}");
  EXPECT_EQ(inForce("three"), "{\\footer B}{\\header C}");
  EXPECT_EQ(inForce("{\\header A"), "");
}

// Reports of orders with a header and footer, written as Word writes them.
class SectionReport : public ::testing::Test {
 protected:
  SectionReport() {
    report.SetLang(1033);
    orders.SetName(u"Orders");
    orders.AddField(u"OrderID", TFieldType::ftInteger);
    orders.AddField(u"Customer", TFieldType::ftString);
    orders.AddField(u"Freight", TFieldType::ftFloat);
    customers.SetName(u"Customers");
    customers.AddField(u"Name", TFieldType::ftString);
    const struct {
      int id;
      const char16_t* customer;
      double freight;
    } rows[] = {{10248, u"Alpine", 32.38}, {10249, u"Bayview", 11.61}, {10250, u"Cork", 65.83}};
    for (const auto& r : rows) {
      orders.Append();
      orders.SetInteger(0, r.id);
      orders.SetString(1, r.customer);
      orders.SetFloat(2, r.freight);
    }
    for (const char16_t* name : {u"Ann", u"Bob"}) {
      customers.Append();
      customers.SetString(0, name);
    }
  }
  // `body` with "|" for the keyword delimiter, after a header and footer
  // that print the order.
  std::string Run(const std::string& header, const std::string& body) {
    orders.First();
    customers.First();
    report.SetTemplateBuffer("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\sectd" + Pipes(header) +
                             "\\pard " + Pipes(body) + "\\par}");
    TMemoryStream out;
    TDataSet* dataSets[] = {&orders, &customers};
    report.ExecuteStream(dataSets, out);
    return out.Bytes();
  }
  static std::string Pipes(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '|' ? std::string("\\\\") : std::string(1, c);
    return out;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  static bool Balanced(const std::string& rtf) {
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
      if (rtf[i] == '\\') {
        ++i;
        continue;
      }
      if (rtf[i] == '{') ++depth;
      if (rtf[i] == '}' && --depth == 0 && i + 1 != rtf.size()) return false;
    }
    return depth == 0;
  }

  VUdORO report;
  TMemoryDataSet orders;
  TMemoryDataSet customers;
};

const std::string kHeader =
    "{\\header \\pard Order |Orders.OrderID| for |UPPER(Orders.Customer)|"
    "|IF(Orders.Freight > 50)| (heavy)|ENDIF|\\par}"
    "{\\footer \\pard Page \\chpgn  of order |Orders.OrderID|\\par}";

TEST_F(SectionReport, EachRecordAfterTheFirstStartsASectionWithItsOwnHeaders) {
  const std::string rtf =
      Run(kHeader, "|SCAN(Orders), section|Body |Orders.Customer|\\par |ENDSCAN|");
  EXPECT_TRUE(Balanced(rtf)) << rtf;
  // The first order uses the document's own header, written where it stands.
  EXPECT_NE(rtf.find("\\sectd{\\header \\pard Order \\lang1033 10248 for \\lang1033 ALPINE\\par}"
                     "{\\footer \\pard Page \\chpgn  of order \\lang1033 10248\\par}"),
            std::string::npos)
      << rtf;
  EXPECT_EQ(Count(rtf, "\\sect\\sbkpage "), 2u);
  EXPECT_EQ(Count(rtf, "{\\header "), 3u);
  EXPECT_EQ(Count(rtf, "{\\footer "), 3u);
  EXPECT_NE(
      rtf.find(
          "\\sect\\sbkpage {\\header \\pard Order \\lang1033 10249 for \\lang1033 BAYVIEW\\par}"
          "{\\footer \\pard Page \\chpgn  of order \\lang1033 10249\\par}"),
      std::string::npos)
      << rtf;
  EXPECT_NE(
      rtf.find("\\sect\\sbkpage {\\header \\pard Order \\lang1033 10250 for \\lang1033 CORK (heavy)"
               "\\par}{\\footer \\pard Page \\chpgn  of order \\lang1033 10250\\par}"),
      std::string::npos)
      << rtf;
  // The record's own text follows its section's headers.
  EXPECT_LT(rtf.find("10250 for"), rtf.find("Body \\lang1033 Cork"));
  EXPECT_GT(rtf.find("Body \\lang1033 Cork"), rtf.rfind("\\sect\\sbkpage "));
  EXPECT_EQ(Count(rtf, "\\page"), 0u);
}

TEST_F(SectionReport, OptionsCombine) {
  struct Case {
    std::string body;
    size_t sections;
  };
  const Case cases[] = {
      // A section starts a page: page adds none.
      {"|SCAN(Orders), page, section|x |ENDSCAN|", 2},
      {"|SCAN(Orders), SECTION, SUM(Orders.Freight, f)|x |ENDSCAN||FFIX(f)|", 2},
      // A scan that repeats once starts none.
      {"|SCAN(Orders), WHILE(Orders.OrderID < 10249), section|x |ENDSCAN|", 0},
      // Nested in another scan: every order but the report's first one.
      {"|SCAN(Customers)||Customers.Name||SCAN(Orders), section|x |ENDSCAN||ENDSCAN|", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string rtf = Run(kHeader, c.body);
    EXPECT_TRUE(Balanced(rtf)) << rtf;
    EXPECT_EQ(Count(rtf, "\\sect\\sbkpage "), c.sections) << rtf;
    EXPECT_EQ(Count(rtf, "{\\header "), c.sections + 1);
    EXPECT_EQ(Count(rtf, "\\page"), 0u);
  }
  // The totals of the scan are not run twice by the headers.
  EXPECT_NE(Run(kHeader, cases[1].body).find("109.82"), std::string::npos);
}

// A scan in the second section repeats that section's header, and the
// footer the first section left in force.
TEST_F(SectionReport, TheScanRepeatsTheGroupsOfItsOwnSection) {
  const std::string rtf =
      Run("{\\header \\pard Cover\\par}{\\footer \\pard Foot |Orders.OrderID|\\par}",
          "Cover page\\sect{\\header \\pard Order |Orders.OrderID|\\par}\\pard "
          "|SCAN(Orders), section|x |ENDSCAN|");
  EXPECT_TRUE(Balanced(rtf)) << rtf;
  EXPECT_EQ(Count(rtf, "{\\header \\pard Cover"), 1u);
  EXPECT_NE(rtf.find("\\sect\\sbkpage {\\footer \\pard Foot \\lang1033 10249\\par}"
                     "{\\header \\pard Order \\lang1033 10249\\par}"),
            std::string::npos)
      << rtf;
}

// --check: a header that prints a field of a dataset that a scan pages
// through shows one record on every page.
TEST_F(SectionReport, CheckWarnsOfHeadersOfScansThatPage) {
  auto check = [&](const std::string& body) {
    report.SetTemplateBuffer("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\sectd" + Pipes(kHeader) +
                             "\\pard " + Pipes(body) + "\\par}");
    TDataSet* dataSets[] = {&orders, &customers};
    std::vector<std::string> found;
    for (const TQvMissingName& m : report.CheckTemplate(dataSets))
      if (m.Kind == TQvMissingKind::mkPagedHeader) found.push_back(ToUtf8(m.Name));
    return found;
  };
  EXPECT_EQ(check("|SCAN(Orders), page|x|ENDSCAN|"),
            (std::vector<std::string>{"ORDERS:OrderID", "ORDERS:Customer", "ORDERS:Freight"}));
  EXPECT_TRUE(check("|SCAN(Orders), section|x|ENDSCAN|").empty());
  EXPECT_TRUE(check("|SCAN(Orders), page, section|x|ENDSCAN|").empty());
  EXPECT_TRUE(check("|SCAN(Orders)|x|ENDSCAN|").empty());
  EXPECT_TRUE(check("|SCAN(Customers), page|x|ENDSCAN|").empty());

  test::ScratchDir dir;
  test::WriteFile(dir / "orders.csv", "OrderID:integer,Customer\n1,Ann\n2,Bob\n");
  test::WriteFile(dir / "t.rtf",
                  "{\\rtf1\\ansi\\sectd{\\header \\pard Order \\\\Orders.OrderID\\\\\\par}\\pard "
                  "\\\\SCAN(Orders), page\\\\x\\\\ENDSCAN\\\\\\par}");
  const test::ToolRun r = test::RunTool(
      {"--check", "-d", "Orders=" + (dir / "orders.csv").string(), (dir / "t.rtf").string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "rtfreport: warning: the header or footer field ORDERS:OrderID (paragraph 1: Order "
            "\\Orders.OrderID\\) shows one record on every page, as the header is written once, "
            "though a scan with the option page starts a page per record of its dataset; for a "
            "header per record, give that scan the option section instead\n");
}

}  // namespace
}  // namespace rtfreport
