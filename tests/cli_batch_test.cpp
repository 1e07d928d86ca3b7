// rtfreport --each: one report per record. A small order database made
// here (orders with their lines as a detail), a batch over it against
// single runs over one order each, the names of the reports, failing
// records, --fail-fast, shards run as separate processes, and the Access
// sample's 830 invoices.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "cli/batch_names.h"
#include "cli/batch_progress.h"
#include "cli/batch_record.h"
#include "cli/cli.h"
#include "cli/cli_options.h"
#include "support/cli_run.h"
#include "support/db_support.h"
#include "support/test_support.h"
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;
using cli::EUsageError;

using Result = test::ToolRun;
using test::RunTool;

// Every file under `dir` by its path relative to it, with its bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = test::ReadFile(entry.path());
  return files;
}

// Orders 1 to 6 (order 4 has no lines, order 5 a customer whose name holds
// characters a file name cannot), their lines as a detail. The template
// prints fields of the order outside any scan, scans the orders (each report
// must see its own order only) and the lines with totals, one of them kept
// across scans with NORESET: a total that leaked from one report into the
// next would show.
class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    db = (dir / "shop.db").string();
    test::SqliteScript(db,
                       "CREATE TABLE Orders (OrderID INTEGER, Customer TEXT, Placed DATE);"
                       "INSERT INTO Orders VALUES (1, 'Ann', '2024-01-05'), (2, 'Bob', "
                       "'2024-02-06'), (3, 'Cy', '2024-03-07'), (4, 'Di', '2024-04-08'), "
                       "(5, 'A/B: \"x\"', '2024-05-09'), (6, 'Eve', '2024-06-10');"
                       "CREATE TABLE Lines (OrderID INTEGER, Product TEXT, Qty INTEGER, "
                       "Price REAL);"
                       "INSERT INTO Lines VALUES (1, 'pen', 2, 1.5), (2, 'ink', 1, 4.25), "
                       "(1, 'pad', 3, 2.0), (3, 'cap', 1, 9.99), (5, 'box', 4, 0.5), "
                       "(6, 'pen', 1, 1.5), (6, 'pad', 1, 2.0);");
    tpl = (dir / "invoice.rtf").string();
    test::WriteFile(tpl, test::PipeTemplate(
                             "Invoice |Orders.OrderID| for |Orders.Customer|, "
                             "|FDTM(Orders.Placed, 'yyyy-mm-dd')|\\par\n"
                             "|SCAN(Orders)|Order |Orders.OrderID|\\par\n"
                             "|SCAN(Lines), SUM(Lines.Qty, Units), SUM(Lines.Qty, Ever, NORESET)|"
                             "|Lines.Product| x |Lines.Qty| at |FFIX(Lines.Price, 2)|\\par\n"
                             "|SCANFOOTER|Units |Units|, ever |Ever|\\par\n|ENDSCAN||ENDSCAN|"
                             "|IF(Orders.OrderID > 3)|late|ELSE|early|ENDIF|\\par\n"));
  }

  std::vector<std::string> Data(const std::string& orders) const {
    return {"--locale", "en_US",
            "-d",       "Orders=" + db + "?" + orders,
            "-d",       "Lines=" + db + "?table=Lines&master=Orders&link=OrderID"};
  }
  std::vector<std::string> BatchArgs(const std::string& pattern,
                                     std::vector<std::string> more = {}) const {
    std::vector<std::string> args = Data("table=Orders");
    args.insert(args.end(), {"--each", "orders", "-o", (dir / pattern).string()});
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(tpl);
    return args;
  }

  test::ScratchDir dir;
  std::string db, tpl;
};

TEST_F(Batch, EachReportIsTheSingleRunOverItsRecord) {
  Result r = RunTool(BatchArgs("out/{OrderID}.doc", {"--jobs", "2"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto batch = Files(dir / "out");
  ASSERT_EQ(batch.size(), 6u);
  for (int id = 1; id <= 6; ++id) {
    SCOPED_TRACE(id);
    std::vector<std::string> args =
        Data("sql=SELECT * FROM Orders WHERE OrderID = " + std::to_string(id));
    const std::string single = (dir / ("single" + std::to_string(id) + ".doc")).string();
    args.insert(args.end(), {"-o", single, tpl});
    Result s = RunTool(args);
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(batch.at(std::to_string(id) + ".doc"), test::ReadFile(single));
  }
  // The report of one order shows that order alone, its own lines, and a
  // NORESET total that started from nothing.
  const std::string& first = batch.at("1.doc");
  EXPECT_NE(first.find("Invoice \\lang1033 1 for \\lang1033 Ann, \\lang1033 2024-01-05"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("Units \\lang1033 5, ever \\lang1033 5"), std::string::npos) << first;
  EXPECT_EQ(first.find("Order \\lang1033 2"), std::string::npos) << first;
  EXPECT_NE(batch.at("6.doc").find("Units \\lang1033 2, ever \\lang1033 2"), std::string::npos);

  // One worker writes the same files.
  r = RunTool(BatchArgs("one/{OrderID}.doc", {"--jobs", "1"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Files(dir / "one"), batch);
}

TEST_F(Batch, NamesComeFromThePattern) {
  Result r = RunTool(BatchArgs("n/{Orders.Customer}/{#}-{{{placed}}}.doc"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> names;
  for (const auto& [name, bytes] : Files(dir / "n")) names.insert(name);
  EXPECT_EQ(names,
            (std::set<std::string>{"Ann/1-{2024-01-05}.doc", "Bob/2-{2024-02-06}.doc",
                                   "Cy/3-{2024-03-07}.doc", "Di/4-{2024-04-08}.doc",
                                   "A_B_ _x_/5-{2024-05-09}.doc", "Eve/6-{2024-06-10}.doc"}));
}

// Values stay inside their place in the path; the rest of the pattern
// stands as typed.
TEST(BatchNames, UnsafeCharactersInValues) {
  const struct {
    std::u16string value;
    bool atStart;
    std::string safe;
  } cases[] = {
      {u"10248", true, "10248"},
      {u"a/b\\c:d*e?f\"g<h>i|j", true, "a_b_c_d_e_f_g_h_i_j"},
      {u"tab\there\nline\x7f", true, "tab_here_line_"},
      {u"..", true, "__"},
      {u".hidden", true, "_hidden"},
      {u"..x", false, "..x"},  // after other text in the name: no longer leading
      {u"", true, "_"},
      {u"Gdańsk", true, "Gdańsk"},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::SafeNamePart(c.value, c.atStart), c.safe);
}

TEST(BatchNames, FieldsInTheSameFormEverywhere) {
  TMemoryDataSet ds;
  ds.SetName(u"Orders");
  ds.AddField(u"Id", TFieldType::ftInteger);
  ds.AddField(u"Amount", TFieldType::ftFloat);
  ds.AddField(u"At", TFieldType::ftDateTime);
  ds.AddField(u"Note", TFieldType::ftString);
  ds.AddField(u"Photo", TFieldType::ftBlob);
  ds.Append();
  ds.SetInteger(0, 7);
  ds.SetFloat(1, 1234.5);
  ds.SetDateTime(2, EncodeDate(2024, 3, 9) + EncodeTime(14, 30, 5, 0));
  ds.SetString(3, u".x");
  ds.First();
  TFormatSettings german;
  german.DecimalSeparator = u',';
  ds.SetFormatSettings(german);  // a locale of the data changes nothing
  EXPECT_EQ(cli::TBatchNames("{orders.ID}_{amount}_{At}/{Note}-{#}", ds).NameOf(12),
            "7_1234.5_2024-03-09_14-30-05/_x-12");
  ds.Append();  // nulls, and a date at midnight
  ds.SetDateTime(2, EncodeDate(2024, 3, 9));
  ds.Last();
  EXPECT_EQ(cli::TBatchNames("{Id}-{At}-{Note}", ds).NameOf(2), "_-2024-03-09-_");

  const struct {
    const char* pattern;
    const char* message;
  } errors[] = {
      {"{Nope}.doc", "-o: {Nope}: Orders has no such field"},
      {"{Lines.Id}.doc",
       "-o: {Lines.Id}: only fields of Orders, the dataset of --each, can name "
       "a report"},
      {"{Photo}.doc", "-o: {Photo}: a field of bytes cannot name a report"},
      {"{Id.doc", "-o: a '{' is not closed in '{Id.doc' (write {{ for a brace)"},
      {"Id}.doc", "-o: a '}' closes no '{' in 'Id}.doc' (write }} for a brace)"},
  };
  for (const auto& e : errors)
    EXPECT_THROW_MSG(cli::TBatchNames(e.pattern, ds), EUsageError, e.message);
}

TEST_F(Batch, TwoRecordsOfOneNameWriteNothing) {
  test::SqliteScript(db, "UPDATE Orders SET Customer = 'Bob' WHERE OrderID = 6");
  for (const char* shard : {"0/2", "1/2"}) {  // each shard finds it, in its records or not
    Result r = RunTool(BatchArgs("dup/{Customer}.doc", {"--shard", shard}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "rtfreport: -o: record 2 of Orders and record 6 would both be written to " +
                         (dir / "dup/Bob.doc").string() + "; nothing was written\n");
    EXPECT_FALSE(fs::exists(dir / "dup"));
  }
}

// A failing record names itself; the others are written, and the exit
// status tells that not all went well. --fail-fast stops taking records.
TEST_F(Batch, AFailingRecordDoesNotStopTheOthers) {
  test::SqliteScript(db,
                     "ALTER TABLE Orders ADD COLUMN Due TEXT;"
                     "UPDATE Orders SET Due = '1/2/2024';"
                     "UPDATE Orders SET Due = 'never' WHERE OrderID = 3");
  test::WriteFile(tpl, test::PipeTemplate("|Orders.OrderID| due |STRTODATE(Orders.Due)|\\par"));
  Result r = RunTool(BatchArgs("f/{OrderID}.doc", {"--jobs", "2"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rtfreport: record 3 of Orders (" + (dir / "f/3.doc").string() +
                       "): EConvertError: 'never' is not a valid date\n"
                       "paragraph 1: \\Orders.OrderID\\ due \\STRTODATE(Orders.Due)\\\n"
                       "rtfreport: 1 of 6 reports failed\n");
  std::set<std::string> names;
  for (const auto& [name, bytes] : Files(dir / "f")) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"1.doc", "2.doc", "4.doc", "5.doc", "6.doc"}));

  r = RunTool(BatchArgs("ff/{OrderID}.doc", {"--jobs", "1", "--fail-fast"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rtfreport: 1 of 6 reports failed, 3 not made (--fail-fast)\n"),
            std::string::npos)
      << r.err;
  names.clear();
  for (const auto& [name, bytes] : Files(dir / "ff")) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"1.doc", "2.doc"}));
}

// The run deletes an existing output first, so a report named like the
// template is refused.
TEST_F(Batch, AReportNamedLikeTheTemplateFails) {
  const std::string template1 = (dir / "inv1.rtf").string();
  fs::copy_file(tpl, template1);
  tpl = template1;
  Result r = RunTool(BatchArgs("inv{OrderID}.rtf", {"--jobs", "1"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rtfreport: record 1 of Orders (" + template1 +
                       "): the output is the template itself\n"
                       "rtfreport: 1 of 6 reports failed\n");
  EXPECT_EQ(test::ReadFile(template1), test::ReadFile(dir / "invoice.rtf"));
  EXPECT_TRUE(fs::exists(dir / "inv6.rtf"));
}

TEST_F(Batch, ATemplateThatDoesNotCompileWritesNothing) {
  test::WriteFile(tpl, test::PipeTemplate("|SCAN(Lines)| no end"));
  Result r = RunTool(BatchArgs("c/{OrderID}.doc"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("rtfreport: EIllegalScanUse: Nesting error - endscan expected", 0), 0u)
      << r.err;
  EXPECT_FALSE(fs::exists(dir / "c"));
}

TEST_F(Batch, OptionsThatDoNotFit) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--jobs", "2", tpl}, "--jobs belongs to a batch: give --each DATASET"},
      {{"--shard", "0/2", tpl}, "--shard belongs to a batch: give --each DATASET"},
      {{"--each", "Orders", tpl},
       "--each needs -o PATTERN, the names of the reports (e.g. "
       "'out/{#}.doc')"},
      {{"--each", "Orders", "-o", "-", tpl},
       "--each writes one file per record: -o - cannot be used with it"},
      {{"--each", "Orders", "--check", tpl}, "--check and --each cannot be used together"},
      {{"--each", "Orders", "-o", "x", "--shard", "2/2", tpl},
       "--shard expects I/N with 0 <= I < N, not '2/2'"},
      {{"--each", "Orders", "-o", "x", "--shard", "1", tpl},
       "--shard expects I/N with 0 <= I < N, not '1'"},
      {{"--each", "Orders", "-o", "x", "--jobs", "0", tpl},
       "--jobs expects a whole number from 1 to 4096, not '0'"},
      {{"-d", "Orders=" + db + "?table=Orders", "--each", "Nope", "-o", "x", tpl},
       "--each: no dataset named Nope (give it with -d)"},
      {{"-d", "Orders=" + db + "?table=Orders", "-d",
        "Lines=" + db + "?table=Lines&master=Orders&link=OrderID", "--each", "Lines", "-o", "x",
        tpl},
       "--each: Lines follows a master dataset; a batch runs over a dataset of its own records"},
  };
  for (const auto& c : cases) {
    Result r = RunTool(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err, "rtfreport: " + c.err + "\n");
  }
}

// The shards of a batch, run as separate processes (as on separate
// machines), write every report of the whole batch once, each the same as
// the whole batch writes it.
TEST_F(Batch, ShardsTogetherWriteEveryReportOnce) {
  const char* env = std::getenv("RTFREPORT_CLI");
  const std::string tool = env ? env : RTFREPORT_BINARY_DIR "/cli/rtfreport";
  ASSERT_TRUE(fs::exists(tool)) << tool;
  ASSERT_EQ(RunTool(BatchArgs("all/{OrderID}.doc")).status, 0);
  const auto all = Files(dir / "all");
  std::map<std::string, std::string> together;
  for (int shard = 0; shard < 4; ++shard) {
    const fs::path out = dir / ("shard" + std::to_string(shard));
    std::string command = "'" + tool + "'";
    for (const std::string& arg : BatchArgs("shard" + std::to_string(shard) + "/{OrderID}.doc",
                                            {"--shard", std::to_string(shard) + "/4"}))
      command += " '" + arg + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const auto& [name, bytes] : Files(out)) {
      EXPECT_FALSE(together.count(name)) << name << " written by two shards";
      together[name] = bytes;
    }
  }
  EXPECT_EQ(together, all);
  // By record number modulo the shards: shard 1 of 4 has records 2 and 6.
  EXPECT_EQ(Files(dir / "shard1").size(), 2u);
  EXPECT_TRUE(fs::exists(dir / "shard1/6.doc"));
}

// A dataset of one record, as the view of a batch shows each record.
TEST(BatchRecord, MovesLikeADatasetOfOneRecord) {
  TMemoryDataSet ds;
  ds.SetName(u"Orders");
  ds.AddField(u"N", TFieldType::ftInteger);
  for (int n : {10, 20, 30}) {
    ds.Append();
    ds.SetInteger(0, n);
  }
  cli::TBatchRecord record(ds);
  record.Show(1);
  EXPECT_EQ(record.Name(), u"Orders");
  EXPECT_EQ(record.RecordCount(), 1);
  const auto state = [&] {
    return std::to_string(record.Fields(0).AsInteger()) + (record.Bof() ? " bof" : "") +
           (record.Eof() ? " eof" : "");
  };
  EXPECT_EQ(state(), "20 bof");
  record.Next();
  EXPECT_EQ(state(), "20 eof");
  record.Next();
  EXPECT_EQ(state(), "20 eof");
  record.Prior();
  EXPECT_EQ(state(), "20 bof");
  record.Last();
  EXPECT_EQ(state(), "20 eof");
  record.First();
  EXPECT_EQ(state(), "20 bof");
  record.GotoBookmark(1);
  EXPECT_EQ(state(), "20");
  EXPECT_THROW_MSG(record.GotoBookmark(0), EDatabaseError, "Record not found");
}

TEST(BatchProgress, Line) {
  EXPECT_EQ(cli::ProgressLine(0, 830, 0.0), "0/830 reports");
  EXPECT_EQ(cli::ProgressLine(415, 830, 2.0), "415/830 reports, 207.5 per second, 0:02 left");
  EXPECT_EQ(cli::ProgressLine(830, 830, 4.0), "830/830 reports, 207.5 per second");
  EXPECT_EQ(cli::ProgressLine(1000, 10001000, 1.0),
            "1000/10001000 reports, 1000.0 per second, 2:46:40 left");
}

// The Access sample's 830 orders as invoices, with their customers, lines
// and products.
TEST(BatchAccess, TheSamplesInvoices) {
  RTFREPORT_REQUIRE_SHARED();
  test::ScratchDir dir;
  const std::string mdb = (test::SharedDir() / "data" / "NWind.mdb").string();
  const std::vector<std::string> args{
      "--locale",
      "en_US",
      "-d",
      "Orders=" + mdb + "?table=Orders",
      "-d",
      "Customer=" + mdb + "?table=Customers&master=Orders&link=CustomerID",
      "-d",
      "Lines=" + mdb + "?table=Order Details&master=Orders&link=OrderID",
      "-d",
      "Product=" + mdb + "?table=Products&master=Lines&link=ProductID",
      "--each",
      "Orders",
      "-o",
      (dir / "{OrderID}.doc").string(),
      std::string(RTFREPORT_SOURCE_DIR) + "/examples/invoices/invoice.rtf"};
  Result r = RunTool(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto invoices = Files(dir.path());
  EXPECT_EQ(invoices.size(), 830u);
  const std::string& invoice = invoices.at("10330.doc");
  EXPECT_NE(invoice.find("Invoice \\lang1033 10330"), std::string::npos);
  EXPECT_NE(invoice.find("Mozzarella di Giovanni"), std::string::npos);
  EXPECT_NE(invoice.find("Total due\\cell \\lang1033 1,661.75"), std::string::npos) << invoice;
}

}  // namespace
}  // namespace rtfreport
