// A dataset held in memory, column by column: one vector of the native type
// per column (int64, double, bool as bytes), texts appended to one UTF-16
// arena per column with end offsets (one of each per part when loaded in
// parts),
// bytes likewise, and a null bitmap. No cell owns a heap block, so a
// million-row customer list costs little more than its text.
//
// Building: AddField for every column, then per record Append and the
// Set* calls for the cells that are not null (they address the record
// appended last). Loaders that know their column kinds may instead add the
// cells in bulk (Add*, then EndBulkRecords). Reading: through the TDataSet
// cursor and the fields.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/format_settings.h>

namespace rtfreport {

class TMemoryDataSet : public TDataSet {
 public:
  TMemoryDataSet();
  ~TMemoryDataSet() override;

  // Another cursor over the same records: the same name, fields and
  // locale, a cursor and fields of its own (on the first record), the
  // storage shared, not copied. Each cursor may serve a thread of its own,
  // which is how one loaded dataset feeds reports on several threads. While
  // the records are shared neither dataset can change them (EDatabaseError
  // "Cannot change records that another dataset shares").
  std::unique_ptr<TMemoryDataSet> ShareRecords() const;

  // Columns can only be added while there are no records. ftUnknown is
  // refused (EDatabaseError "Field 'NAME' has no storable type").
  void AddField(std::u16string name, TFieldType type);
  // Gives column `col` another type of the same kind, also once it holds
  // records: a loader that learns what its bytes are only after reading
  // them (pictures among blobs) says so afterwards. EDatabaseError "Cannot
  // change field 'NAME' to type T" for a type of another kind.
  void RetypeField(int32_t col, TFieldType type);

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

  // Bulk loading: the next cell of column `col`, one Add* call per column
  // of each record and of the column's kind (unchecked: a loader decides
  // the kinds once, from the fields it added). Nothing becomes a record
  // before EndBulkRecords, which raises EDatabaseError "Columns differ in
  // length" when the columns did not all get the same number of cells,
  // and gives back storage reserved in excess.
  void AddNull(int32_t col);
  void AddStringUtf8(int32_t col, std::string_view value);
  // The same when the kReadAhead bytes after `value` may be read too (it
  // lies inside a larger buffer): short texts then decode in whole blocks.
  static constexpr size_t kReadAhead = 16;
  void AddStringUtf8ReadAhead(int32_t col, std::string_view value);
  void AddInteger(int32_t col, int64_t value);
  void AddFloat(int32_t col, double value);
  void AddBoolean(int32_t col, bool value);
  void AddBytes(int32_t col, std::string_view value);
  void EndBulkRecords();
  // Bulk loading in parts: the cells another dataset holds (its records
  // and the cells added to it in bulk) become the next cells of each
  // column here, as if added one by one, and `part` is left empty. Its
  // values stay where they are, only null bits are copied.
  // The fields must be of the same kinds in the same order (EDatabaseError
  // "Cannot append a dataset with other fields" otherwise).
  void AppendBulk(TMemoryDataSet& part);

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

  // Texts and blobs are addressed by 32-bit end offsets: half the index
  // memory of 64-bit ones, at the price of this limit per column.
  static constexpr uint64_t kMaxColumnData = UINT32_MAX;

  // The UTF-16 units of a text column, one record's after another. Unlike
  // a vector it does not zero the room it makes: a cell is decoded straight
  // into it and only what was written is kept.
  class TextArena {
   public:
    TextArena() = default;
    TextArena(TextArena&& other) noexcept { *this = std::move(other); }
    TextArena& operator=(TextArena&& other) noexcept {
      FUnits = std::move(other.FUnits);
      FSize = std::exchange(other.FSize, 0);
      FCapacity = std::exchange(other.FCapacity, 0);
      return *this;
    }

    const char16_t* data() const { return FUnits.get(); }
    size_t size() const { return FSize; }
    size_t capacity() const { return FCapacity; }
    void reserve(size_t units) {
      if (units > FCapacity) Reallocate(units);
    }
    // Room for `units` more after the end; SetEnd then keeps what was written.
    char16_t* Room(size_t units) {
      if (FCapacity - FSize < units) Reallocate(std::max(FSize + units, 2 * FCapacity));
      return FUnits.get() + FSize;
    }
    void SetEnd(const char16_t* end) { FSize = static_cast<size_t>(end - FUnits.get()); }
    // Only ever shortens.
    void Truncate(size_t units) { FSize = std::min(FSize, units); }
    void ShrinkToFit() {
      if (FCapacity > FSize) Reallocate(FSize);
    }

   private:
    void Reallocate(size_t units);

    std::unique_ptr<char16_t[]> FUnits;
    size_t FSize = 0;
    size_t FCapacity = 0;
  };

  // The values of a stretch of a column's records, from record `first`
  // on. A column is filled as one part; joining datasets loaded in parts
  // (AppendBulk) keeps each part's storage where it was filled.
  struct Part {
    int64_t first = 0;
    std::vector<int64_t> ints;
    std::vector<double> floats;
    std::vector<uint8_t> bools;
    TextArena text;
    std::vector<char> bytes;
    std::vector<uint32_t> ends;  // end offset of each record's text or bytes

    // Where the text or bytes of record `rec` start.
    uint32_t Start(int64_t rec) const { return rec == first ? 0 : ends[rec - first - 1]; }
    uint32_t End(int64_t rec) const { return ends[rec - first]; }
  };

  // A column's storage: the part filled now, and the parts before it.
  struct Column : Part {
    std::u16string name;
    TFieldType type;
    TFieldKind kind;
    // Bit set: the cell is null. Words after the last null cell are left
    // out, so a column without nulls costs nothing here.
    std::vector<uint64_t> nulls;
    int64_t cells = 0;          // records, and the cells added in bulk after them
    std::vector<Part> earlier;  // by `first`, all before this one's

    bool IsNull(int64_t rec) const {
      const auto word = static_cast<size_t>(rec >> 6);
      return word < nulls.size() && ((nulls[word] >> (rec & 63)) & 1u);
    }
    void MarkNull(int64_t rec, bool isNull) {
      const auto word = static_cast<size_t>(rec >> 6);
      const uint64_t bit = uint64_t{1} << (rec & 63);
      if (isNull) {
        if (word >= nulls.size()) nulls.resize(word + 1);
        nulls[word] |= bit;
      } else if (word < nulls.size()) {
        nulls[word] &= ~bit;
      }
    }
    // The part holding record `rec`.
    const Part& PartOf(int64_t rec) const { return rec >= first ? *this : EarlierPartOf(rec); }
    const Part& EarlierPartOf(int64_t rec) const;
    std::u16string_view TextOf(int64_t rec) const;
    std::string_view BytesOf(int64_t rec) const;
    void CheckSize(size_t size) const {
      if (size > kMaxColumnData) FailTooLarge();
    }
    [[noreturn]] void FailTooLarge() const;
    // Gives back room a loader reserved or grew and did not fill, when it
    // is more than a quarter of what is held.
    void TrimSlack();
    // Appends the cells of `other`, a column of the same kind, taking over
    // its parts.
    void AppendCells(Column& other);
  };

  Column& Settable(int32_t col, TFieldKind kind, std::u16string_view typeName);
  void MoveBy(int64_t distance);
  // Refuses a change to records shared with another dataset.
  void CheckNotShared() const;

  // Shared by the datasets ShareRecords made, read by all of them.
  std::vector<std::shared_ptr<Column>> FColumns;
  std::vector<std::unique_ptr<TMemoryField>> FFields;
  int64_t FRecordCount = 0;
  int64_t FRecNo = -1;
  bool FBof = true;
  bool FEof = true;
  TFormatSettings FFormatSettings;
};

inline void TMemoryDataSet::AddNull(int32_t col) {
  Column& c = *FColumns[col];
  c.MarkNull(c.cells++, true);
  switch (c.kind) {
    case TFieldKind::fkInteger:
      c.ints.push_back(0);
      break;
    case TFieldKind::fkFloat:
      c.floats.push_back(0);
      break;
    case TFieldKind::fkBoolean:
      c.bools.push_back(0);
      break;
    case TFieldKind::fkText:
      c.ends.push_back(static_cast<uint32_t>(c.text.size()));
      break;
    case TFieldKind::fkBytes:
      c.ends.push_back(static_cast<uint32_t>(c.bytes.size()));
      break;
    case TFieldKind::fkNone:
      break;
  }
}

inline void TMemoryDataSet::AddInteger(int32_t col, int64_t value) {
  Column& c = *FColumns[col];
  ++c.cells;
  c.ints.push_back(value);
}

inline void TMemoryDataSet::AddFloat(int32_t col, double value) {
  Column& c = *FColumns[col];
  ++c.cells;
  c.floats.push_back(value);
}

inline void TMemoryDataSet::AddBoolean(int32_t col, bool value) {
  Column& c = *FColumns[col];
  ++c.cells;
  c.bools.push_back(value ? 1 : 0);
}

}  // namespace rtfreport
