/*
 * Runs one table read or query against a SQLite file opened read-only and copies its rows into a
 * memory dataset. Load sets the order: Open, then Prepare, which accepts a single statement that
 * only reads, then DecideTypes, then the pass that fills the dataset through AddCell. Columns
 * whose declared type says nothing make DecideTypes step through all the rows beforehand, so such
 * a query runs twice on the same statement. Errors are thrown as EDataSourceError with the
 * source's shown text, and the handles are released with the reader.
 */
#include <sqlite3.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/cell_values.h>
#include <rtfreport/sources/db_values.h>
#include <rtfreport/sources/source_error.h>
#include <rtfreport/sources/sqlite_source.h>

namespace rtfreport {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The field type a declared column type names; nothing when the values
// must tell.
std::optional<TFieldType> TypeOfDeclared(const char* declared) {
  if (declared == nullptr) return std::nullopt;
  // Words are sought anywhere in the upper-cased declaration, so "varchar(20)" matches CHAR and
  // "bigint" matches INT. The first match wins, which makes the order of the tests part of the
  // result.
  const std::string t = Upper(declared);
  auto has = [&](const char* word) { return t.find(word) != std::string::npos; };
  if (has("BOOL")) return TFieldType::ftBoolean;
  // DATETIME has to be tested before DATE, which it contains; otherwise such a column would lose
  // its time.
  if (has("DATETIME") || has("TIMESTAMP")) return TFieldType::ftDateTime;
  if (has("DATE")) return TFieldType::ftDate;
  if (has("MONEY") || has("CURRENCY")) return TFieldType::ftCurrency;
  if (has("INT")) return TFieldType::ftLargeint;
  // LONGTEXT and MEDIUMTEXT contain TEXT, so the memo test must come before the string test.
  if (has("CLOB") || has("MEMO") || has("LONGTEXT") || has("MEDIUMTEXT")) return TFieldType::ftMemo;
  if (has("CHAR") || has("TEXT")) return TFieldType::ftString;
  if (has("BLOB")) return TFieldType::ftBlob;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL"))
    return TFieldType::ftFloat;
  return std::nullopt;
}

// The type a column's stored values call for: integers alone make an
// integer column, integers and reals a number column; any text a string
// column, any blob a blob column.
TFieldType TypeOfStored(bool integers, bool reals, bool texts, bool blobs) {
  // The widest class seen decides: one text among integers makes the column a string. A column
  // with no rows or only nulls sets no flag and ends as a string too.
  if (blobs) return TFieldType::ftBlob;
  if (texts) return TFieldType::ftString;
  if (reals) return TFieldType::ftFloat;
  if (integers) return TFieldType::ftLargeint;
  return TFieldType::ftString;
}

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

class TSqliteReader {
 public:
  TSqliteReader(const TSourceText& source) : FSource(source) {}

  std::unique_ptr<TMemoryDataSet> Load(std::u16string name, const TFormatSettings& fs);

 private:
  [[noreturn]] void Fail(std::u16string_view reason) const {
    throw DataSourceError(FSource.shown, reason);
  }
  [[noreturn]] void FailSqlite() const { Fail(FromUtf8(sqlite3_errmsg(FDb.get()))); }
  void Open();
  void Prepare();
  void DecideTypes();
  void AddCell(TMemoryDataSet& ds, int col, int64_t row);
  [[noreturn]] void FailCell(int col, int64_t row, std::u16string_view reason) const;

  const TSourceText& FSource;
  std::unique_ptr<sqlite3, Closer> FDb;
  // Declared after FDb and so destroyed before it: the statement is finalized while its connection
  // is still open.
  std::unique_ptr<sqlite3_stmt, Closer> FStmt;
  std::vector<TFieldType> FTypes;
  std::string FScratch;
  std::u16string FReason;
};

void TSqliteReader::Open() {
  // With an error code passed, a path that cannot be examined gives false instead of a filesystem
  // exception, and so ends in the same error.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FSource.location, ec)) Fail(u"no such database file");
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(FSource.location.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  // SQLite usually hands out a connection even when opening fails. It is owned before the test of
  // rc, so that FailSqlite can read its message and it still gets closed.
  FDb.reset(db);
  if (rc != SQLITE_OK) FailSqlite();
}

void TSqliteReader::Prepare() {
  const std::string sql =
      FSource.table ? "SELECT * FROM " + QuoteSqlIdentifier(*FSource.table) : *FSource.sql;
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  const int rc =
      sqlite3_prepare_v2(FDb.get(), sql.c_str(), static_cast<int>(sql.size() + 1), &st, &tail);
  FStmt.reset(st);
  if (rc != SQLITE_OK) FailSqlite();
  // An empty text or one of comments alone prepares without error but yields no statement.
  if (st == nullptr) Fail(u"?sql= holds no statement");
  // `tail` points just past the first statement. Blanks and semicolons may follow, so "SELECT 1;
  // ;" passes, while "SELECT 1; SELECT 2" stops at the second S.
  for (; tail != nullptr && *tail != '\0'; ++tail) {
    if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n' && *tail != ';')
      Fail(u"?sql= holds more than one statement");
  }
  // The connection is read-only; a statement that would write is refused
  // before it runs.
  if (!sqlite3_stmt_readonly(st)) Fail(u"?sql= must be a query that changes nothing");
  if (sqlite3_column_count(st) == 0) Fail(u"the query gives no columns");
}

// Declared types where there are; the others from a first run over the
// rows.
void TSqliteReader::DecideTypes() {
  const int n = sqlite3_column_count(FStmt.get());
  std::vector<int> undecided;
  for (int col = 0; col < n; ++col) {
    // SQLite reports a declared type only for a result column taken straight from a table column.
    // An expression such as count(*) gives null and is left undecided, as is a declaration with no
    // known word.
    const auto declared = TypeOfDeclared(sqlite3_column_decltype(FStmt.get(), col));
    FTypes.push_back(declared.value_or(TFieldType::ftUnknown));
    if (!declared) undecided.push_back(col);
  }
  if (undecided.empty()) return;
  // For each undecided column, flags for integers, reals, texts and blobs, in the order
  // TypeOfStored takes them. A null sets none.
  std::vector<std::array<bool, 4>> seen(undecided.size(), {false, false, false, false});
  int rc;
  while ((rc = sqlite3_step(FStmt.get())) == SQLITE_ROW) {
    for (size_t i = 0; i < undecided.size(); ++i) {
      switch (sqlite3_column_type(FStmt.get(), undecided[i])) {
        case SQLITE_INTEGER:
          seen[i][0] = true;
          break;
        case SQLITE_FLOAT:
          seen[i][1] = true;
          break;
        case SQLITE_TEXT:
          seen[i][2] = true;
          break;
        case SQLITE_BLOB:
          seen[i][3] = true;
          break;
      }
    }
  }
  if (rc != SQLITE_DONE) FailSqlite();
  // Rewinds the statement so that Load reads from the first row again.
  sqlite3_reset(FStmt.get());
  for (size_t i = 0; i < undecided.size(); ++i)
    FTypes[undecided[i]] = TypeOfStored(seen[i][0], seen[i][1], seen[i][2], seen[i][3]);
}

void TSqliteReader::FailCell(int col, int64_t row, std::u16string_view reason) const {
  Fail(u"row " + IntToStr(row) + u", column " + FromUtf8(sqlite3_column_name(FStmt.get(), col)) +
       u": " + std::u16string(reason));
}

std::string_view TextOf(sqlite3_stmt* st, int col) {
  // The text is fetched before its length, because the fetch may convert the value and change its
  // byte count. The view points into SQLite's memory and holds only until the statement moves on
  // or the value is converted again.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return std::string_view(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
}

// The value in column `col` of the current row, as the column's type.
// Values stored in another class than the type's are converted where the
// conversion is exact; anything else is an error naming the cell.
void TSqliteReader::AddCell(TMemoryDataSet& ds, int col, int64_t row) {
  sqlite3_stmt* st = FStmt.get();
  // The storage class is read before any value is fetched, since SQLite leaves it undefined after
  // a conversion. The branches below test this saved copy.
  const int stored = sqlite3_column_type(st, col);
  if (stored == SQLITE_NULL) return ds.AddNull(col);
  const TFieldType type = FTypes[col];
  switch (FieldKindOf(type)) {
    case TFieldKind::fkText:
      return ds.AddStringUtf8(col, TextOf(st, col));
    case TFieldKind::fkBytes: {
      // SQLite gives a null pointer for a blob of length zero, which is stored as empty bytes, not
      // as a null cell.
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, col));
      return ds.AddBytes(col, std::string_view(bytes ? bytes : "",
                                               static_cast<size_t>(sqlite3_column_bytes(st, col))));
    }
    case TFieldKind::fkInteger: {
      if (stored == SQLITE_INTEGER) return ds.AddInteger(col, sqlite3_column_int64(st, col));
      int64_t value;
      if (stored == SQLITE_TEXT && ParseInteger(TextOf(st, col), value))
        return ds.AddInteger(col, value);
      // A real is accepted when it has no fraction and lies below 9.0e15, under 2^53, where a
      // double holds whole numbers exactly: 3.0 is stored as 3, while 3.5 is an error.
      const double real = sqlite3_column_double(st, col);
      if (stored == SQLITE_FLOAT && std::trunc(real) == real && std::fabs(real) < 9.0e15)
        return ds.AddInteger(col, static_cast<int64_t>(real));
      FailCell(col, row, QuoteCell(TextOf(st, col)) + u" is not an integer");
    }
    case TFieldKind::fkBoolean: {
      if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT)
        return ds.AddBoolean(col, sqlite3_column_double(st, col) != 0);
      bool value;
      if (stored == SQLITE_TEXT && ParseBoolean(TextOf(st, col), value))
        return ds.AddBoolean(col, value);
      FailCell(col, row, QuoteCell(TextOf(st, col)) + u" is not a boolean");
    }
    case TFieldKind::fkFloat: {
      // SQLite has no date class of its own, so the stored class tells the form: an integer is
      // Unix time, a real a Julian day, a text an ISO date. These cases must precede the plain
      // number case, which would store the raw number.
      const bool date = type == TFieldType::ftDate || type == TFieldType::ftDateTime;
      if (stored == SQLITE_INTEGER && date)
        return ds.AddFloat(col,
                           UnixTimeToDateTime(static_cast<double>(sqlite3_column_int64(st, col))));
      if (stored == SQLITE_FLOAT && date)
        return ds.AddFloat(col, JulianDayToDateTime(sqlite3_column_double(st, col)));
      if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT)
        return ds.AddFloat(col, sqlite3_column_double(st, col));
      double value;
      const std::string_view text = TextOf(st, col);
      if (stored == SQLITE_TEXT &&
          (date ? ParseIsoDateTime(text, value) : ParseNumber(text, value)))
        return ds.AddFloat(col, value);
      FailCell(col, row, QuoteCell(text) + (date ? u" is not a date" : u" is not a number"));
    }
    case TFieldKind::fkNone:
      break;
  }
  // The cell is still filled, so that the column keeps one value for each row.
  ds.AddNull(col);
}

std::unique_ptr<TMemoryDataSet> TSqliteReader::Load(std::u16string name,
                                                    const TFormatSettings& fs) {
  Open();
  Prepare();
  DecideTypes();
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->SetName(std::move(name));
  ds->SetFormatSettings(fs);
  const int n = static_cast<int>(FTypes.size());
  for (int col = 0; col < n; ++col)
    ds->AddField(FromUtf8(sqlite3_column_name(FStmt.get(), col)), FTypes[col]);
  int rc;
  int64_t row = 0;
  while ((rc = sqlite3_step(FStmt.get())) == SQLITE_ROW) {
    ++row;
    for (int col = 0; col < n; ++col) AddCell(*ds, col, row);
  }
  // The loop also ends when a step fails; the throw then discards the rows read so far.
  if (rc != SQLITE_DONE) FailSqlite();
  ds->EndBulkRecords();
  MarkPictureColumns(*ds);
  return ds;
}

}  // namespace

// Doubles each quote inside the name, so that it cannot end the identifier early: a"b becomes
// "a""b".
std::string QuoteSqlIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::unique_ptr<TMemoryDataSet> LoadSqliteDataSet(const TSourceText& source, std::u16string name,
                                                  const TFormatSettings& fs) {
  return TSqliteReader(source).Load(std::move(name), fs);
}

}  // namespace rtfreport
