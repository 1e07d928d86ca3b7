// A report is one balanced RTF document or no report at all. A run whose
// output would close its top group early (LibreOffice then shows what came
// before and drops the rest) or leave groups open fails with EBadRtfFormat,
// naming the block where the document closed, and the previous report
// stays. And the check never fires on what the engine makes of real input:
// every template of examples/, every golden case, every corpus document
// merged as a fragment comes out as one balanced document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "support/cli_run.h"
#include "support/readme_command.h"
#include "support/rtf_balance.h"
#include "support/soffice.h"
#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;
using test::PipeTemplate;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// A writer fault, simulated: the report's own output gets bytes that no
// writer of the engine would write, from a scan event, while the scan runs.
class LeakyReport : public VUdORO {
 public:
  void Leak(const std::string& bytes) { FOutf->WriteBytes(bytes); }
};

std::unique_ptr<TMemoryDataSet> Names() {
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->SetName(u"D");
  ds->AddField(u"Name", TFieldType::ftString);
  for (const char16_t* name : {u"Ann", u"Bob", u"Cy"}) {
    ds->Append();
    ds->SetString(0, name);
  }
  return ds;
}

const std::string kScanTemplate =
    PipeTemplate("Start\\par\n|SCAN(D)||D.Name|\\par\n|ENDSCAN|End\\par");

TEST(BalancedReport, AStrayBraceInsideAScanFailsTheRunNamingTheScan) {
  struct Case {
    const char* leak;
    const char* message;
  } cases[] = {
      {"}",
       "Unbalanced report: the document's top group closes inside the SCAN block opened "
       "in paragraph 2, and the report goes on after it"},
      {"{\\b ", "Unbalanced report: the document ends with 1 group still open"},
      {"{{", "Unbalanced report: the document ends with 2 groups still open"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "out.doc", "the previous report");
    auto data = Names();
    LeakyReport report;
    report.SetTemplateBuffer(kScanTemplate);
    report.SetOutFile(FromUtf8((dir / "out.doc").string()));
    int records = 0;
    report.SetOnScanRecord([&](TQvScanInfo&) {
      if (++records == 2) report.Leak(c.leak);
    });
    std::vector<TDataSet*> sets{data.get()};
    EXPECT_THROW_MSG(report.Execute(sets), EBadRtfFormat, c.message);
    EXPECT_FALSE(report.ExecuteSuccessful());
    EXPECT_EQ(ReadFile(dir / "out.doc"), "the previous report") << c.leak;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "the report's replacement is removed";

    // Into a stream: the caller's stream is left as it was.
    TMemoryStream stream;
    stream.WriteBytes("untouched");
    records = 0;
    EXPECT_THROW(report.ExecuteStream(sets, stream), EBadRtfFormat);
    EXPECT_EQ(stream.Bytes(), "untouched");
  }
}

// The failing block is where the designer looks: the tool prints its place.
TEST(BalancedReport, TheToolPointsAtTheBlock) {
  auto data = Names();
  LeakyReport report;
  report.SetTemplateBuffer(kScanTemplate);
  report.SetOnScanRecord([&](TQvScanInfo&) { report.Leak("}"); });
  TMemoryStream stream;
  std::vector<TDataSet*> sets{data.get()};
  EXPECT_THROW(report.ExecuteStream(sets, stream), EBadRtfFormat);
  EXPECT_EQ(ToUtf8(report.LastErrContext()), "paragraph 2: \\SCAN(D)\\\\D.Name\\");
}

// A template that does not balance itself is told apart from a block that
// breaks the balance.
TEST(BalancedReport, ATemplateThatDoesNotBalanceIsNamed) {
  struct Case {
    std::string tpl;
    const char* message;
  } cases[] = {
      {"{\\rtf1\\ansi One\\par\nTwo\\par",
       "Unbalanced report: the template leaves 1 group open at its end"},
      {"{\\rtf1\\ansi One\\par\nTwo}\\par\nThree\\par}",
       "Unbalanced report: the template's own top group closes in paragraph 2, before the "
       "template ends"},
  };
  for (const Case& c : cases) {
    VUdORO report;
    report.SetTemplateBuffer(c.tpl);
    TMemoryStream stream;
    EXPECT_THROW_MSG(report.ExecuteStream({}, stream), EBadRtfFormat, c.message);
  }
}

// --- The check never fires on real input --------------------------------------------

std::string Fault(const fs::path& report) {
  return test::BalanceFault(ReadFile(report));
}

TEST(BalancedReport, EveryGoldenReportIsOneDocument) {
  const fs::path golden = fs::path(RTFREPORT_SOURCE_DIR) / "tests" / "golden";
  int checked = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(golden)) {
    ScratchDir dir;
    std::vector<std::string> args;
    std::istringstream options(ReadFile(e.path() / "options"));
    for (std::string line; std::getline(options, line);)
      if (!line.empty()) args.push_back(line);
#ifdef RTFREPORT_NO_JSON
    bool json = false;
    for (const std::string& a : args) json = json || a.ends_with(".json");
    if (json) continue;
#endif
    args.insert(args.end(), {"-o", (dir / "out.rtf").string(), "template.rtf"});
    const fs::path old = fs::current_path();
    fs::current_path(e.path());
    std::FILE* err = std::tmpfile();
    const int status = cli::RunCli(args, stdout, err);
    fs::current_path(old);
    const std::string errors = test::DrainFile(err);
    ASSERT_EQ(status, 0) << e.path().filename() << ": " << errors;
    EXPECT_EQ(Fault(dir / "out.rtf"), "") << e.path().filename();
    // The frozen report too: it is what the engine wrote once.
    EXPECT_EQ(Fault(e.path() / "expected.rtf"), "") << e.path().filename();
    ++checked;
  }
  EXPECT_GT(checked, 5);
}

// Every template of examples/: the READMEs' command lines, and the
// templates whose programs (or batch) pass other data.
TEST(BalancedReport, EveryExampleTemplateMakesOneDocument) {
  const char* cli = std::getenv("RTFREPORT_CLI");
  ASSERT_NE(cli, nullptr) << "RTFREPORT_CLI names no tool (ctest sets it)";
  ASSERT_TRUE(test::OnPath("sqlite3")) << "sqlite3 is missing (the invoice example needs it)";
  std::vector<std::string> commands;
  for (const char* folder : {"catalogue", "employees", "invoice", "letter", "notes"})
    commands.push_back(test::ReadmeCommand(folder));
  commands.push_back(
      "./build/cli/rtfreport --unicode --lang 1033 -d Customers=examples/quickstart/customers.csv "
      "-v database_name=customers.db -o out/quickstart.doc "
      "examples/quickstart/QuickStart_template.rtf");
  commands.push_back(
      "./build/cli/rtfreport --locale en_US -d Customers=examples/frontdoor/customers.csv "
      "-v 'title=Customer balances' -o out/balances.doc examples/frontdoor/balances.rtf");
  commands.push_back(
      "./build/cli/rtfreport --locale en_US -d 'Orders=../shared/data/NWind.mdb?table=Orders' "
      "-d 'Customer=../shared/data/NWind.mdb?table=Customers&master=Orders&link=CustomerID' "
      "-d 'Lines=../shared/data/NWind.mdb?table=Order Details&master=Orders&link=OrderID' "
      "-d 'Product=../shared/data/NWind.mdb?table=Products&master=Lines&link=ProductID' "
      "--each Orders -o 'out/invoices/{OrderID}.doc' examples/invoices/invoice.rtf");

  std::set<std::string> covered;
  for (const fs::directory_entry& e :
       fs::recursive_directory_iterator(fs::path(RTFREPORT_SOURCE_DIR) / "examples"))
    if (e.path().extension() == ".rtf")
      covered.insert(fs::relative(e.path(), RTFREPORT_SOURCE_DIR).string());
  for (const std::string& command : commands)
    for (auto it = covered.begin(); it != covered.end();)
      it = command.find(*it) != std::string::npos ? covered.erase(it) : std::next(it);
  EXPECT_TRUE(covered.empty()) << "a template of examples/ this test does not run: "
                               << *covered.begin();

  int reports = 0;
  for (const std::string& command : commands) {
    if (command.find("../shared/") != std::string::npos && test::SharedDir().empty()) {
      std::printf("balanced_report_test: ../shared is absent: not run: %s\n", command.c_str());
      continue;
    }
    ScratchDir dir;
    const fs::path out = dir / "out";
    fs::create_directories(out / "invoices");
    const std::string failure =
        test::RunCommand(test::LocalCommand(command, cli, out), dir / "command.log");
    ASSERT_EQ(failure, "");
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out)) {
      if (e.path().extension() != ".doc") continue;
      EXPECT_EQ(Fault(e.path()), "") << e.path();
      ++reports;
    }
  }
  EXPECT_GE(reports, 6);
}

// Each corpus document merged as a fragment, from a variable outside a
// table and from a memo field inside a cell.
TEST(BalancedReport, EveryCorpusDocumentMergesIntoOneDocument) {
  RTFREPORT_REQUIRE_SHARED();
  const std::string tpl =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" +
      PipeTemplate(
          "\\pard Before |FRTF(memo)| after\\par\\trowd\\cellx5000\\pard\\intbl "
          "|SCAN(D)||FRTF(D.Memo)||ENDSCAN|\\cell\\row\\pard End\\par")
          .substr(test::kTemplateHead.size());
  int merged = 0;
  for (const fs::path& path : test::CorpusDocuments("rtf")) {
    const std::u16string doc = TCodePage(1252).Decode(ReadFile(path));
    TMemoryDataSet memos;
    memos.SetName(u"D");
    memos.AddField(u"Memo", TFieldType::ftMemo);
    memos.Append();
    memos.SetString(0, doc);
    VUdORO report;
    report.CreateVar(u"memo", doc);
    report.SetTemplateBuffer(tpl);
    TMemoryStream out;
    std::vector<TDataSet*> sets{&memos};
    try {
      report.ExecuteStream(sets, out);
    } catch (const Exception& e) {
      ADD_FAILURE() << path.filename() << ": " << ToUtf8(e.Message());
      continue;
    }
    EXPECT_EQ(test::BalanceFault(out.Bytes()), "") << path.filename();
    ++merged;
  }
  EXPECT_GT(merged, 50);
}

}  // namespace
}  // namespace rtfreport
