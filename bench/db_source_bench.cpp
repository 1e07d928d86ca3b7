// Database sources against the CSV source on the same rows, in rows per
// second: loading alone, and a whole report (load, then a scan printing
// every field of every row). A million-row SQLite table made up here, and
// the Access sample's orders with their lines as a master-detail invoice
// (from the .mdb, from a SQLite copy and from CSV copies of its tables).
// The files are written once, into a temporary folder, before the first
// benchmark. Rates are per second of wall time: the CSV loader reads large
// files on two threads, which CPU time of one thread would not show.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/data_source.h>
#include <rtfreport/sources/sqlite_source.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;

// Each benchmark first calls MakeFiles, which fills the folder from Dir once per process;
// WriteCopies writes each dataset to CSV and SQLite in one pass, so both hold the same rows.
// Source then turns a kind and a table name into the string given to OpenDataSource. The sources
// are opened anew inside the timed loops, so opening counts towards the rate. kRows is both the
// number of customers generated and the items counted per iteration in Load and CustomerReport.
constexpr int kRows = 1000000;

// Made at the first use, removed at exit (the files take about 100 MB).
struct TBenchDir {
  fs::path path = fs::temp_directory_path() / "rtfreport-db-bench";
  TBenchDir() { fs::create_directories(path); }
  ~TBenchDir() {
    // With an error code remove_all reports failure instead of throwing; an exception leaving a
    // destructor would end the process.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// MakeFiles and Source both get their paths here, so the folder exists before a path inside it is
// used.
const fs::path& Dir() {
  static const TBenchDir dir;
  return dir.path;
}

fs::path NWind() {
  return fs::path(RTFREPORT_SOURCE_DIR) / ".." / "shared" / "data" / "NWind.mdb";
}

// Ends the process on failure, so callers go on without checking a result.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "db_source_bench: %s\n", error ? error : "?");
    std::exit(1);
  }
}

// Drops the time of day and pads with zeros, as in 1990-01-05.
std::string IsoDate(double date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// CSV cell: quoted when it must be.
std::string Cell(const std::string& text) {
  // Empty text also returns here unquoted, so it gives the same cell as a null. Text such as a "b"
  // becomes "a ""b""".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Any dataset as a typed CSV file and a SQLite table of the same rows.
void WriteCopies(TDataSet& ds, const std::string& table, const fs::path& csv, sqlite3* db) {
  // Binary mode keeps the explicit \r\n as written on platforms that translate line ends.
  std::ofstream out(csv, std::ios::binary);
  // The CSV header, the CREATE and the INSERT grow in the same loop, so their columns share one
  // order. The customers give the header Id:integer,Company,City,Balance:number,Since:date and
  // five question marks.
  std::string create = "CREATE TABLE " + QuoteSqlIdentifier(table) + " (";
  std::string insert = "INSERT INTO " + QuoteSqlIdentifier(table) + " VALUES (";
  for (int32_t i = 0; i < ds.FieldCount(); ++i) {
    const TField& f = ds.Fields(i);
    const std::string name = ToUtf8(f.FieldName());
    const char* csvType = "";
    const char* sqlType = "TEXT";
    switch (f.DataType()) {
      case TFieldType::ftInteger:
      case TFieldType::ftLargeint:
        csvType = ":integer", sqlType = "INTEGER";
        break;
      case TFieldType::ftCurrency:
        csvType = ":currency", sqlType = "CURRENCY";
        break;
      case TFieldType::ftFloat:
        csvType = ":number", sqlType = "REAL";
        break;
      case TFieldType::ftDate:
      case TFieldType::ftDateTime:
        csvType = ":date", sqlType = "DATE";
        break;
      default:
        break;
    }
    out << (i ? "," : "") << name << csvType;
    create += std::string(i ? ", " : "") + QuoteSqlIdentifier(name) + " " + sqlType;
    insert += i ? ", ?" : "?";
  }
  out << "\r\n";
  // The table must exist before the INSERT is prepared, because SQLite checks the statement
  // against the schema.
  Exec(db, create + ")");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr);
  for (ds.First(); !ds.Eof(); ds.Next()) {
    for (int32_t i = 0; i < ds.FieldCount(); ++i) {
      const TField& f = ds.Fields(i);
      std::string text;
      if (f.IsNull()) {
        // The CSV cell stays empty while SQLite gets a real NULL. SQLite numbers parameters from
        // 1, hence i + 1.
        sqlite3_bind_null(st, i + 1);
      } else if (FieldKindOf(f.DataType()) == TFieldKind::fkInteger) {
        text = std::to_string(f.AsInteger());
        sqlite3_bind_int64(st, i + 1, f.AsInteger());
      } else if (f.DataType() == TFieldType::ftDate || f.DataType() == TFieldType::ftDateTime) {
        text = IsoDate(f.AsDateTime());
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since text is destroyed at the end of this
        // pass, before sqlite3_step runs.
        sqlite3_bind_text(st, i + 1, text.c_str(), -1, SQLITE_TRANSIENT);
      } else if (FieldKindOf(f.DataType()) == TFieldKind::fkFloat) {
        char number[32];
        // Seventeen significant digits bring a double back exactly when read; 0.1 is written as
        // 0.10000000000000001.
        std::snprintf(number, sizeof number, "%.17g", f.AsFloat());
        text = number;
        sqlite3_bind_double(st, i + 1, f.AsFloat());
      } else {
        text = ToUtf8(f.AsString());
        sqlite3_bind_text(st, i + 1, text.c_str(), -1, SQLITE_TRANSIENT);
      }
      out << (i ? "," : "") << Cell(text);
    }
    out << "\r\n";
    sqlite3_step(st);
    // Reset readies the statement for the next row but keeps its bindings; every column is bound
    // again per row, nulls included, so no old value carries over.
    sqlite3_reset(st);
  }
  // sqlite3_close refuses a connection that still has unfinalized statements.
  sqlite3_finalize(st);
}

// The made-up customers, and the sample's tables, once.
void MakeFiles() {
  // The static's initializer does the work, so later calls return at once.
  static const bool made = [] {
    const fs::path db = Dir() / "data.sqlite";
    // A file left by an earlier run would make CREATE TABLE fail and Exec end the process.
    fs::remove(db);
    sqlite3* conn = nullptr;
    sqlite3_open(db.string().c_str(), &conn);
    // One transaction spans all the inserts; otherwise SQLite would commit each row separately,
    // which is far slower.
    Exec(conn, "BEGIN");
    {
      // The inner block frees the million-row dataset before the sample's tables are read.
      auto customers = std::make_unique<TMemoryDataSet>();
      // The order here fixes the field indexes 0 to 4 used by the setters below.
      for (auto [name, type] : {std::pair{u"Id", TFieldType::ftLargeint},
                                {u"Company", TFieldType::ftString},
                                {u"City", TFieldType::ftString},
                                {u"Balance", TFieldType::ftFloat},
                                {u"Since", TFieldType::ftDate}})
        customers->AddField(name, type);
      static const char16_t* const kCities[] = {u"Genève", u"Köln", u"Zürich", u"Kraków", u"Oslo"};
      // The fixed seed repeats the same number sequence on each run, keeping runs comparable.
      std::mt19937 random(42);
      for (int i = 0; i < kRows; ++i) {
        customers->Append();
        customers->SetInteger(0, i);
        customers->SetString(1, u"Company " + IntToStr(random() % 100000));
        customers->SetString(2, kCities[random() % 5]);
        // Gives 0.00 to 99999.99.
        customers->SetFloat(3, static_cast<double>(random() % 10000000) / 100.0);
        // Years run from 1990 to 2024; days stop at 28 so that they are valid in every month.
        customers->SetDateTime(
            4, EncodeDate(1990 + random() % 35, 1 + random() % 12, 1 + random() % 28));
      }
      WriteCopies(*customers, "Customers", Dir() / "customers.csv", conn);
    }
    if (fs::exists(NWind())) {
      for (auto [table, file] :
           {std::pair{"Orders", "orders.csv"}, {"Order Details", "lines.csv"}}) {
        auto ds = OpenDataSource(NWind().string() + "?table=" + table, u"T", TFormatSettings());
        WriteCopies(*ds, table, Dir() / file, conn);
      }
    }
    // Must precede the close, which would roll back an open transaction.
    Exec(conn, "COMMIT");
    sqlite3_close(conn);
    return true;
  }();
  (void)made;
}

// Kinds other than csv and sqlite mean the Access file. Only the CSV result has no query part,
// which InvoiceReport must allow for when it appends parameters.
std::string Source(const std::string& kind, const std::string& table) {
  if (kind == "csv")
    return (Dir() / (table == "Customers" ? "customers.csv"
                     : table == "Orders"  ? "orders.csv"
                                          : "lines.csv"))
        .string();
  if (kind == "sqlite") return (Dir() / "data.sqlite").string() + "?table=" + table;
  return NWind().string() + "?table=" + table;
}

void Load(benchmark::State& state, const std::string& kind) {
  MakeFiles();
  for (auto _ : state) {
    auto ds = OpenDataSource(Source(kind, "Customers"), u"C", TFormatSettings());
    benchmark::DoNotOptimize(ds->RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Each four backslashes in the literal are two in the template, where they delimit keywords. The C
// in SCAN(C) must match the name given to OpenDataSource.
const std::string kCustomerList =
    "{\\rtf1\\ansi \\\\SCAN(C)\\\\\\\\C.Id\\\\ \\\\C.Company\\\\ \\\\C.City\\\\ "
    "\\\\C.Balance\\\\ \\\\C.Since\\\\\\par \\\\ENDSCAN\\\\}";

void CustomerReport(benchmark::State& state, const std::string& kind) {
  MakeFiles();
  bench::TNullStream out;
  for (auto _ : state) {
    auto ds = OpenDataSource(Source(kind, "Customers"), u"C", TFormatSettings());
    VUdORO report;
    report.SetTemplateBuffer(kCustomerList);
    TDataSet* list[] = {ds.get()};
    report.ExecuteStream(list, out);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The inner scan sums Quantity into Units, which its footer prints after the lines of an order.
const std::string kInvoice =
    "{\\rtf1\\ansi \\\\SCAN(Orders)\\\\Order \\\\Orders.OrderID\\\\ \\\\Orders.ShipName\\\\ "
    "\\\\Orders.OrderDate\\\\ \\\\Orders.Freight\\\\\\par "
    "\\\\SCAN(Lines), SUM(Lines.Quantity, Units)\\\\\\\\Lines.ProductID\\\\ \\\\Lines.Quantity\\\\ "
    "\\\\Lines.UnitPrice\\\\\\par \\\\SCANFOOTER\\\\\\\\Units\\\\\\par "
    "\\\\ENDSCAN\\\\\\\\ENDSCAN\\\\}";

void InvoiceReport(benchmark::State& state, const std::string& kind) {
  if (!fs::exists(NWind())) {
    // All kinds need the sample, since the CSV and SQLite copies are made from it.
    state.SkipWithError("../shared/data/NWind.mdb is absent");
    return;
  }
  MakeFiles();
  bench::TNullStream out;
  int64_t rows = 0;
  for (auto _ : state) {
    auto orders = OpenDataSource(Source(kind, "Orders"), u"Orders", TFormatSettings());
    // The master must be opened first and passed along, so that master=Orders can be resolved.
    TDataSet* opened[] = {orders.get()};
    // CSV paths need ? to start the query, the others already have ?table= and need &.
    auto lines = OpenDataSource(
        Source(kind, "Order Details") + (kind == "csv" ? "?" : "&") + "master=Orders&link=OrderID",
        u"Lines", TFormatSettings(), opened);
    VUdORO report;
    report.SetTemplateBuffer(kInvoice);
    TDataSet* list[] = {orders.get(), lines.get()};
    report.ExecuteStream(list, out);
    // Counts the orders plus the lines of each: two orders with 3 and 1 lines give 6. It is set
    // afresh per iteration, then multiplied by the iterations.
    rows = orders->RecordCount();
    for (orders->First(); !orders->Eof(); orders->Next()) rows += lines->RecordCount();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK_CAPTURE(Load, csv, std::string("csv"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Load, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CustomerReport, csv, std::string("csv"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CustomerReport, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(InvoiceReport, csv, std::string("csv"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(InvoiceReport, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(InvoiceReport, access, std::string("access"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace rtfreport

BENCHMARK_MAIN();
