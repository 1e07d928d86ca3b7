#include <rtfreport/sources/access_source.h>

// glib first: mdbtools.h includes it inside extern "C", where its C++
// parts do not compile.
#include <glib.h>
#include <mdbtools.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <vector>

#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/access_cells.h>
#include <rtfreport/sources/access_file_check.h>
#include <rtfreport/sources/cell_values.h>
#include <rtfreport/sources/child_read.h>
#include <rtfreport/sources/db_values.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {

namespace {

uint32_t Le(std::string_view b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint32_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
  return v;
}

template <typename T>
T Raw(const unsigned char* page, int start) {
  T value;
  std::memcpy(&value, page + start, sizeof value);  // little-endian, as the file
  return value;
}

// A Single as the decimal it shows (0.15, not 0.150000005960464), as
// Access itself prints it.
double SingleAsDouble(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  double result = value;
  std::from_chars(text, end, result);
  return result;
}

// Memos and OLE objects may be large; a bound column gets this much room.
constexpr size_t kBindSize = size_t{1} << 20;

TFieldType TypeOf(int mdbType) {
  switch (mdbType) {
    case MDB_BOOL:
      return TFieldType::ftBoolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
      return TFieldType::ftInteger;
    case MDB_MONEY:
      return TFieldType::ftCurrency;
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
      return TFieldType::ftFloat;
    case MDB_DATETIME:
      return TFieldType::ftDateTime;
    case MDB_BINARY:
    case MDB_OLE:
      return TFieldType::ftBlob;
    case MDB_MEMO:
      return TFieldType::ftMemo;
    default:  // text, replication ids, complex columns: as the library writes them
      return TFieldType::ftString;
  }
}

// Whether the library converts the column to text for us.
bool IsBound(int mdbType) {
  switch (mdbType) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_BINARY:
      return false;
    default:
      return true;
  }
}

struct Column {
  MdbColumn* col;
  TFieldType type;
  std::vector<char> buffer;  // bound columns
  int length = 0;
};

class TAccessReader {
 public:
  explicit TAccessReader(const TSourceText& source) : FSource(source) {}
  ~TAccessReader() {
    if (FTable) mdb_free_tabledef(FTable);
    if (FMdb) mdb_close(FMdb);
  }

  void Read(TAccessCells& out);

 private:
  [[noreturn]] void Fail(std::u16string_view reason) const {
    throw DataSourceError(FSource.shown, reason);
  }
  void Open();
  void ReadCell(TAccessCells& out, size_t i, int64_t row);

  const TSourceText& FSource;
  MdbHandle* FMdb = nullptr;
  MdbTableDef* FTable = nullptr;
  std::vector<Column> FColumns;
};

void TAccessReader::Open() {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FSource.location, ec)) Fail(u"no such database file");
  FMdb = mdb_open(FSource.location.c_str(), MDB_NOFLAGS);
  if (FMdb == nullptr) Fail(u"not an Access database");
  if (!mdb_read_catalog(FMdb, MDB_TABLE)) Fail(u"not an Access database (no catalog)");
  std::string table = *FSource.table;
  FTable = mdb_read_table_by_name(FMdb, table.data(), MDB_TABLE);
  if (FTable == nullptr) Fail(u"no such table: " + FromUtf8(table));
  mdb_set_bind_size(FMdb, kBindSize);
  // A damaged definition may promise more columns than it describes.
  if (mdb_read_columns(FTable) == nullptr || FTable->columns == nullptr ||
      FTable->columns->len != FTable->num_cols)
    Fail(u"damaged table definition: " + FromUtf8(table));
  mdb_rewind_table(FTable);
  FColumns.resize(FTable->num_cols);
  for (unsigned i = 0; i < FTable->num_cols; ++i) {
    Column& c = FColumns[i];
    c.col = static_cast<MdbColumn*>(g_ptr_array_index(FTable->columns, i));
    c.type = TypeOf(c.col->col_type);
    if (IsBound(c.col->col_type)) {
      c.buffer.resize(kBindSize);
      mdb_bind_column(FTable, static_cast<int>(i + 1), c.buffer.data(), &c.length);
    }
  }
}

void TAccessReader::ReadCell(TAccessCells& out, size_t i, int64_t row) {
  Column& c = FColumns[i];
  const MdbColumn& col = *c.col;
  const unsigned char* page = FMdb->pg_buf;
  const int at = col.cur_value_start;
  // A Yes/No value is the null flag itself: set means No.
  if (col.col_type == MDB_BOOL) return out.Boolean(col.cur_value_len == 0);
  if (col.cur_value_len == 0) return out.Null();
  // The library hands over where a value stands in its page buffer as the
  // row says; in a damaged row that may lie outside the page.
  if (!IsBound(col.col_type) &&
      (at < 0 || col.cur_value_len < 0 || at + col.cur_value_len > FMdb->fmt->pg_size ||
       at + col.cur_value_len > static_cast<int>(sizeof FMdb->pg_buf)))
    Fail(u"row " + IntToStr(row) + u", column " + FromUtf8(col.name) +
         u": the value lies outside its page (damaged file)");
  switch (col.col_type) {
    case MDB_BYTE:
      return out.Integer(page[at]);
    case MDB_INT:
      return out.Integer(Raw<int16_t>(page, at));
    case MDB_LONGINT:
      return out.Integer(Raw<int32_t>(page, at));
    case MDB_MONEY:
      return out.Float(static_cast<double>(Raw<int64_t>(page, at)) / 10000.0);
    case MDB_FLOAT:
      return out.Float(SingleAsDouble(Raw<float>(page, at)));
    case MDB_DOUBLE:
    case MDB_DATETIME:  // days since 1899-12-30, as the platform counts them
      return out.Float(Raw<double>(page, at));
    case MDB_BINARY:
      return out.Bytes(std::string_view(reinterpret_cast<const char*>(page + at),
                                        static_cast<size_t>(col.cur_value_len)));
    case MDB_OLE: {
      size_t size = 0;
      void* data = mdb_ole_read_full(FMdb, c.col, &size);
      if (data == nullptr) return out.Null();
      out.Bytes(UnwrapAccessOle(std::string_view(static_cast<const char*>(data), size)));
      free(data);
      return;
    }
    default:
      break;
  }
  const std::string_view text(
      c.buffer.data(), std::min(static_cast<size_t>(std::max(c.length, 0)), c.buffer.size()));
  if (text.empty()) return out.Null();
  if (c.type == TFieldType::ftFloat) {  // a decimal, written out by the library
    double value;
    if (!ParseNumber(text, value))
      Fail(u"row " + IntToStr(row) + u", column " + FromUtf8(col.name) + u": " + QuoteCell(text) +
           u" is not a number");
    return out.Float(value);
  }
  out.Text(text);
}

void TAccessReader::Read(TAccessCells& out) {
  Open();
  for (const Column& c : FColumns) out.Field(c.col->name, c.type);
  int64_t row = 0;
  while (mdb_fetch_row(FTable)) {
    ++row;
    for (size_t i = 0; i < FColumns.size(); ++i) ReadCell(out, i, row);
  }
}

std::u16string SecondsText(std::chrono::milliseconds limit) {
  const int64_t ms = limit.count();
  std::u16string text = IntToStr(ms / 1000);
  if (ms % 1000 >= 100) text += u"." + IntToStr(ms % 1000 / 100);
  return text + u" s";
}

}  // namespace

// The wrapper: a header (signature 0x1C15, its own size at byte 2, the
// object's name and class), then the OLE 1.0 stream: version, format
// (2: embedded), the class, topic and item names each after its length,
// the object's size and the object.
std::string_view UnwrapAccessOle(std::string_view b) {
  if (b.size() < 4 || Le(b, 0, 2) != 0x1C15) return b;
  size_t at = Le(b, 2, 2);
  auto skip = [&](size_t n) { return at + n <= b.size() ? (at += n, true) : false; };
  if (!skip(4) || at + 4 > b.size() || Le(b, at, 4) != 2 || !skip(4)) return b;
  for (int name = 0; name < 3; ++name) {
    if (at + 4 > b.size()) return b;
    const size_t length = Le(b, at, 4);
    if (!skip(4) || !skip(length)) return b;
  }
  if (at + 4 > b.size()) return b;
  const size_t size = Le(b, at, 4);
  if (!skip(4) || size > b.size() - at) return b;
  std::string_view object = b.substr(at, size);
  // Paint pads its bitmap: the file ends where its header says.
  if (object.size() > 6 && object.substr(0, 2) == "BM" && Le(object, 2, 4) <= object.size() &&
      Le(object, 2, 4) > 14)
    object = object.substr(0, Le(object, 2, 4));
  return object;
}

std::unique_ptr<TMemoryDataSet> LoadAccessDataSet(const TSourceText& source, std::u16string name,
                                                  const TFormatSettings& fs) {
  CheckAccessFile(source);
  // The library trusts the file: a damaged one can crash it or send it
  // round in circles. It reads in a child process, which sends the cells
  // back.
  const TChildRead read = ReadInChild(
      [&](TChildOutput& pipe) {
        TAccessCellWriter out(pipe);
        TAccessReader(source).Read(out);
      },
      AccessReadLimit(source), AccessMemoryLimit(source));
  switch (read.kind) {
    case TChildRead::crFailed:
      throw EDataSourceError(FromUtf8(read.bytes));
    case TChildRead::crSignal:
      throw DataSourceError(source.shown, u"the Access library crashed reading the file (signal " +
                                              IntToStr(read.signal) +
                                              u"): it is damaged or of a kind it cannot read");
    case TChildRead::crTimeout:
      throw DataSourceError(source.shown,
                            u"the Access library did not finish reading the file within " +
                                SecondsText(AccessReadLimit(source)) +
                                u": it is damaged or of a kind it cannot read");
    case TChildRead::crMemory:
      throw DataSourceError(
          source.shown, u"the Access library took more than " +
                            IntToStr(static_cast<int64_t>(AccessMemoryLimit(source) >> 20)) +
                            u" MiB reading the file: it is damaged or of a kind it cannot read");
    case TChildRead::crDone:
      break;
  }
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->SetName(std::move(name));
  ds->SetFormatSettings(fs);
  ReplayAccessCells(read.bytes, *ds);
  ds->EndBulkRecords();
  MarkPictureColumns(*ds);
  return ds;
}

}  // namespace rtfreport
