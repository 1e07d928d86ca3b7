/*
 * Turns table cells into a flat byte stream and back. The writer puts a one-letter tag before each
 * item, then a fixed-size value or a 64-bit length with its bytes; the replay reads them in the
 * same order into a dataset. The stream carries no row marks, so the replay derives the rows from
 * the number of fields seen.
 */
#include <cstring>

#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/access_cells.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {

namespace {

enum : char {
  kField = 'C',
  kNull = 'N',
  kBoolean = 'B',
  kInteger = 'I',
  kFloat = 'F',
  kBytes = 'Y',
  kText = 'T',
};

}  // namespace

void TAccessCellWriter::WriteFixed(char tag, const void* value, size_t size) {
  FOut.Write(&tag, 1);
  FOut.Write(value, size);
}

void TAccessCellWriter::WriteCounted(char tag, std::string_view value) {
  const uint64_t size = value.size();
  WriteFixed(tag, &size, sizeof size);
  FOut.Write(value.data(), value.size());
}

// A field named "Id" takes 12 bytes: 1 for the tag, 8 for the length, 2 for the name and 1 for the
// type code.
void TAccessCellWriter::Field(std::string_view name, TFieldType type) {
  const auto code = static_cast<uint8_t>(type);
  WriteCounted(kField, name);
  FOut.Write(&code, 1);
}

void TAccessCellWriter::Null() {
  WriteFixed(kNull, nullptr, 0);
}

void TAccessCellWriter::Boolean(bool value) {
  const uint8_t b = value ? 1 : 0;
  WriteFixed(kBoolean, &b, 1);
}

void TAccessCellWriter::Integer(int64_t value) {
  WriteFixed(kInteger, &value, sizeof value);
}

void TAccessCellWriter::Float(double value) {
  WriteFixed(kFloat, &value, sizeof value);
}

void TAccessCellWriter::Bytes(std::string_view value) {
  WriteCounted(kBytes, value);
}

void TAccessCellWriter::Text(std::string_view utf8) {
  WriteCounted(kText, utf8);
}

namespace {

// The views it returns point into the bytes it was given, which must outlive them.
class TCellReader {
 public:
  explicit TCellReader(std::string_view bytes) : FBytes(bytes) {}
  bool AtEnd() const { return FOffset == FBytes.size(); }
  char Tag() { return Take(1)[0]; }
  template <typename T>
  T Value() {
    T v;
    // Values follow one-byte tags and may sit at any offset, so they are copied out rather than
    // read in place.
    std::memcpy(&v, Take(sizeof v).data(), sizeof v);
    return v;
  }
  std::string_view TakeCounted() { return Take(Value<uint64_t>()); }

 private:
  std::string_view Take(uint64_t n) {
    // Compared with what is left, because FOffset + n could wrap for a huge length in the stream.
    if (n > FBytes.size() - FOffset) Broken();
    const std::string_view v = FBytes.substr(FOffset, n);
    FOffset += n;
    return v;
  }
  [[noreturn]] static void Broken() {
    throw EDataSourceError(u"the cells of an Access table came back damaged");
  }
  std::string_view FBytes;
  size_t FOffset = 0;
};

}  // namespace

void ReplayAccessCells(std::string_view bytes, TMemoryDataSet& ds) {
  TCellReader in(bytes);
  int32_t columns = 0, column = 0;
  while (!in.AtEnd()) {
    const char tag = in.Tag();
    if (tag == kField) {
      const std::string_view name = in.TakeCounted();
      ds.AddField(FromUtf8(name), static_cast<TFieldType>(in.Value<uint8_t>()));
      ++columns;
      continue;
    }
    // A cell before the first field has no column to go to.
    if (columns == 0) throw EDataSourceError(u"the cells of an Access table came back damaged");
    switch (tag) {
      case kNull:
        ds.AddNull(column);
        break;
      case kBoolean:
        ds.AddBoolean(column, in.Value<uint8_t>() != 0);
        break;
      case kInteger:
        ds.AddInteger(column, in.Value<int64_t>());
        break;
      case kFloat:
        ds.AddFloat(column, in.Value<double>());
        break;
      case kBytes:
        ds.AddBytes(column, in.TakeCounted());
        break;
      case kText:
        ds.AddStringUtf8(column, in.TakeCounted());
        break;
      default:
        throw EDataSourceError(u"the cells of an Access table came back damaged");
    }
    // With 3 columns, cells go to 0, 1, 2, and the fourth starts again at 0.
    if (++column == columns) column = 0;
  }
}

}  // namespace rtfreport
