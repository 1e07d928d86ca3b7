/*
 * Runs one table read or query against a PostgreSQL server through libpq and copies the whole
 * result into a memory dataset. Load drives the reader: Connect opens the session and fixes its
 * settings, the statement runs with its results as text, TypeOf maps each column's OID to a field
 * type, and AddCell parses each value to that type. Failures of the connection, the query or a
 * cell go through Fail, which throws, so the caller gets a complete dataset or none. The reader
 * owns the connection and the result and releases both when it goes.
 */
#include <libpq-fe.h>

#include <cstring>
#include <vector>

#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/cell_values.h>
#include <rtfreport/sources/db_values.h>
#include <rtfreport/sources/postgres_source.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {

namespace {

// Type OIDs of the built-in types (pg_type.dat).
enum : Oid {
  kBool = 16,
  kBytea = 17,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kOid = 26,
  kFloat4 = 700,
  kFloat8 = 701,
  kMoney = 790,
  kDate = 1082,
  kTimestamp = 1114,
  kTimestampTz = 1184,
  kNumeric = 1700,
};

// The type picked here decides how AddCell parses the column's text. A numeric becomes a double,
// so digits beyond a double's precision are rounded. An OID is an unsigned 32-bit number and fits
// the 64-bit integer field. An unlisted type, such as uuid, keeps the server's text.
TFieldType TypeOf(Oid type) {
  switch (type) {
    case kBool:
      return TFieldType::ftBoolean;
    case kBytea:
      return TFieldType::ftBlob;
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
      return TFieldType::ftLargeint;
    case kFloat4:
    case kFloat8:
    case kNumeric:
      return TFieldType::ftFloat;
    case kMoney:
      return TFieldType::ftCurrency;
    case kDate:
      return TFieldType::ftDate;
    case kTimestamp:
    case kTimestampTz:
      return TFieldType::ftDateTime;
    default:
      return TFieldType::ftString;
  }
}

struct Closer {
  void operator()(PGconn* c) const { PQfinish(c); }
  void operator()(PGresult* r) const { PQclear(r); }
};

// The first line of a libpq message, without its severity.
std::string FirstLine(const char* message) {
  std::string text = message ? message : "";
  text = text.substr(0, text.find('\n'));
  for (const char* prefix : {"ERROR:  ", "FATAL:  "})
    if (text.rfind(prefix, 0) == 0) text.erase(0, std::strlen(prefix));
  return text;
}

// A timestamptz's offset ("+01", "-05:30") after the time of day.
std::string_view WithoutZone(std::string_view text) {
  // The search for the sign starts at the first colon, past the hyphens of the date: "2024-05-01
  // 12:30:00+02" becomes "2024-05-01 12:30:00". A plain date has no colon and is returned whole.
  const size_t time = text.find(':');
  if (time == std::string_view::npos) return text;
  const size_t zone = text.find_first_of("+-", time);
  return zone == std::string_view::npos ? text : text.substr(0, zone);
}

// "$1,234.56" or "-$1.00" as the session's monetary locale writes it: the
// digits, the point and the sign.
std::string MoneyDigits(std::string_view text) {
  std::string digits;
  // Grouping commas and the currency sign fall away: "-$1,234.56" leaves "-1234.56", which
  // ParseNumber can read.
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') digits += c;
  return digits;
}

class TPostgresReader {
 public:
  explicit TPostgresReader(const TSourceText& source) : FSource(source) {}

  std::unique_ptr<TMemoryDataSet> Load(std::u16string name, const TFormatSettings& fs);

 private:
  // Messages of the server and of libpq name no password; any trace of the
  // one in the URI is taken out all the same.
  [[noreturn]] void Fail(std::string reason) const;
  void Connect();
  PGresult* Run(const std::string& sql);
  void AddCell(TMemoryDataSet& ds, int col, int row);

  // Held by reference, so the source text must outlive the reader.
  const TSourceText& FSource;
  std::unique_ptr<PGconn, Closer> FConn;
  std::unique_ptr<PGresult, Closer> FResult;
  std::vector<TFieldType> FTypes;
};

void TPostgresReader::Fail(std::string reason) const {
  for (const std::string& password : FSource.passwords) {
    for (size_t p; !password.empty() && (p = reason.find(password)) != std::string::npos;)
      reason.replace(p, password.size(), "...");
  }
  throw DataSourceError(FSource.shown, FromUtf8(reason));
}

void TPostgresReader::Connect() {
  // libpq returns a handle even for a failed connection. It is owned before the status test, so
  // its message can be read and PQfinish still runs when Fail throws. Null means there was no
  // memory for the handle.
  FConn.reset(PQconnectdb(FSource.location.c_str()));
  if (!FConn) Fail("cannot connect: out of memory");
  if (PQstatus(FConn.get()) != CONNECTION_OK)
    Fail("cannot connect: " + FirstLine(PQerrorMessage(FConn.get())));
  // Settings of this session only: nothing it runs may write, and values
  // come in forms that do not depend on the server's locale.
  for (const char* setting : {"SET default_transaction_read_only = on", "SET DateStyle = ISO",
                              "SET lc_monetary = 'C'", "SET extra_float_digits = 1"}) {
    std::unique_ptr<PGresult, Closer> r(PQexec(FConn.get(), setting));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) Fail(FirstLine(PQresultErrorMessage(r.get())));
  }
}

void TPostgresReader::AddCell(TMemoryDataSet& ds, int col, int row) {
  PGresult* r = FResult.get();
  // NULL has to be asked for first, since PQgetvalue gives an empty string for it, the same as for
  // an empty text.
  if (PQgetisnull(r, row, col)) return ds.AddNull(col);
  const std::string_view text(PQgetvalue(r, row, col),
                              static_cast<size_t>(PQgetlength(r, row, col)));
  const TFieldType type = FTypes[static_cast<size_t>(col)];
  bool ok = true;
  switch (type) {
    case TFieldType::ftBoolean:
      ds.AddBoolean(col, text == "t");
      return;
    case TFieldType::ftBlob: {
      size_t size = 0;
      // The text form of bytea is escaped. PQunescapeBytea decodes it into a buffer of its own and
      // reports the length, which is needed because the bytes may include zeros. The buffer is
      // ours to free, after AddBytes has read it.
      unsigned char* bytes =
          PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r, row, col)), &size);
      if (bytes == nullptr) Fail("out of memory");
      ds.AddBytes(col, std::string_view(reinterpret_cast<const char*>(bytes), size));
      PQfreemem(bytes);
      return;
    }
    case TFieldType::ftLargeint: {
      int64_t value;
      if ((ok = ParseInteger(text, value))) ds.AddInteger(col, value);
      break;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
      double value;
      const std::string digits = type == TFieldType::ftCurrency ? MoneyDigits(text) : "";
      if ((ok = ParseNumber(type == TFieldType::ftCurrency ? digits : text, value)))
        ds.AddFloat(col, value);
      break;
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
      double value;
      if ((ok = ParseIsoDateTime(WithoutZone(text), value))) ds.AddFloat(col, value);
      break;
    }
    default:
      ds.AddStringUtf8(col, text);
      return;
  }
  if (!ok)
    Fail("row " + std::to_string(row + 1) + ", column " + PQfname(r, col) + ": " +
         ToUtf8(QuoteCell(text)) + " cannot be read as " + ToUtf8(FieldTypeName(type)));
}

std::unique_ptr<TMemoryDataSet> TPostgresReader::Load(std::u16string name,
                                                      const TFormatSettings& fs) {
  Connect();
  std::string sql;
  if (FSource.table) {
    // Quoting lets a name with capitals, spaces or quotes reach the server unchanged. The whole
    // text becomes one identifier, so a dot in it does not separate schema and table. The buffer
    // belongs to libpq's allocator, hence PQfreemem.
    char* quoted = PQescapeIdentifier(FConn.get(), FSource.table->data(), FSource.table->size());
    if (quoted == nullptr) Fail(FirstLine(PQerrorMessage(FConn.get())));
    sql = std::string("SELECT * FROM ") + quoted;
    PQfreemem(quoted);
  } else {
    sql = *FSource.sql;
  }
  // One statement only: the extended protocol refuses a second.
  FResult.reset(PQexecParams(FConn.get(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
  if (PQresultStatus(FResult.get()) != PGRES_TUPLES_OK) {
    const char* primary = PQresultErrorField(FResult.get(), PG_DIAG_MESSAGE_PRIMARY);
    Fail(primary ? std::string(primary) : FirstLine(PQerrorMessage(FConn.get())));
  }
  PGresult* r = FResult.get();
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->SetName(std::move(name));
  ds->SetFormatSettings(fs);
  const int columns = PQnfields(r);
  if (columns == 0) Fail("the query gives no columns");
  for (int col = 0; col < columns; ++col) {
    FTypes.push_back(TypeOf(PQftype(r, col)));
    ds->AddField(FromUtf8(PQfname(r, col)), FTypes.back());
  }
  const int rows = PQntuples(r);
  ds->Reserve(rows);
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < columns; ++col) AddCell(*ds, col, row);
  ds->EndBulkRecords();
  MarkPictureColumns(*ds);
  return ds;
}

}  // namespace

std::unique_ptr<TMemoryDataSet> LoadPostgresDataSet(const TSourceText& source, std::u16string name,
                                                    const TFormatSettings& fs) {
  return TPostgresReader(source).Load(std::move(name), fs);
}

}  // namespace rtfreport
