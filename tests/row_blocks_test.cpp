// Blocks over table rows in templates written the way Word writes them: a
// keyword split into runs ({\insrsid1 \\SC}{\insrsid2 AN(Ord)\\}), rows
// that begin with a paragraph reset, a group row with its detail rows in
// one table, an IF that keeps or drops a row. Each report must be one whole
// document (its top group closing at its very end) with exactly the rows a
// reader expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/row_text.h"
#include "support/test_support.h"

namespace rtfreport {
namespace {

using test::RowTexts;
using test::TopGroupEnd;

class RowBlocks : public ::testing::Test {
 protected:
  RowBlocks() {
    test::WriteFile(dir / "cust.csv", "ID,Name\nALFKI,Alfreds\nANATR,Ana\nBERGS,Berglunds\n");
    test::WriteFile(dir / "ord.json", R"([{"OrderID":1,"CustomerID":"ALFKI","Freight":29.5},)"
                                      R"({"OrderID":2,"CustomerID":"ALFKI","Freight":61},)"
                                      R"({"OrderID":3,"CustomerID":"ALFKI","Freight":23.5},)"
                                      R"({"OrderID":4,"CustomerID":"ANATR","Freight":39},)"
                                      R"({"OrderID":5,"CustomerID":"ANATR","Freight":55.5}])");
  }

  // The tool's report of `body` (between a Word-like head and the closing
  // brace), with customers and their orders; fails the test when it fails.
  std::string Report(const std::string& body) {
    test::WriteFile(dir / "t.rtf", Template(body));
    const test::ToolRun r = Run();
    EXPECT_EQ(r.status, 0) << r.err;
    return test::ReadFile(dir / "out.rtf");
  }

  // The tool's error for `body`, which must fail; --check must fail with
  // the same error before reading any data.
  std::string Error(const std::string& body) {
    test::WriteFile(dir / "t.rtf", Template(body));
    const test::ToolRun r = Run();
    EXPECT_EQ(r.status, 1) << body;
    const test::ToolRun check = test::RunTool({"--check", (dir / "t.rtf").string()});
    EXPECT_EQ(check.status, 1) << body;
    EXPECT_EQ(check.err, r.err) << body;
    return r.err;
  }

  static std::string Template(const std::string& body) {
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}"
           "{\\colortbl;\\red0\\green0\\blue0;}\\pard\\plain Orders\\par\n" +
           body + "\n\\pard\\plain End of list\\par\n}";
  }

  test::ToolRun Run() {
    return test::RunTool({"-d", "Cust=" + (dir / "cust.csv").string(), "-d",
                          "Ord=" + (dir / "ord.json").string() + "?master=Cust&link=ID:CustomerID",
                          "-d", "All=" + (dir / "ord.json").string(), "-o",
                          (dir / "out.rtf").string(), (dir / "t.rtf").string()});
  }

  test::ScratchDir dir;
};

// Two cells; Word's rows after a table's first begin with "\pard" and end
// with their definition in a group.
const std::string kRow = "\\trowd\\trgaph108\\cellx3000\\cellx6000";
std::string WordRow(const std::string& first, const std::string& last) {
  return "\\pard\\plain\\intbl{" + first + "\\cell}\\pard\\intbl{" + last + "\\cell}{" + kRow +
         "\\row}";
}

// Formatting inside a row scan's keywords (Word's revision runs, a bold
// part, a language change) stays in the row where it was typed: every row
// of the report carries it whole, and the document ends where it should.
TEST_F(RowBlocks, FormattingInsideARowScansKeywordsKeepsTheDocumentWhole) {
  const std::vector<std::string> orders = {"1|29.5", "2|61", "3|23.5", "4|39", "5|55.5"};
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"Word runs",
       kRow + WordRow("{\\insrsid1 \\\\SC}{\\insrsid2 AN(All)\\\\}{\\\\All.OrderID\\\\}",
                      "\\\\All.Freight\\\\{\\insrsid3 \\\\END}{\\insrsid4 SCAN\\\\}")},
      {"bold part",
       kRow + "\\pard\\intbl{\\loch \\\\SCAN(}{\\loch\\b All)\\\\\\\\All.OrderID\\\\}\\cell "
              "{\\\\All.Freight\\\\\\\\ENDSCAN\\\\}\\cell\\row"},
      {"language change",
       kRow + "\\pard\\intbl{\\lang1031 \\\\SCAN(All)}{\\lang1033 \\\\\\\\All.OrderID\\\\}\\cell "
              "{\\\\All.Freight\\\\\\\\END}{\\lang1049 SCAN\\\\}\\cell\\row"},
      // Alone in the cell's first paragraph, which the scan takes away with
      // the group that ends in it.
      {"paragraph of its own",
       kRow + "\\pard\\intbl{\\b \\\\SCAN(All)\\\\}\\par \\\\All.OrderID\\\\\\cell "
              "\\\\All.Freight\\\\\\\\ENDSCAN\\\\\\cell\\row"},
      {"first row of a table after a head row",
       kRow + WordRow("ID", "Freight") +
           WordRow("{\\insrsid1 \\\\SCAN(}{\\insrsid2\\b All)\\\\}\\\\All.OrderID\\\\",
                   "{\\\\All.Freight\\\\}{\\i \\\\ENDSCAN\\\\}")},
  };
  for (const Case& c : cases) {
    const std::string out = Report(c.body);
    EXPECT_EQ(TopGroupEnd(out), out.size() - 1) << c.what << "\n" << out;
    std::vector<std::string> rows = RowTexts(out);
    if (!rows.empty() && rows.front() == "ID|Freight") rows.erase(rows.begin());
    EXPECT_EQ(rows, orders) << c.what << "\n" << out;
  }
  // The keyword's own groups are written in each row, not before it.
  const std::string out = Report(cases[0].body);
  EXPECT_EQ(out.find("{\\insrsid1 }{\\insrsid2 }{"), out.find("\\intbl{") + 7) << out;
}

// A group row with its detail rows: each scan repeats its own rows, however
// the closers in the last cell are formatted. A customer without orders
// gets one empty detail row, as any scan over no records runs its body once;
// with noeof it gets none.
TEST_F(RowBlocks, NestedRowScansRepeatEachTheirOwnRows) {
  std::vector<std::string> expected = {"Alfreds|", "1|29.5", "2|61",       "3|23.5", "Ana|",
                                       "4|39",     "5|55.5", "Berglunds|", "|"};
  const char* closers[] = {
      "\\\\ENDSCAN\\\\\\\\ENDSCAN\\\\",
      "{\\insrsid7 \\\\END}{\\insrsid8 SCAN\\\\}{\\insrsid9 \\\\ENDSCAN\\\\}",
      "\\\\ENDSCAN\\\\ \\\\ endscan \\\\",
  };
  for (const char* closer : closers) {
    const std::string body = kRow + WordRow("{\\b \\\\SCAN(Cust)\\\\\\\\Cust.Name\\\\}", "") +
                             WordRow("\\\\SC{\\insrsid5 AN(Ord)\\\\\\\\Ord.OrderID\\\\}",
                                     "\\\\Ord.Freight\\\\" + std::string(closer));
    const std::string out = Report(body);
    EXPECT_EQ(TopGroupEnd(out), out.size() - 1) << closer << "\n" << out;
    EXPECT_EQ(RowTexts(out), expected) << closer << "\n" << out;
  }
  // A scan around the table, closed in the last cell after a row scan: the
  // table repeats with each customer's orders.
  expected.pop_back();
  const std::string out =
      Report("\\pard\\\\SCAN(Cust)\\\\\\par " + kRow + WordRow("\\\\Cust.Name\\\\", "") +
             WordRow("\\\\SCAN(Ord), noeof\\\\\\\\Ord.OrderID\\\\",
                     "\\\\Ord.Freight\\\\\\\\ENDSCAN\\\\\\\\ENDSCAN\\\\"));
  EXPECT_EQ(TopGroupEnd(out), out.size() - 1) << out;
  EXPECT_EQ(RowTexts(out), expected) << out;
}

// Customers with their orders from the shared Access database, as the
// group and detail rows of one table: the table lists exactly what the same
// nested scans list in paragraphs (ALFKI with all its six orders).
TEST_F(RowBlocks, NestedRowScansListEveryOrderOfNorthwind) {
  RTFREPORT_REQUIRE_SHARED();
  const std::string mdb = (test::SharedDir() / "data" / "NWind.mdb").string();
  auto report = [&](const std::string& body) {
    test::WriteFile(dir / "nw.rtf", Template(body));
    const test::ToolRun r =
        test::RunTool({"--locale", "en_US", "-d", "Cust=" + mdb + "?table=Customers", "-d",
                       "Ord=" + mdb + "?table=Orders&master=Cust&link=CustomerID", "-o",
                       (dir / "nw.out").string(), (dir / "nw.rtf").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return test::ReadFile(dir / "nw.out");
  };
  const std::string table = report(
      kRow + WordRow("{\\b \\\\SCAN(Cust)\\\\\\\\Cust.CustomerID\\\\}", "") +
      WordRow("{\\insrsid1 \\\\SC}{\\insrsid2 AN(Ord), noeof\\\\}\\\\Ord.OrderID\\\\",
              "\\\\Ord.Freight\\\\{\\insrsid3 \\\\ENDSCAN\\\\\\\\END}{\\insrsid4 SCAN\\\\}"));
  EXPECT_EQ(TopGroupEnd(table), table.size() - 1);
  // The same scans over paragraphs, one line per row.
  const std::string lines = report(
      "\\pard\\\\SCAN(Cust)\\\\\\\\Cust.CustomerID\\\\|\\par\n"
      "\\\\SCAN(Ord), noeof\\\\\\\\Ord.OrderID\\\\|\\\\Ord.Freight\\\\\\par\n"
      "\\\\ENDSCAN\\\\\\\\ENDSCAN\\\\\\par");
  std::vector<std::string> expected;
  const std::string text = "\\par\n" + lines.substr(lines.find("Orders\\par"));
  for (size_t at = text.find("\\par\n"); at != std::string::npos;) {
    const size_t next = text.find("\\par", at + 5);
    if (next == std::string::npos) break;
    std::string line;
    for (const std::string& cell :
         RowTexts("{\\trowd\\pard\\intbl " + text.substr(at + 5, next - at - 5) + "\\cell\\row}"))
      line = cell;
    if (line.find('|') != std::string::npos) expected.push_back(line);
    at = next;
  }
  const std::vector<std::string> rows = RowTexts(table);
  EXPECT_GT(rows.size(), 900u);
  EXPECT_EQ(rows, expected);
  const auto alfki = std::find(rows.begin(), rows.end(), "ALFKI|");
  ASSERT_NE(alfki, rows.end());
  EXPECT_EQ(
      std::find_if(alfki + 1, rows.end(), [](const std::string& r) { return r.back() == '|'; }) -
          alfki - 1,
      6);
}

// Where the rows cannot repeat as the markers stand, the run fails and the
// message says where to put them: nothing is lost without a word.
TEST_F(RowBlocks, ARowLayoutThatCannotRepeatFailsWithAMessage) {
  struct Case {
    std::string body;
    const char* message;
  } cases[] = {
      // The outer scan opens in the group row's second cell.
      {kRow + WordRow("x", "\\\\SCAN(Cust)\\\\\\\\Cust.Name\\\\") +
           WordRow("\\\\SCAN(Ord)\\\\\\\\Ord.OrderID\\\\",
                   "\\\\Ord.Freight\\\\\\\\ENDSCAN\\\\\\\\ENDSCAN\\\\"),
       "rtfreport: EIllegalScanUse: Error: Endscan closes a scan that is not repeated as table "
       "rows, after the end of a block that is: put \\SCAN(...)\\ at the start of the first cell "
       "of the scan's first row and ENDSCAN in the last cell of its last row, or the scan's "
       "keywords outside the table: ENDSCAN"},
      // A row IF inside a row scan whose ENDSCAN does not end a row.
      {kRow +
           WordRow("\\\\SCAN(All)\\\\\\\\IF(All.Freight > 50)\\\\\\\\All.OrderID\\\\",
                   "\\\\All.Freight\\\\\\\\ENDIF\\\\") +
           WordRow("\\\\ENDSCAN\\\\ total", ""),
       "rtfreport: EIllegalScanUse: Error: Endscan must end a table row, as the block whose "
       "keyword follows SCAN in the row's first cell repeats whole rows: put ENDSCAN in the "
       "last cell of a row: ENDSCAN"},
      // An IF in a row's second cell, closed after a row scan's end.
      {kRow + WordRow("a", "\\\\IF(1 = 1)\\\\") +
           WordRow("\\\\SCAN(All)\\\\\\\\All.OrderID\\\\", "\\\\ENDSCAN\\\\\\\\ENDIF\\\\"),
       "rtfreport: EIllegalIFUse: Error: endif closes a block that is not repeated as table "
       "rows, after the end of a block that is: put \\IF(...)\\ (and each ELSIF and ELSE) at the "
       "start of the first cell of its first row and ENDIF in the last cell of its last row, or "
       "the IF's keywords outside the table: ENDIF"},
  };
  for (const Case& c : cases) {
    const std::string err = Error(c.body);
    EXPECT_EQ(err.substr(0, err.find('\n')), c.message) << c.body;
  }
}

// IF, ELSIF, ELSE and ENDIF placed like a row scan keep or drop whole rows:
// no empty row is left for a record that shows none.
TEST_F(RowBlocks, ARowIfKeepsOrDropsWholeRows) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> rows;
  } cases[] = {
      {"IF in the scan's cell",
       kRow + WordRow("{\\insrsid1 \\\\SCAN(All)\\\\\\\\I}{\\insrsid2 F(All.Freight > 50)\\\\}"
                      "\\\\All.OrderID\\\\",
                      "\\\\All.Freight\\\\{\\insrsid3 \\\\END}{\\insrsid4 IF\\\\}\\\\ENDSCAN\\\\"),
       {"2|61", "5|55.5"}},
      {"IF, ELSIF and ELSE rows in a scan of three rows",
       kRow + WordRow("\\\\SCAN(All)\\\\\\\\IF(All.Freight > 50)\\\\big", "\\\\All.OrderID\\\\") +
           WordRow("{\\i \\\\ELS}{\\b IF(All.Freight > 30)\\\\}mid", "\\\\All.OrderID\\\\") +
           WordRow("\\\\ELSE\\\\small", "\\\\All.OrderID\\\\\\\\ENDIF\\\\\\\\ENDSCAN\\\\"),
       {"small|1", "big|2", "small|3", "mid|4", "big|5"}},
      {"IF and ELSE rows in a scan of two rows",
       kRow + WordRow("\\\\SCAN(All)\\\\\\\\IF(All.Freight < 30)\\\\cheap", "\\\\All.OrderID\\\\") +
           WordRow("\\\\ELSE\\\\dear", "\\\\All.OrderID\\\\\\\\ENDIF\\\\\\\\ENDSCAN\\\\"),
       {"cheap|1", "dear|2", "cheap|3", "dear|4", "dear|5"}},
      {"IF rows inside a scan's rows",
       kRow + WordRow("\\\\SCAN(All)\\\\#\\\\All.OrderID\\\\", "") +
           WordRow("\\\\IF(All.Freight > 50)\\\\high", "\\\\All.Freight\\\\\\\\ENDIF\\\\") +
           WordRow("-", "\\\\ENDSCAN\\\\"),
       {"#1|", "-|", "#2|", "high|61", "-|", "#3|", "-|", "#4|", "-|", "#5|", "high|55.5", "-|"}},
      {"one row, no scan", kRow + WordRow("\\\\IF(1 = 2)\\\\never", "\\\\ENDIF\\\\"), {}},
      // A row scan inside a row IF in the same cells: all its rows or none.
      {"scan rows inside an IF",
       kRow +
           WordRow("{\\i \\\\IF(1 = 1)\\\\}{\\b \\\\SCAN(All)\\\\\\\\All.OrderID\\\\}",
                   "\\\\All.Freight\\\\\\\\ENDSCAN\\\\{\\insrsid1 \\\\ENDIF\\\\}") +
           WordRow("{\\i \\\\IF(1 = 2)\\\\}{\\b \\\\SCAN(All)\\\\\\\\All.OrderID\\\\}",
                   "\\\\All.Freight\\\\\\\\ENDSCAN\\\\\\\\ENDIF\\\\"),
       {"1|29.5", "2|61", "3|23.5", "4|39", "5|55.5"}},
  };
  for (const Case& c : cases) {
    const std::string out = Report(c.body);
    EXPECT_EQ(TopGroupEnd(out), out.size() - 1) << c.what << "\n" << out;
    EXPECT_EQ(RowTexts(out), c.rows) << c.what << "\n" << out;
  }
}

}  // namespace
}  // namespace rtfreport
