// The tool over database sources: a master-detail invoice straight from
// the Access sample, the same from a SQLite copy of its tables, and the
// exit status and messages of source errors.
#include <sqlite3.h>

#include <cstdio>

#include "cli/cli.h"
#include "support/cli_run.h"
#include "support/db_support.h"
#include "support/picture_samples.h"
#include "support/test_support.h"
#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/data_source.h>
#include <rtfreport/sources/db_values.h>
#include <rtfreport/sources/sqlite_source.h>

namespace rtfreport {
namespace {

using Result = test::ToolRun;
using test::RunTool;

// Types that need a name of their own are taken first; the rest fall back to their kind, which
// yields INTEGER, REAL or TEXT. A currency or date-time column that reached the fallback would
// lose what tells it from a plain number, and the copy would then print differently from the
// Access original.
const char* DeclaredType(TFieldType type) {
  switch (type) {
    case TFieldType::ftCurrency:
      return "CURRENCY";
    case TFieldType::ftDateTime:
      return "DATETIME";
    case TFieldType::ftBoolean:
      return "BOOLEAN";
    case TFieldType::ftMemo:
      return "MEMO";
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
      return "BLOB";
    default:
      switch (FieldKindOf(type)) {
        case TFieldKind::fkInteger:
          return "INTEGER";
        case TFieldKind::fkFloat:
          return "REAL";
        default:
          return "TEXT";
      }
  }
}

// Copies every record of `ds` into a new table of the SQLite file, with
// declared types that read back as the same field types; date-times go
// in as Julian day numbers.
void CopyToSqlite(TDataSet& ds, const std::filesystem::path& db, const std::string& table) {
  // Both statements grow in one loop, so the placeholders match the columns in number and order;
  // the closing parenthesis is added where each is used. Two fields Id and Name end in VALUES (?,
  // ?). Names are quoted because a table such as Order Details holds a space.
  std::string create = "CREATE TABLE " + QuoteSqlIdentifier(table) + " (";
  std::string insert = "INSERT INTO " + QuoteSqlIdentifier(table) + " VALUES (";
  for (int32_t i = 0; i < ds.FieldCount(); ++i) {
    create += std::string(i ? ", " : "") + QuoteSqlIdentifier(ToUtf8(ds.Fields(i).FieldName())) +
              " " + DeclaredType(ds.Fields(i).DataType());
    insert += i ? ", ?" : "?";
  }
  // The table has to exist before the insert is prepared, since SQLite resolves table names while
  // preparing.
  test::SqliteScript(db, create + ")");
  sqlite3* conn = nullptr;
  // ASSERT_EQ returns from the function it stands in, so this helper must return void. A failure
  // here ends the copy, not the test that called it.
  ASSERT_EQ(sqlite3_open(db.string().c_str(), &conn), SQLITE_OK);
  // One transaction holds all the inserts; without it SQLite would commit each row on its own,
  // which is far slower on a file.
  sqlite3_exec(conn, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(conn, (insert + ")").c_str(), -1, &st, nullptr), SQLITE_OK);
  // Starting with First makes the copy independent of where the caller left the dataset.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    for (int32_t i = 0; i < ds.FieldCount(); ++i) {
      TField& f = ds.Fields(i);
      // SQLite numbers parameters from 1, the dataset its fields from 0.
      const int p = i + 1;
      // Bindings survive sqlite3_reset, so a null is bound explicitly; skipping it would store the
      // value of the row before.
      if (f.IsNull()) {
        sqlite3_bind_null(st, p);
        continue;
      }
      switch (FieldKindOf(f.DataType())) {
        case TFieldKind::fkInteger:
          sqlite3_bind_int64(st, p, f.AsInteger());
          break;
        case TFieldKind::fkBoolean:
          sqlite3_bind_int(st, p, f.AsBoolean());
          break;
        case TFieldKind::fkFloat:
          // The offset turns the day count of AsDateTime into a Julian day number. Julian days
          // begin at noon, hence the half: 2.25 is stored as 2415020.75.
          sqlite3_bind_double(
              st, p,
              f.DataType() == TFieldType::ftDateTime ? f.AsDateTime() + 2415018.5 : f.AsFloat());
          break;
        default: {
          const std::string bytes = f.AsBytes();
          // The string is gone before sqlite3_step runs, so SQLITE_TRANSIENT is needed to make
          // SQLite take its own copy of the bytes now.
          sqlite3_bind_blob(st, p, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
          // For text this second binding replaces the blob on the same parameter. Left as a blob,
          // the value would keep that storage class even in a TEXT column, as SQLite does not
          // convert blobs by affinity.
          if (FieldKindOf(f.DataType()) == TFieldKind::fkText)
            sqlite3_bind_text(st, p, bytes.data(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT);
        }
      }
    }
    // A row that fails is reported and the copy goes on with the next one.
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(conn);
    // A statement that has been stepped must be reset before new values can be bound to it.
    sqlite3_reset(st);
  }
  // Finalizing comes before closing, because sqlite3_close refuses a connection that still has
  // statements.
  sqlite3_finalize(st);
  sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(conn);
}

// Each order, its lines, and in the lines' footer the order's totals.
const std::string kInvoice = test::PipeTemplate(
    "|SCAN(Orders)|Order |Orders.OrderID| for |Orders.ShipName|, "
    "|FDTM(Orders.OrderDate, 'yyyy-mm-dd')|, freight |Orders.Freight|\\par\n"
    "|SCAN(Lines), SUM(Lines.Quantity, Units), SUM(Lines.UnitPrice, Prices)|"
    "# |Lines.ProductID| |Lines.Quantity| x |Lines.UnitPrice| less |Lines.Discount|\\par\n"
    "|SCANFOOTER|Units |Units|, prices |FFIX(Prices, 2)|\\par\n|ENDSCAN||ENDSCAN|");

// The SQLite file is filled from the same Access tables, so equal reports show that both sources
// deliver the same values, types and record order to one template.
TEST(CliDatabase, InvoiceFromAccessAndFromItsSqliteCopyMatch) {
  RTFREPORT_REQUIRE_SHARED();
  test::ScratchDir dir;
  const std::string mdb = (test::SharedDir() / "data" / "NWind.mdb").string();
  test::WriteFile(dir / "invoice.rtf", kInvoice);
  // Runs the invoice over either database file, which therefore must use the same table and field
  // names. Orders is given before Lines, since a master has to precede its details.
  auto report = [&](const std::string& file, const std::string& out) {
    Result r = RunTool({"--locale", "en_US", "-d", "Orders=" + file + "?table=Orders", "-d",
                        "Lines=" + file + "?table=Order Details&master=Orders&link=OrderID", "-o",
                        (dir / out).string(), (dir / "invoice.rtf").string()});
    // EXPECT rather than ASSERT, because the lambda returns a value and ASSERT can stand only
    // where the function returns void.
    EXPECT_EQ(r.status, 0) << r.err;
    return test::ReadFile(dir / out);
  };
  const std::string fromAccess = report(mdb, "access.doc");
  EXPECT_NE(fromAccess.find("Order \\lang1033 10330 for \\lang1033 LILA-Supermercado, "
                            "\\lang1033 1994-11-16, freight \\lang1033 12.75\\par"),
            std::string::npos)
      << fromAccess.substr(0, 600);
  // Every line belongs to one order and is printed once, under it.
  size_t lines = 0;
  // Each detail line starts with "# " after a line break. The step past every hit is needed, or
  // find would return the same place forever.
  for (size_t at = 0; (at = fromAccess.find("\n# ", at)) != std::string::npos; ++at) ++lines;
  // Opened without a master, the table gives the count of all its lines. A line lost, or printed
  // under two orders, would make the numbers differ.
  auto details = OpenDataSource(mdb + "?table=Order Details", u"D", TFormatSettings());
  EXPECT_EQ(static_cast<int64_t>(lines), details->RecordCount());

  const std::filesystem::path copy = dir / "nwind.sqlite";
  auto orders = OpenDataSource(mdb + "?table=Orders", u"O", TFormatSettings());
  CopyToSqlite(*orders, copy, "Orders");
  // The dataset opened for the count is used again here; the copy rewinds it itself.
  CopyToSqlite(*details, copy, "Order Details");
  EXPECT_EQ(report(copy.string(), "sqlite.doc"), fromAccess);
}

// The employee list of examples/: the photos Access keeps in OLE wrappers
// print as pictures, one per employee.
TEST(CliDatabase, EmployeePhotosFromAccessPrintAsPictures) {
  RTFREPORT_REQUIRE_SHARED();
  test::ScratchDir dir;
  const std::string mdb = (test::SharedDir() / "data" / "NWind.mdb").string();
  const std::string tpl = std::string(RTFREPORT_SOURCE_DIR) + "/examples/employees/employees.rtf";
  Result r = RunTool(
      {"-d", "Employees=" + mdb + "?table=Employees", "-o", (dir / "employees.doc").string(), tpl});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string doc = test::ReadFile(dir / "employees.doc");
  size_t pictures = 0;
  for (size_t at = 0; (at = doc.find("{\\pict", at)) != std::string::npos; ++at) ++pictures;
  EXPECT_EQ(pictures, 9u);
  // A picture that cannot be loaded leaves this text in the report while the run still ends with
  // status 0, so the status alone would not show it.
  EXPECT_EQ(doc.find("Can't load"), std::string::npos);
  EXPECT_NE(doc.find("Davolio"), std::string::npos);
}

// A badge list whose pictures are files named in a text column: FIMG prints
// each named picture, whatever source the column comes from (a CSV cell, a
// JSON string, a SQLite TEXT and a MEMO column); an empty name prints
// nothing and a missing file is named.
TEST(CliDatabase, FimgOnATextColumnPrintsThePictureItsPathNames) {
  test::ScratchDir dir;
  test::WriteFile(dir / "ann.png", test::MakePng(8, 4));
  const std::string ann = (dir / "ann.png").string(), gone = (dir / "gone.png").string();
  // Three records cover the three outcomes: a file that exists, an empty name, and a path where no
  // file is ever written.
  test::WriteFile(dir / "badges.csv", "Name,Picture\nAnn," + ann + "\nBob,\nCy," + gone + "\n");
  test::WriteFile(dir / "badges.json", "[{\"Name\": \"Ann\", \"Picture\": \"" + ann +
                                           "\"}, {\"Name\": \"Bob\", \"Picture\": \"\"}, "
                                           "{\"Name\": \"Cy\", \"Picture\": \"" +
                                           gone + "\"}]");
  for (const char* type : {"TEXT", "MEMO"})
    test::SqliteScript(dir / (std::string(type) + ".db"),
                       "CREATE TABLE Badges (Name TEXT, Picture " + std::string(type) +
                           "); INSERT INTO Badges VALUES ('Ann', '" + ann +
                           "'), ('Bob', ''), ('Cy', '" + gone + "')");
  // The brackets around each record make an empty picture visible: Bob's record has to come out
  // with nothing between the colon and the bracket.
  test::WriteFile(dir / "badges.rtf",
                  test::PipeTemplate("|SCAN(Badge)|[|Badge.Name|: |FIMG(Badge.Picture)|]\\par\n"
                                     "|ENDSCAN|"));
  for (const std::string source :
       {"badges.csv", "badges.json", "TEXT.db?table=Badges", "MEMO.db?table=Badges"}) {
    SCOPED_TRACE(source);
    Result r = RunTool(
        {"-d", "Badge=" + (dir / source).string(), "-o", "-", (dir / "badges.rtf").string()});
    // A missing picture does not fail the run; its message stands in the report instead.
    ASSERT_EQ(r.status, 0) << r.err;
    size_t pictures = 0;
    for (size_t at = 0; (at = r.out.find("{\\pict", at)) != std::string::npos; ++at) ++pictures;
    EXPECT_EQ(pictures, 1u);
    EXPECT_NE(r.out.find("Ann: {\\pict"), std::string::npos);
    EXPECT_NE(r.out.find("Bob: ]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Cy: #Can't load file " + gone + "]"), std::string::npos) << r.out;
  }
}

// Source errors are found before any report is written: each case must end with status 2, its
// exact message and no output file.
TEST(CliDatabase, SourceErrorsExitWithTwoAndShowNoPassword) {
  test::ScratchDir dir;
  test::WriteFile(dir / "t.rtf", kInvoice);
  test::WriteFile(dir / "o.csv", "OrderID\n1\n");
  const std::string csv = (dir / "o.csv").string();
  // A host that is a directory makes the PostgreSQL client look for a Unix socket in it. The
  // scratch folder holds none, so connecting fails without any server or network.
  const std::string dead =
      "postgresql://ann:s3cret@/shop?host=" + dir.path().string() + "&table=Orders";
  // The cases are a detail whose master is not given, a link field the master lacks (its column is
  // OrderID, not Id), and a database that cannot be reached.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-d", "Lines=" + csv + "?master=Orders&link=OrderID"},
       "rtfreport: " + csv +
           "?master=Orders&link=OrderID: master dataset 'Orders' is not given "
           "(give it before its details)\n"},
      {{"-d", "Orders=" + csv, "-d", "Lines=" + csv + "?master=Orders&link=Id"},
       "rtfreport: " + csv +
           "?master=Orders&link=Id: unknown link field 'Id' in master dataset "
           "Orders\n"},
      {{"-d", "Orders=" + dead},
       "rtfreport: postgresql://ann@/shop?host=" + dir.path().string() +
           "&table=Orders: cannot connect: connection to server on socket \"" +
           dir.path().string() + "/.s.PGSQL.5432\" failed: No such file or directory\n"},
  };
  for (const auto& [data, message] : cases) {
    std::vector<std::string> args = data;
    args.insert(args.end(), {"-o", (dir / "out.doc").string(), (dir / "t.rtf").string()});
    Result r = RunTool(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, message);
    // Checked apart from the message, so that editing the expected text cannot let the password
    // back in.
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.doc"));
  }
}

}  // namespace
}  // namespace rtfreport
