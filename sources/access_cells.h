// The cells of an Access table on their way from the reading process to
// the program: the reader hands them to a TAccessCells; the writer turns
// them into bytes for the pipe, and the replay adds those bytes to a
// dataset. Columns come first, then the cells row by row, column by column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/sources/child_read.h>

namespace rtfreport {

class TAccessCells {
 public:
  virtual ~TAccessCells() = default;
  virtual void Field(std::string_view name, TFieldType type) = 0;
  virtual void Null() = 0;
  virtual void Boolean(bool value) = 0;
  virtual void Integer(int64_t value) = 0;
  virtual void Float(double value) = 0;
  virtual void Bytes(std::string_view value) = 0;
  virtual void Text(std::string_view utf8) = 0;
};

// Each item as a tag byte and its value in the machine's own byte order
// (both ends are this program).
class TAccessCellWriter : public TAccessCells {
 public:
  explicit TAccessCellWriter(TChildOutput& out) : FOut(out) {}
  void Field(std::string_view name, TFieldType type) override;
  void Null() override;
  void Boolean(bool value) override;
  void Integer(int64_t value) override;
  void Float(double value) override;
  void Bytes(std::string_view value) override;
  void Text(std::string_view utf8) override;

 private:
  // The tag, then `size` bytes of the value.
  void WriteFixed(char tag, const void* value, size_t size);
  // The tag, the value's length (64 bits), then its bytes.
  void WriteCounted(char tag, std::string_view value);
  TChildOutput& FOut;
};

// Adds the fields and cells `bytes` holds to `ds` (without ending the bulk
// records). Bytes that are no such stream raise EDataSourceError.
void ReplayAccessCells(std::string_view bytes, TMemoryDataSet& ds);

}  // namespace rtfreport
