/*
 * Stores records as columns of native values and reads them back through a movable cursor. Values
 * arrive in one of two ways: Append makes a null record that the setters then fill, or the bulk
 * adders put cells on the columns and EndBulkRecords turns them into records. Text given as UTF-8
 * is decoded straight into the column's arena, and an end offset marks where the cell stops. A
 * read takes the cursor's record number, finds the part of the column that holds it and indexes
 * into that part. ShareRecords lets several cursors use the same columns, and changes to the
 * records are refused while that lasts.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include <rtfreport/platform/memory_dataset.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// Reads the UTF-8 sequence that starts with the byte `*p` (0x80 or above)
// into `o`; a malformed or overlong sequence, a surrogate or a code point
// above U+10FFFF becomes one U+FFFD for its first byte.
inline void DecodeSequence(const unsigned char*& p, const unsigned char* end, char16_t*& o) {
  const unsigned c = *p;
  // A continuation byte (0x80 to 0xBF) cannot start a sequence and gets length 0, which fails the
  // check below.
  const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  uint32_t cp = len == 4 ? (c & 0x07) : len == 3 ? (c & 0x0F) : (c & 0x1F);
  bool ok = len > 0 && end - p >= len;
  // Stops at the first byte that is not a continuation. For E2 82 AC, cp goes 0x02, 0x82, 0x20AC.
  for (int i = 1; ok && i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) ok = false;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. C0 AF yields 0x2F,
  // below 0x80, and is refused.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
  if (!ok) {
    *o++ = u'\uFFFD';
    // Skips one byte, not len, so the bytes after a bad lead are looked at afresh: E2 41 gives
    // U+FFFD and then 'A'.
    ++p;
    return;
  }
  if (cp >= 0x10000) {
    // U+1F600 leaves 0xF600; its upper bits 0x3D and lower bits 0x200 make the pair D83D DE00.
    cp -= 0x10000;
    *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    *o++ = static_cast<char16_t>(cp);
  }
  p += len;
}

// Decodes UTF-8 to UTF-16 at `o` and returns the end of what it wrote. `o`
// has room for as many units as `in` has bytes (UTF-16 never needs more);
// with kReadAhead, 16 bytes after `in` may be read and `o` has room for 16
// units more, so even short texts go through in blocks.
//
// Most text is ASCII: 16 or 8 bytes are widened at once and the units up
// to the first byte above 0x7F kept; writing the rest of the block is
// harmless, it is written over or left beyond the end.
template <bool kReadAhead>
char16_t* DecodeUtf8(std::string_view in, char16_t* o) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* const end = p + in.size();
  while (p < end) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Without read-ahead a full block must remain in the input. That also proves the room at `o`,
    // since the units written so far never outnumber the bytes consumed.
    if (kReadAhead || end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // Interleaving with zero bytes widens each byte to a 16-bit unit: 0x41 becomes 0x0041.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
      // One bit per byte, set for 0x80 and above, so the count of trailing zeros is the length of
      // the ASCII run.
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
      const auto run = static_cast<ptrdiff_t>(high != 0 ? std::countr_zero(high) : 16);
      // With read-ahead the block may reach past the text. For a 5-byte ASCII text the run is at
      // least 5, and the result is cut to 5 units whatever follows.
      if (run >= end - p) return o + (end - p);
      p += run;
      o += run;
      // A run of 16 met no high byte, so there is no sequence at `p` to decode. A shorter run
      // leaves `p` on a high byte, as DecodeSequence requires.
      if (run == 16) continue;
    } else if (end - p >= 8) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFu;
      const auto run = static_cast<ptrdiff_t>(high != 0 ? std::countr_zero(high) : 8);
      p += run;
      o += run;
      // Fewer than 8 bytes may now remain; those go through one at a time in the branch below.
      if (run == 8) continue;
    } else if (*p < 0x80) {
      *o++ = static_cast<char16_t>(*p++);
      continue;
    }
#else
    if (*p < 0x80) {
      *o++ = static_cast<char16_t>(*p++);
      continue;
    }
#endif
    DecodeSequence(p, end, o);
  }
  return o;
}

}  // namespace

// `units` must be at least FSize, as the copy takes everything held. Pointers obtained earlier
// from data() or Room() are invalid afterwards.
void TMemoryDataSet::TextArena::Reallocate(size_t units) {
  auto grown = std::make_unique_for_overwrite<char16_t[]>(units);
  if (FSize > 0) std::memcpy(grown.get(), FUnits.get(), FSize * sizeof(char16_t));
  FUnits = std::move(grown);
  FCapacity = units;
}

namespace {

template <typename Storage>
void TrimStorage(Storage& storage) {
  // The constant 64 spares small columns a pointless copy. With 1000 elements the limit is 1314: a
  // capacity of 1300 stays, one of 1400 is given back.
  if (storage.capacity() > storage.size() + storage.size() / 4 + 64) storage.shrink_to_fit();
}

}  // namespace

void TMemoryDataSet::Column::TrimSlack() {
  TrimStorage(nulls);
  TrimStorage(ints);
  TrimStorage(floats);
  TrimStorage(bools);
  TrimStorage(bytes);
  TrimStorage(ends);
  if (text.capacity() > text.size() + text.size() / 4 + 64) text.ShrinkToFit();
}

// Example: 100 cells here in one part, and `other` with parts at 0 and 50 and 80 cells in all.
// Afterwards the earlier parts start at 0 and 100, the part being filled starts at 150, and there
// are 180 cells.
void TMemoryDataSet::Column::AppendCells(Column& other) {
  // The other column's null bits, moved up by the cells held here.
  if (!other.nulls.empty()) {
    const auto word = static_cast<size_t>(cells >> 6);
    const auto shift = static_cast<unsigned>(cells & 63);
    // One word more than the other column has, for bits the shift pushes over a word boundary. The
    // loop at the end drops it again if it stays zero.
    nulls.resize(word + other.nulls.size() + 1);
    for (size_t i = 0; i < other.nulls.size(); ++i) {
      nulls[word + i] |= other.nulls[i] << shift;
      // With 70 cells here, word is 1 and shift 6. The other column's bit 60 leaves word 1 and
      // lands in word 2 as bit 2, which is record 130. A shift of 0 is skipped because shifting a
      // 64-bit value by 64 is undefined.
      if (shift != 0) nulls[word + i + 1] |= other.nulls[i] >> (64 - shift);
    }
    while (!nulls.empty() && nulls.back() == 0) nulls.pop_back();
  }
  if (other.cells == 0) return;
  // The other column's parts follow, the last of them becoming the part
  // filled now; the one filled here so far keeps only the room it uses.
  Part& current = *this;
  // A part without cells is not kept, so no two parts start at the same record.
  if (cells > first) {
    TrimSlack();
    earlier.push_back(std::move(current));
  }
  for (Part& part : other.earlier) {
    // `cells` must still be the old count here and for `first` below; it is raised last.
    part.first += cells;
    earlier.push_back(std::move(part));
  }
  // Takes over the Part half of the other column; its name, type, null bits and cell count stay
  // behind for the caller to reset.
  current = std::move(static_cast<Part&>(other));
  first += cells;
  cells += other.cells;
}

// Finds the first part that starts after `rec` and steps back one. PartOf calls this for records
// before `first`, so `earlier` is not empty, and its first part starts at record 0, so the step
// back stays in range.
const TMemoryDataSet::Part& TMemoryDataSet::Column::EarlierPartOf(int64_t rec) const {
  auto after = std::upper_bound(earlier.begin(), earlier.end(), rec,
                                [](int64_t r, const Part& part) { return r < part.first; });
  return *(after - 1);
}

std::u16string_view TMemoryDataSet::Column::TextOf(int64_t rec) const {
  const Part& part = PartOf(rec);
  // Offsets count from the start of this part's own arena, so text and offsets must come from the
  // same part. The view holds until that arena is changed.
  const uint32_t start = part.Start(rec);
  return {part.text.data() + start, part.End(rec) - start};
}

std::string_view TMemoryDataSet::Column::BytesOf(int64_t rec) const {
  const Part& part = PartOf(rec);
  const uint32_t start = part.Start(rec);
  return {part.bytes.data() + start, part.End(rec) - start};
}

void TMemoryDataSet::Column::FailTooLarge() const {
  throw EDatabaseError(u"Field '" + name + u"' holds more than " +
                       IntToStr(static_cast<int64_t>(kMaxColumnData)) + u" characters or bytes");
}

// Holds no value of its own: each read looks up the owner's current record, so one field object
// serves the whole dataset as the cursor moves. It keeps references, so the dataset and the column
// must outlive it.
class TMemoryDataSet::TMemoryField : public TField {
 public:
  TMemoryField(const TMemoryDataSet& owner, const Column& column)
      : TField(column.name, column.type), FOwner(owner), FColumn(column) {}

  // No current record reads as null. The getters below do not check for that and need a valid
  // record number.
  bool IsNull() const override { return FOwner.FRecNo < 0 || FColumn.IsNull(FOwner.FRecNo); }

 protected:
  int64_t NativeInteger() const override {
    const int64_t rec = FOwner.FRecNo;
    const Part& part = FColumn.PartOf(rec);
    // Vectors are indexed from the part's first record: record 120 in a part starting at 100 is
    // element 20.
    return part.ints[rec - part.first];
  }
  double NativeFloat() const override {
    const int64_t rec = FOwner.FRecNo;
    const Part& part = FColumn.PartOf(rec);
    return part.floats[rec - part.first];
  }
  bool NativeBoolean() const override {
    const int64_t rec = FOwner.FRecNo;
    const Part& part = FColumn.PartOf(rec);
    return part.bools[rec - part.first] != 0;
  }
  std::u16string_view NativeText() const override { return FColumn.TextOf(FOwner.FRecNo); }
  std::string_view NativeBytes() const override { return FColumn.BytesOf(FOwner.FRecNo); }
  const TFormatSettings& FormatSettings() const override { return FOwner.FFormatSettings; }

 private:
  const TMemoryDataSet& FOwner;
  const Column& FColumn;
};

// Numbers and dates are read and written in the environment's locale, as a
// report's are by default.
TMemoryDataSet::TMemoryDataSet() : FFormatSettings(DefaultFormatSettings()) {}
// Defined here because destroying FFields needs the complete TMemoryField, which the header merely
// declares.
TMemoryDataSet::~TMemoryDataSet() = default;

void TMemoryDataSet::AddField(std::u16string name, TFieldType type) {
  if (FRecordCount > 0) {
    throw EDatabaseError(u"Cannot add field '" + name + u"' to a dataset that holds records");
  }
  TFieldKind kind = FieldKindOf(type);
  if (kind == TFieldKind::fkNone) {
    throw EDatabaseError(u"Field '" + name + u"' has no storable type");
  }
  auto column = std::make_shared<Column>();
  column->name = std::move(name);
  column->type = type;
  column->kind = kind;
  // The field refers to the Column object itself, which keeps its address when the shared pointer
  // moves into FColumns. Both lists use the same index.
  FFields.push_back(std::make_unique<TMemoryField>(*this, *column));
  FColumns.push_back(std::move(column));
}

std::unique_ptr<TMemoryDataSet> TMemoryDataSet::ShareRecords() const {
  auto copy = std::make_unique<TMemoryDataSet>();
  copy->SetName(Name());
  copy->FFormatSettings = FFormatSettings;
  // Copies the pointers, not the columns. The raised use counts are what CheckNotShared looks at,
  // in this dataset as well as in the copy.
  copy->FColumns = FColumns;
  for (const auto& column : FColumns)
    copy->FFields.push_back(std::make_unique<TMemoryField>(*copy, *column));
  copy->FRecordCount = FRecordCount;
  // Needs the record count set above; with 0 the cursor would stand at -1 with Eof set.
  copy->First();
  return copy;
}

// A column held by one dataset is held once; a bulk loader's cells added
// to a shared one would make the two disagree on their records.
void TMemoryDataSet::CheckNotShared() const {
  // The first column is enough to test, as ShareRecords copies the whole list at once.
  if (!FColumns.empty() && FColumns.front().use_count() > 1)
    throw EDatabaseError(u"Cannot change records that another dataset shares");
}

void TMemoryDataSet::RetypeField(int32_t col, TFieldType type) {
  CheckNotShared();
  // A column number out of range raises std::out_of_range here, not EDatabaseError.
  Column& column = *FColumns.at(static_cast<size_t>(col));
  if (FieldKindOf(type) != column.kind) {
    throw EDatabaseError(u"Cannot change field '" + column.name + u"' to type " +
                         std::u16string(FieldTypeName(type)));
  }
  column.type = type;
  // Replaces the field object, so a TField reference taken earlier from Fields(col) must not be
  // used any more.
  FFields[static_cast<size_t>(col)] = std::make_unique<TMemoryField>(*this, column);
}

void TMemoryDataSet::Reserve(int64_t records) {
  auto n = static_cast<size_t>(records);
  for (auto& c : FColumns) {
    switch (c->kind) {
      case TFieldKind::fkInteger:
        c->ints.reserve(n);
        break;
      case TFieldKind::fkFloat:
        c->floats.reserve(n);
        break;
      case TFieldKind::fkBoolean:
        c->bools.reserve(n);
        break;
      default:
        // Text and bytes reserve their end offsets here; room for the contents is asked for
        // through ReserveData.
        c->ends.reserve(n);
        break;
    }
  }
}

void TMemoryDataSet::ReserveData(int32_t col, int64_t units) {
  Column& c = *FColumns.at(static_cast<size_t>(col));
  auto n = static_cast<size_t>(std::min<int64_t>(units, kMaxColumnData));
  if (c.kind == TFieldKind::fkText) c.text.reserve(n);
  if (c.kind == TFieldKind::fkBytes) c.bytes.reserve(n);
}

void TMemoryDataSet::Append() {
  CheckNotShared();
  // AddNull also counts the cell, so columns and record count stay in step, and the setters find
  // an element to overwrite.
  for (int32_t col = 0; col < FieldCount(); ++col) AddNull(col);
  // Like an opened dataset, one that has records stands on the first.
  if (FRecordCount++ == 0) First();
}

void TMemoryDataSet::AddStringUtf8(int32_t col, std::string_view value) {
  Column& c = *FColumns[col];
  // Counts UTF-8 bytes, the upper bound of the units to come, and runs before any change, so a
  // refused value leaves the column as it was. The size is that of the part being filled.
  c.CheckSize(c.text.size() + value.size());
  ++c.cells;
  c.text.SetEnd(DecodeUtf8<false>(value, c.text.Room(value.size())));
  c.ends.push_back(static_cast<uint32_t>(c.text.size()));
}

void TMemoryDataSet::AddStringUtf8ReadAhead(int32_t col, std::string_view value) {
  Column& c = *FColumns[col];
  c.CheckSize(c.text.size() + value.size());
  ++c.cells;
  // The extra room takes the tail of the last block written; SetEnd then leaves it outside the
  // text.
  c.text.SetEnd(DecodeUtf8<true>(value, c.text.Room(value.size() + kReadAhead)));
  c.ends.push_back(static_cast<uint32_t>(c.text.size()));
}

void TMemoryDataSet::AddBytes(int32_t col, std::string_view value) {
  Column& c = *FColumns[col];
  c.CheckSize(c.bytes.size() + value.size());
  ++c.cells;
  c.bytes.insert(c.bytes.end(), value.begin(), value.end());
  c.ends.push_back(static_cast<uint32_t>(c.bytes.size()));
}

void TMemoryDataSet::EndBulkRecords() {
  if (FColumns.empty()) return;
  CheckNotShared();
  const int64_t cells = FColumns.front()->cells;
  for (const auto& c : FColumns) {
    // Thrown before the record count changes, so the cells added so far have not become records.
    if (c->cells != cells) throw EDatabaseError(u"Columns differ in length");
  }
  for (const auto& c : FColumns) c->TrimSlack();
  const bool wasEmpty = FRecordCount == 0;
  // `cells` includes the records already there: 3 records and 2 bulk cells per column make 5.
  FRecordCount = cells;
  if (wasEmpty && FRecordCount > 0) First();
}

// The cells taken over count as records here only after EndBulkRecords. All checks come before the
// first column is moved, so a refusal leaves both datasets unchanged.
void TMemoryDataSet::AppendBulk(TMemoryDataSet& part) {
  bool same = part.FColumns.size() == FColumns.size();
  for (size_t i = 0; same && i < FColumns.size(); ++i) {
    // Compares storage kinds; names and exact types may differ, and this dataset's are kept.
    same = part.FColumns[i]->kind == FColumns[i]->kind;
  }
  if (!same) throw EDatabaseError(u"Cannot append a dataset with other fields");
  CheckNotShared();
  part.CheckNotShared();
  for (size_t i = 0; i < FColumns.size(); ++i) {
    Column& from = *part.FColumns[i];
    FColumns[i]->AppendCells(from);
    Column emptied;
    emptied.name = std::move(from.name);
    emptied.type = from.type;
    emptied.kind = from.kind;
    // Assigns into the existing Column object rather than replacing it, because the fields of
    // `part` refer to it. The fresh value also resets the cell count, null bits and first record,
    // which AppendCells leaves behind.
    from = std::move(emptied);
  }
  part.FRecordCount = 0;
  part.First();
}

// Common gate of the setters, which write to the last record and not to the cursor's. They index
// the part being filled, so cells taken in by AppendBulk need EndBulkRecords before a setter is
// called. fkNone accepts a column of any kind.
TMemoryDataSet::Column& TMemoryDataSet::Settable(int32_t col, TFieldKind kind,
                                                 std::u16string_view typeName) {
  if (col < 0 || col >= FieldCount()) {
    throw EDatabaseError(u"List index out of bounds (" + IntToStr(col) + u")");
  }
  if (FRecordCount == 0) throw EDatabaseError(u"No record to set a value in");
  CheckNotShared();
  Column& c = *FColumns[col];
  if (kind != TFieldKind::fkNone && c.kind != kind) {
    throw EDatabaseError(u"Cannot access field '" + c.name + u"' as type " +
                         std::u16string(typeName));
  }
  return c;
}

void TMemoryDataSet::SetNull(int32_t col) {
  Column& c = Settable(col, TFieldKind::fkNone, u"");
  int64_t rec = FRecordCount - 1;
  // A number or boolean keeps its old value in the vector; the null bit hides it.
  c.MarkNull(rec, true);
  // Drop a text or blob set earlier, so the arena keeps no dead bytes.
  if (c.kind == TFieldKind::fkText) c.text.Truncate(c.Start(rec));
  if (c.kind == TFieldKind::fkBytes) c.bytes.resize(c.Start(rec));
  // End equal to start makes the cell empty. Columns of numbers and booleans have no offsets and
  // skip this.
  if (!c.ends.empty()) c.ends[rec - c.first] = c.Start(rec);
}

void TMemoryDataSet::SetString(int32_t col, std::u16string_view value) {
  Column& c = Settable(col, TFieldKind::fkText, u"String");
  int64_t rec = FRecordCount - 1;
  // The last record's text is the tail of the arena, so cutting back to its start replaces a value
  // set earlier. A text from 10 to 13 replaced by "xy" ends at 12.
  c.text.Truncate(c.Start(rec));
  c.CheckSize(c.text.size() + value.size());
  char16_t* room = c.text.Room(value.size());
  c.text.SetEnd(std::copy(value.begin(), value.end(), room));
  c.ends[rec - c.first] = static_cast<uint32_t>(c.text.size());
  // Append marked the cell null, so without this the value would be stored but still read as null.
  c.MarkNull(rec, false);
}

void TMemoryDataSet::SetStringUtf8(int32_t col, std::string_view value) {
  Column& c = Settable(col, TFieldKind::fkText, u"String");
  int64_t rec = FRecordCount - 1;
  c.text.Truncate(c.Start(rec));
  // UTF-16 never needs more code units than UTF-8 has bytes.
  c.CheckSize(c.text.size() + value.size());
  c.text.SetEnd(DecodeUtf8<false>(value, c.text.Room(value.size())));
  c.ends[rec - c.first] = static_cast<uint32_t>(c.text.size());
  c.MarkNull(rec, false);
}

void TMemoryDataSet::SetInteger(int32_t col, int64_t value) {
  Column& c = Settable(col, TFieldKind::fkInteger, u"Integer");
  c.ints[FRecordCount - 1 - c.first] = value;
  c.MarkNull(FRecordCount - 1, false);
}

void TMemoryDataSet::SetFloat(int32_t col, double value) {
  Column& c = Settable(col, TFieldKind::fkFloat, u"Float");
  c.floats[FRecordCount - 1 - c.first] = value;
  c.MarkNull(FRecordCount - 1, false);
}

void TMemoryDataSet::SetBoolean(int32_t col, bool value) {
  Column& c = Settable(col, TFieldKind::fkBoolean, u"Boolean");
  c.bools[FRecordCount - 1 - c.first] = value ? 1 : 0;
  c.MarkNull(FRecordCount - 1, false);
}

// Shares the float storage with SetFloat; the type named in the error is what differs.
void TMemoryDataSet::SetDateTime(int32_t col, double value) {
  Column& c = Settable(col, TFieldKind::fkFloat, u"DateTime");
  c.floats[FRecordCount - 1 - c.first] = value;
  c.MarkNull(FRecordCount - 1, false);
}

void TMemoryDataSet::SetBytes(int32_t col, std::string_view value) {
  Column& c = Settable(col, TFieldKind::fkBytes, u"Bytes");
  int64_t rec = FRecordCount - 1;
  c.bytes.resize(c.Start(rec));
  c.CheckSize(c.bytes.size() + value.size());
  c.bytes.insert(c.bytes.end(), value.begin(), value.end());
  c.ends[rec - c.first] = static_cast<uint32_t>(c.bytes.size());
  c.MarkNull(rec, false);
}

TField& TMemoryDataSet::Fields(int32_t i) {
  if (i < 0 || i >= FieldCount()) {
    throw EDatabaseError(u"List index out of bounds (" + IntToStr(i) + u")");
  }
  return *FFields[i];
}

// The cursor follows the platform: an empty dataset is at both ends; a move
// that is wanted in a direction not yet exhausted clears both flags, and
// falling short sets the flag of that end while the cursor stays on the
// last record reached.
void TMemoryDataSet::MoveBy(int64_t distance) {
  if (FRecordCount == 0) {
    FBof = FEof = true;
    FRecNo = -1;
    return;
  }
  // Moving on past an end already reported changes nothing.
  if ((distance > 0 && FEof) || (distance < 0 && FBof)) return;
  FBof = FEof = false;
  int64_t target = FRecNo + distance;
  // With 3 records, Next from record 2 aims at 3, so the cursor stays on 2 and Eof is set.
  // Reaching the last record does not set Eof by itself; one more move does.
  if (target >= FRecordCount) {
    FRecNo = FRecordCount - 1;
    FEof = true;
  } else if (target < 0) {
    FRecNo = 0;
    FBof = true;
  } else {
    FRecNo = target;
  }
}

void TMemoryDataSet::First() {
  FRecNo = FRecordCount > 0 ? 0 : -1;
  FBof = true;
  FEof = FRecordCount == 0;
}

void TMemoryDataSet::Next() {
  MoveBy(1);
}
void TMemoryDataSet::Prior() {
  MoveBy(-1);
}

void TMemoryDataSet::Last() {
  // Gives -1 on an empty dataset, the same position First sets.
  FRecNo = FRecordCount - 1;
  FEof = true;
  FBof = FRecordCount == 0;
}

TBookmark TMemoryDataSet::GetBookmark() const {
  return FRecNo;
}

void TMemoryDataSet::GotoBookmark(TBookmark bookmark) {
  // Also refuses the -1 that GetBookmark returns on an empty dataset.
  if (bookmark < 0 || bookmark >= FRecordCount) throw EDatabaseError(u"Record not found");
  FRecNo = bookmark;
  // Cleared even on the first or last record; the flag comes back when a further move falls short.
  FBof = FEof = false;
}

namespace {

// A template because Part is private to the dataset and a free function cannot name it. Capacities
// are counted, so reserved but unused room is included.
template <typename Part>
int64_t PartMemory(const Part& part) {
  return static_cast<int64_t>(part.ints.capacity() * sizeof(int64_t) +
                              part.floats.capacity() * sizeof(double) + part.bools.capacity() +
                              part.text.capacity() * sizeof(char16_t) + part.bytes.capacity() +
                              part.ends.capacity() * sizeof(uint32_t));
}

}  // namespace

// Datasets that share records each report the full amount, so their figures must not be added up.
int64_t TMemoryDataSet::MemoryUsed() const {
  int64_t total = 0;
  for (const auto& c : FColumns) {
    total += static_cast<int64_t>(c->nulls.capacity() * sizeof(uint64_t)) + PartMemory(*c);
    for (const auto& part : c->earlier) total += PartMemory(part);
  }
  return total;
}

}  // namespace rtfreport
