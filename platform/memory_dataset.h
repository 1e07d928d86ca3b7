// A dataset held in memory, column by column: one vector of the native type
// per column (int64, double, bool as bytes), texts appended to one UTF-16
// arena per column with end offsets, bytes likewise, and a null bitmap. No
// cell owns a heap block, so a million-row customer list costs little more
// than its text.
//
// Building: AddField for every column, then per record Append and the
// Set* calls for the cells that are not null (they address the record
// appended last). Reading: through the TDataSet cursor and the fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset.h"
#include "platform/format_settings.h"

namespace rtfreport {

class TMemoryDataSet : public TDataSet {
 public:
  TMemoryDataSet();
  ~TMemoryDataSet() override;

  // Columns can only be added while there are no records. ftUnknown is
  // refused (EDatabaseError "Field 'NAME' has no storable type").
  void AddField(std::u16string name, TFieldType type);

  // Capacity hints for loaders that know their sizes up front: records, and
  // the code units (text) or bytes (blobs) a column will hold in all.
  void Reserve(int64_t records);
  void ReserveData(int32_t col, int64_t units);

  // A new record with every cell null. The cursor does not move, except
  // that the first record appended puts it on that record (Bof).
  void Append();
  // Cells of the record appended last. A setter of the wrong kind for the
  // column raises EDatabaseError "Cannot access field 'NAME' as type T".
  void SetNull(int32_t col);
  void SetString(int32_t col, std::u16string_view value);
  // UTF-8 decoded straight into the column (invalid sequences become
  // U+FFFD); for text columns.
  void SetStringUtf8(int32_t col, std::string_view value);
  void SetInteger(int32_t col, int64_t value);
  void SetFloat(int32_t col, double value);
  void SetBoolean(int32_t col, bool value);
  void SetDateTime(int32_t col, double value);
  void SetBytes(int32_t col, std::string_view value);

  // The locale AsString writes numbers and dates in (and text fields are
  // read as numbers and dates with).
  void SetFormatSettings(const TFormatSettings& fs) { FFormatSettings = fs; }
  const TFormatSettings& FormatSettings() const { return FFormatSettings; }

  int32_t FieldCount() const override { return static_cast<int32_t>(FColumns.size()); }
  TField& Fields(int32_t i) override;
  bool Eof() const override { return FEof; }
  bool Bof() const override { return FBof; }
  void First() override;
  void Next() override;
  void Prior() override;
  void Last() override;
  int64_t RecordCount() const override { return FRecordCount; }
  // The record number; -1 on an empty dataset.
  TBookmark GetBookmark() const override;
  void GotoBookmark(TBookmark bookmark) override;

  // The current record from 0; -1 when there is none.
  int64_t RecNo() const { return FRecNo; }
  // Bytes held by the columns, for measurements.
  int64_t MemoryUsed() const;

 private:
  class TMemoryField;
  struct Column;

  Column& Settable(int32_t col, TFieldKind kind, std::u16string_view typeName);
  void MoveBy(int64_t distance);

  std::vector<std::unique_ptr<Column>> FColumns;
  std::vector<std::unique_ptr<TMemoryField>> FFields;
  int64_t FRecordCount = 0;
  int64_t FRecNo = -1;
  bool FBof = true;
  bool FEof = true;
  TFormatSettings FFormatSettings;
};

}  // namespace rtfreport
