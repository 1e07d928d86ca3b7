#include "platform/memory_dataset.h"

#include <algorithm>
#include <limits>

#include "platform/ustring.h"

namespace rtfreport {

namespace {

// Texts and blobs are addressed by 32-bit end offsets: half the index memory
// of 64-bit ones, at the price of this limit per column.
constexpr uint64_t kMaxColumnData = std::numeric_limits<uint32_t>::max();

// Appends UTF-8 decoded to UTF-16; a malformed or overlong sequence, a
// surrogate or a code point above U+10FFFF becomes one U+FFFD per byte.
// UTF-16 never needs more code units than UTF-8 has bytes, so the room is
// made once and trimmed after.
void AppendUtf8(std::vector<char16_t>& out, std::string_view in) {
  const size_t base = out.size();
  out.resize(base + in.size());
  char16_t* o = out.data() + base;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = p + in.size();
  while (p < end) {
    unsigned c = *p;
    if (c < 0x80) {
      *o++ = static_cast<char16_t>(c);
      ++p;
      continue;
    }
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    uint32_t cp = len == 4 ? (c & 0x07) : len == 3 ? (c & 0x0F) : (c & 0x1F);
    bool ok = len > 0 && end - p >= len;
    for (int i = 1; ok && i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      *o++ = u'\uFFFD';
      ++p;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
    p += len;
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

}  // namespace

struct TMemoryDataSet::Column {
  std::u16string name;
  TFieldType type;
  TFieldKind kind;
  std::vector<uint64_t> nulls;  // bit set: the cell is null
  std::vector<int64_t> ints;
  std::vector<double> floats;
  std::vector<uint8_t> bools;
  std::vector<char16_t> text;
  std::vector<char> bytes;
  std::vector<uint32_t> ends;  // end offset of each record's text or bytes

  bool IsNull(int64_t rec) const { return (nulls[rec >> 6] >> (rec & 63)) & 1u; }
  void MarkNull(int64_t rec, bool isNull) {
    uint64_t bit = uint64_t{1} << (rec & 63);
    if (isNull) {
      nulls[rec >> 6] |= bit;
    } else {
      nulls[rec >> 6] &= ~bit;
    }
  }
  uint32_t Start(int64_t rec) const { return rec == 0 ? 0 : ends[rec - 1]; }
  void CheckSize(size_t size) const {
    if (size > kMaxColumnData) {
      throw EDatabaseError(u"Field '" + name + u"' holds more than " +
                           IntToStr(static_cast<int64_t>(kMaxColumnData)) +
                           u" characters or bytes");
    }
  }
};

class TMemoryDataSet::TMemoryField : public TField {
 public:
  TMemoryField(const TMemoryDataSet& owner, const Column& column)
      : TField(column.name, column.type), FOwner(owner), FColumn(column) {}

  bool IsNull() const override { return FOwner.FRecNo < 0 || FColumn.IsNull(FOwner.FRecNo); }

 protected:
  int64_t NativeInteger() const override { return FColumn.ints[FOwner.FRecNo]; }
  double NativeFloat() const override { return FColumn.floats[FOwner.FRecNo]; }
  bool NativeBoolean() const override { return FColumn.bools[FOwner.FRecNo] != 0; }
  std::u16string_view NativeText() const override {
    int64_t rec = FOwner.FRecNo;
    uint32_t start = FColumn.Start(rec);
    return {FColumn.text.data() + start, FColumn.ends[rec] - start};
  }
  std::string_view NativeBytes() const override {
    int64_t rec = FOwner.FRecNo;
    uint32_t start = FColumn.Start(rec);
    return {FColumn.bytes.data() + start, FColumn.ends[rec] - start};
  }
  const TFormatSettings& FormatSettings() const override { return FOwner.FFormatSettings; }

 private:
  const TMemoryDataSet& FOwner;
  const Column& FColumn;
};

TMemoryDataSet::TMemoryDataSet() = default;
TMemoryDataSet::~TMemoryDataSet() = default;

void TMemoryDataSet::AddField(std::u16string name, TFieldType type) {
  if (FRecordCount > 0) {
    throw EDatabaseError(u"Cannot add field '" + name + u"' to a dataset that holds records");
  }
  TFieldKind kind = FieldKindOf(type);
  if (kind == TFieldKind::fkNone) {
    throw EDatabaseError(u"Field '" + name + u"' has no storable type");
  }
  auto column = std::make_unique<Column>();
  column->name = std::move(name);
  column->type = type;
  column->kind = kind;
  FFields.push_back(std::make_unique<TMemoryField>(*this, *column));
  FColumns.push_back(std::move(column));
}

void TMemoryDataSet::Reserve(int64_t records) {
  auto n = static_cast<size_t>(records);
  for (auto& c : FColumns) {
    c->nulls.reserve((n + 63) / 64);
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
  int64_t rec = FRecordCount;
  for (auto& c : FColumns) {
    if ((rec & 63) == 0) c->nulls.push_back(0);
    c->MarkNull(rec, true);
    switch (c->kind) {
      case TFieldKind::fkInteger:
        c->ints.push_back(0);
        break;
      case TFieldKind::fkFloat:
        c->floats.push_back(0);
        break;
      case TFieldKind::fkBoolean:
        c->bools.push_back(0);
        break;
      case TFieldKind::fkText:
        c->ends.push_back(static_cast<uint32_t>(c->text.size()));
        break;
      case TFieldKind::fkBytes:
        c->ends.push_back(static_cast<uint32_t>(c->bytes.size()));
        break;
      case TFieldKind::fkNone:
        break;
    }
  }
  // Like an opened dataset, one that has records stands on the first.
  if (FRecordCount++ == 0) First();
}

TMemoryDataSet::Column& TMemoryDataSet::Settable(int32_t col, TFieldKind kind,
                                                 std::u16string_view typeName) {
  if (col < 0 || col >= FieldCount()) {
    throw EDatabaseError(u"List index out of bounds (" + IntToStr(col) + u")");
  }
  if (FRecordCount == 0) throw EDatabaseError(u"No record to set a value in");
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
  c.MarkNull(rec, true);
  // Drop a text or blob set earlier, so the arena keeps no dead bytes.
  if (c.kind == TFieldKind::fkText) c.text.resize(c.Start(rec));
  if (c.kind == TFieldKind::fkBytes) c.bytes.resize(c.Start(rec));
  if (!c.ends.empty()) c.ends[rec] = c.Start(rec);
}

void TMemoryDataSet::SetString(int32_t col, std::u16string_view value) {
  Column& c = Settable(col, TFieldKind::fkText, u"String");
  int64_t rec = FRecordCount - 1;
  c.text.resize(c.Start(rec));
  c.CheckSize(c.text.size() + value.size());
  c.text.insert(c.text.end(), value.begin(), value.end());
  c.ends[rec] = static_cast<uint32_t>(c.text.size());
  c.MarkNull(rec, false);
}

void TMemoryDataSet::SetStringUtf8(int32_t col, std::string_view value) {
  Column& c = Settable(col, TFieldKind::fkText, u"String");
  int64_t rec = FRecordCount - 1;
  c.text.resize(c.Start(rec));
  // UTF-16 never needs more code units than UTF-8 has bytes.
  c.CheckSize(c.text.size() + value.size());
  AppendUtf8(c.text, value);
  c.ends[rec] = static_cast<uint32_t>(c.text.size());
  c.MarkNull(rec, false);
}

void TMemoryDataSet::SetInteger(int32_t col, int64_t value) {
  Column& c = Settable(col, TFieldKind::fkInteger, u"Integer");
  c.ints[FRecordCount - 1] = value;
  c.MarkNull(FRecordCount - 1, false);
}

void TMemoryDataSet::SetFloat(int32_t col, double value) {
  Column& c = Settable(col, TFieldKind::fkFloat, u"Float");
  c.floats[FRecordCount - 1] = value;
  c.MarkNull(FRecordCount - 1, false);
}

void TMemoryDataSet::SetBoolean(int32_t col, bool value) {
  Column& c = Settable(col, TFieldKind::fkBoolean, u"Boolean");
  c.bools[FRecordCount - 1] = value ? 1 : 0;
  c.MarkNull(FRecordCount - 1, false);
}

void TMemoryDataSet::SetDateTime(int32_t col, double value) {
  Column& c = Settable(col, TFieldKind::fkFloat, u"DateTime");
  c.floats[FRecordCount - 1] = value;
  c.MarkNull(FRecordCount - 1, false);
}

void TMemoryDataSet::SetBytes(int32_t col, std::string_view value) {
  Column& c = Settable(col, TFieldKind::fkBytes, u"Bytes");
  int64_t rec = FRecordCount - 1;
  c.bytes.resize(c.Start(rec));
  c.CheckSize(c.bytes.size() + value.size());
  c.bytes.insert(c.bytes.end(), value.begin(), value.end());
  c.ends[rec] = static_cast<uint32_t>(c.bytes.size());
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
  if ((distance > 0 && FEof) || (distance < 0 && FBof)) return;
  FBof = FEof = false;
  int64_t target = FRecNo + distance;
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
  FRecNo = FRecordCount - 1;
  FEof = true;
  FBof = FRecordCount == 0;
}

TBookmark TMemoryDataSet::GetBookmark() const {
  return FRecNo;
}

void TMemoryDataSet::GotoBookmark(TBookmark bookmark) {
  if (bookmark < 0 || bookmark >= FRecordCount) throw EDatabaseError(u"Record not found");
  FRecNo = bookmark;
  FBof = FEof = false;
}

int64_t TMemoryDataSet::MemoryUsed() const {
  int64_t total = 0;
  for (const auto& c : FColumns) {
    total += static_cast<int64_t>(c->nulls.capacity() * sizeof(uint64_t) +
                                  c->ints.capacity() * sizeof(int64_t) +
                                  c->floats.capacity() * sizeof(double) + c->bools.capacity() +
                                  c->text.capacity() * sizeof(char16_t) + c->bytes.capacity() +
                                  c->ends.capacity() * sizeof(uint32_t));
  }
  return total;
}

}  // namespace rtfreport
