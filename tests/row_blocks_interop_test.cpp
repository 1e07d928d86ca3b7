// Blocks over table rows in templates LibreOffice Writer made itself (soffice
// --convert-to rtf from small HTML tables): a row scan with part of its
// keyword in bold, a group row with its detail rows in one table, an IF that
// keeps a row only for some records. LibreOffice must read each report back
// (as flat ODT) with exactly the rows expected. Skips, saying so, when soffice is not
// installed (./dev.sh test installs it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/row_text.h"
#include "support/soffice.h"
#include "support/test_support.h"

namespace rtfreport {
namespace {

namespace fs = std::filesystem;
using test::Quote;
using test::Squeeze;

struct Case {
  std::string name;
  std::string rows;  // the HTML rows after the head row
  std::vector<std::string> shown;
};

const Case kCases[] = {
    {"bold",
     "<tr><td>\\SCAN(<b>All)\\</b>\\All.OrderID\\</td>"
     "<td><i>\\All.Freight\\\\END</i>SCAN\\</td></tr>",
     {"1|29.5", "2|61", "3|23.5", "4|39", "5|55.5"}},
    {"nested",
     "<tr><td><b>\\SCAN(Cust)\\\\Cust.Name\\</b></td><td></td></tr>"
     "<tr><td>\\SCAN(<i>Ord)\\</i>\\Ord.OrderID\\</td>"
     "<td>\\Ord.Freight\\<b>\\ENDSCAN\\</b>\\ENDSCAN\\</td></tr>",
     {"Alfreds|", "1|29.5", "2|61", "3|23.5", "Ana|", "4|39", "5|55.5"}},
    {"if",
     "<tr><td>\\SCAN(All)\\\\IF(<b>All.Freight &gt; 50)\\</b>\\All.OrderID\\</td>"
     "<td>\\All.Freight\\\\ENDIF\\\\ENDSCAN\\</td></tr>",
     {"2|61", "5|55.5"}},
};

// The rows of LibreOffice's flat ODT of a report: each row's cells' text,
// trimmed and joined by "|".
std::vector<std::string> OdtRows(const std::string& odt) {
  static const std::string kRow = "<table:table-row", kRowEnd = "</table:table-row>",
                           kCellEnd = "</table:table-cell";
  std::vector<std::string> rows;
  for (size_t at = odt.find(kRow); at != std::string::npos; at = odt.find(kRow, at + 1)) {
    const size_t end = odt.find(kRowEnd, at);
    std::string row, cell;
    bool tag = false, first = true;
    for (size_t i = at; i < end; ++i) {
      if (odt.compare(i, kCellEnd.size(), kCellEnd) == 0) {
        const std::string text = Squeeze(cell);
        const size_t from = text.find_first_not_of(' ');
        row +=
            (first ? "" : "|") + (from == std::string::npos
                                      ? ""
                                      : text.substr(from, text.find_last_not_of(' ') - from + 1));
        first = false;
        cell.clear();
      }
      if (odt[i] == '<') tag = true;
      if (!tag) cell += odt[i];
      if (odt[i] == '>') tag = false;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(RowBlocksInterop, WriterTemplatesRepeatAndDropWholeRows) {
  if (!test::OnPath("soffice"))
    GTEST_SKIP() << "soffice (LibreOffice) is not installed: interop not checked";
  test::ScratchDir dir;
  test::WriteFile(dir / "cust.csv", "ID,Name\nALFKI,Alfreds\nANATR,Ana\n");
  test::WriteFile(dir / "ord.json", R"([{"OrderID":1,"CustomerID":"ALFKI","Freight":29.5},)"
                                    R"({"OrderID":2,"CustomerID":"ALFKI","Freight":61},)"
                                    R"({"OrderID":3,"CustomerID":"ALFKI","Freight":23.5},)"
                                    R"({"OrderID":4,"CustomerID":"ANATR","Freight":39},)"
                                    R"({"OrderID":5,"CustomerID":"ANATR","Freight":55.5}])");
  std::string files;
  for (const Case& c : kCases) {
    test::WriteFile(dir / (c.name + ".html"),
                    "<html><head><meta charset=\"utf-8\"></head><body><p>Orders</p>"
                    "<table border=\"1\"><tr><td>ID</td><td>Freight</td></tr>" +
                        c.rows + "</table><p>End of list</p></body></html>");
    files += " " + Quote((dir / (c.name + ".html")).string());
  }
  std::string log;
  ASSERT_TRUE(test::Convert(dir, files, "rtf:Rich Text Format", dir.path(), log)) << log;

  std::string reports;
  for (const Case& c : kCases) {
    const fs::path tpl = dir / (c.name + ".rtf");
    ASSERT_TRUE(test::HasTypedBackslash(test::ReadFile(tpl))) << c.name;
    fs::create_directories(dir / "out");
    const fs::path out = dir / "out" / (c.name + ".rtf");
    const test::ToolRun r = test::RunTool(
        {"-d", "Cust=" + (dir / "cust.csv").string(), "-d",
         "Ord=" + (dir / "ord.json").string() + "?master=Cust&link=ID:CustomerID", "-d",
         "All=" + (dir / "ord.json").string(), "-o", out.string(), tpl.string()});
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    const std::string rtf = test::ReadFile(out);
    // One whole document: nothing but line ends after its top group.
    const size_t end = test::TopGroupEnd(rtf);
    ASSERT_NE(end, std::string::npos) << c.name;
    EXPECT_EQ(rtf.find_first_not_of("\r\n", end + 1), std::string::npos) << c.name;
    std::vector<std::string> rows = test::RowTexts(rtf);
    ASSERT_FALSE(rows.empty()) << c.name;
    rows.erase(rows.begin());  // the head row
    EXPECT_EQ(rows, c.shown) << c.name << "\n" << rtf;
    reports += " " + Quote(out.string());
  }

  // As LibreOffice reads the reports: the head row, the rows expected, and
  // the text after the table.
  ASSERT_TRUE(test::Convert(dir, reports, "fodt", dir / "out", log)) << log;
  for (const Case& c : kCases) {
    const std::string odt = test::ReadFile(dir / "out" / (c.name + ".fodt"));
    std::vector<std::string> shown = {"ID|Freight"};
    shown.insert(shown.end(), c.shown.begin(), c.shown.end());
    EXPECT_EQ(OdtRows(odt), shown) << c.name;
    EXPECT_NE(Squeeze(odt).find("End of list"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace rtfreport
