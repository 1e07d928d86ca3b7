/*
 * Shows those rows of a loaded dataset whose link value equals that of the master's current
 * record. An index from link key to record numbers is built once. Value reads and cursor calls
 * first compare the master's bookmark with the one last seen and, if it differs, take the new list
 * of rows and go to its start. The cursor state is mutable so that const reads can catch up too.
 * Fields pass on to the loaded rows or, when the list is empty, to a twin dataset without records.
 */
#include <algorithm>
#include <charconv>
#include <cmath>

#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/detail_dataset.h>

namespace rtfreport {

// Brings values of different types to one text form: integer 42, float 42.0 and text "42" all give
// "42", and true gives "1" as the integer 1 does. Text is taken as it is, so "042" is another key.
// On a null, `key` keeps its old content, so look at the result first.
bool LinkKey(const TField& field, std::u16string& key) {
  if (field.IsNull()) return false;
  switch (FieldKindOf(field.DataType())) {
    case TFieldKind::fkInteger:
      key = IntToStr(field.AsInteger());
      return true;
    case TFieldKind::fkFloat: {
      const double v = field.AsFloat();
      // Below 9.0e15 a double still holds each whole number exactly (2^53 is about 9.007e15), so
      // the cast loses nothing. NaN and the infinities fail this test.
      if (std::trunc(v) == v && std::fabs(v) < 9.0e15) {
        key = IntToStr(static_cast<int64_t>(v));
        return true;
      }
      // Without a precision, to_chars writes the shortest text that reads back as the same double,
      // so 2.5 gives "2.5" and equal values give equal keys. 32 characters are enough for that
      // form.
      char buf[32];
      const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
      key.assign(buf, end);
      return true;
    }
    case TFieldKind::fkBoolean:
      key = field.AsBoolean() ? u"1" : u"0";
      return true;
    default:
      key = field.AsString();
      return true;
  }
}

// Reads the detail's current row, or a null when the master record has
// none, after catching up with the master.
class TDetailDataSet::TDetailField : public TField {
 public:
  TDetailField(const TDetailDataSet& owner, TField& row, TField& empty)
      : TField(row.FieldName(), row.DataType()), FOwner(owner), FRow(row), FEmpty(empty) {}

  bool IsNull() const override { return Target().IsNull(); }
  std::u16string AsString() const override { return Target().AsString(); }
  std::u16string AsStringIn(const TFormatSettings& settings) const override {
    return Target().AsStringIn(settings);
  }
  std::u16string_view AsStringView() const override { return Target().AsStringView(); }
  int64_t AsInteger() const override { return Target().AsInteger(); }
  double AsFloat() const override { return Target().AsFloat(); }
  double AsCurrency() const override { return Target().AsCurrency(); }
  bool AsBoolean() const override { return Target().AsBoolean(); }
  double AsDateTime() const override { return Target().AsDateTime(); }
  std::string AsBytes() const override { return Target().AsBytes(); }
  int64_t BlobSize() const override { return Target().BlobSize(); }
  bool GeneralNumberDigits(TFloatRec& digits, char16_t& separator) const override {
    return Target().GeneralNumberDigits(digits, separator);
  }

 private:
  // The sync must come first: it may replace the list of rows and move the cursor that FRow reads
  // through.
  const TField& Target() const {
    FOwner.Sync();
    return FOwner.Current().empty() ? FEmpty : FRow;
  }

  const TDetailDataSet& FOwner;
  TField& FRow;
  TField& FEmpty;
};

namespace {

// Rows are visited from first to last, so each list is in ascending order, which the binary search
// in GotoBookmark needs. The stored numbers are later used as bookmarks of the same rows. Null
// links are left out.
std::shared_ptr<const std::unordered_map<std::u16string, std::vector<int64_t>>> IndexRows(
    TMemoryDataSet& rows, int32_t detailCol) {
  auto index = std::make_shared<std::unordered_map<std::u16string, std::vector<int64_t>>>();
  const TField& link = rows.Fields(detailCol);
  std::u16string key;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (LinkKey(link, key)) (*index)[key].push_back(rows.RecNo());
  }
  return index;
}

}  // namespace

TDetailDataSet::TDetailDataSet(std::unique_ptr<TMemoryDataSet> rows, TDataSet& master,
                               TField& masterField, int32_t detailCol)
    : TDetailDataSet(std::move(rows), master, masterField, nullptr) {
  // The other constructor has moved `rows` into FRows by now, so the index is built from there.
  FIndex = IndexRows(*FRows, detailCol);
}

TDetailDataSet::TDetailDataSet(std::unique_ptr<TMemoryDataSet> rows, TDataSet& master,
                               TField& masterField, std::shared_ptr<const TIndex> index)
    : FRows(std::move(rows)),
      FEmpty(std::make_unique<TMemoryDataSet>()),
      FMaster(master),
      FMasterField(masterField),
      FIndex(std::move(index)) {
  SetName(FRows->Name());
  FEmpty->SetFormatSettings(FRows->FormatSettings());
  // The twin gets all its columns before the next loop keeps references to them, and its fields
  // stand in the same places as those of the rows.
  for (int32_t i = 0; i < FRows->FieldCount(); ++i)
    FEmpty->AddField(FRows->Fields(i).FieldName(), FRows->Fields(i).DataType());
  for (int32_t i = 0; i < FRows->FieldCount(); ++i)
    FFields.push_back(std::make_unique<TDetailField>(*this, FRows->Fields(i), FEmpty->Fields(i)));
}

// The link field is matched by place as well as by name: if it is the third field here, `master`
// must have a field of that name, in any case, at index 2.
std::unique_ptr<TDetailDataSet> TDetailDataSet::ShareRecords(TDataSet& master) const {
  // The link field by its place among the master's fields.
  int32_t col = 0;
  while (&FMaster.Fields(col) != &FMasterField) ++col;
  if (col >= master.FieldCount() ||
      !SameText(master.Fields(col).FieldName(), FMasterField.FieldName()))
    throw EDatabaseError(u"Master " + master.Name() + u" has no field " + FMasterField.FieldName() +
                         u" in place " + IntToStr(col));
  // make_unique cannot reach the private constructor, hence the plain new.
  return std::unique_ptr<TDetailDataSet>(
      new TDetailDataSet(FRows->ShareRecords(), master, master.Fields(col), FIndex));
}

// Defined here, where TDetailField is complete, as its unique_ptr needs for deletion.
TDetailDataSet::~TDetailDataSet() = default;

void TDetailDataSet::Sync() const {
  // -1 stands for a master without records. Only a changed bookmark counts as a move, so the
  // detail keeps its position through repeated calls.
  const TBookmark bookmark = FMaster.RecordCount() > 0 ? FMaster.GetBookmark() : -1;
  if (FSynced && bookmark == FMasterBookmark) return;
  FSynced = true;
  FMasterBookmark = bookmark;
  FCurrent = &FNone;
  std::u16string key;
  if (bookmark >= 0 && LinkKey(FMasterField, key)) {
    auto it = FIndex->find(key);
    if (it != FIndex->end()) FCurrent = &it->second;
  }
  Show(0);
  FBof = true;
  FEof = Current().empty();
}

// For an empty list only the position is reset; FRows stays where it was, and the fields read
// FEmpty instead.
void TDetailDataSet::Show(size_t pos) const {
  FPos = pos;
  if (pos < Current().size()) FRows->GotoBookmark(Current()[pos]);
}

TField& TDetailDataSet::Fields(int32_t i) {
  if (i < 0 || i >= FieldCount())
    throw EDatabaseError(u"List index out of bounds (" + IntToStr(i) + u")");
  return *FFields[static_cast<size_t>(i)];
}

bool TDetailDataSet::Eof() const {
  Sync();
  return FEof;
}

bool TDetailDataSet::Bof() const {
  Sync();
  return FBof;
}

void TDetailDataSet::First() {
  Sync();
  Show(0);
  FBof = true;
  FEof = Current().empty();
}

void TDetailDataSet::Next() {
  Sync();
  // Stepping past the last row sets FEof but leaves the cursor on that row. With three rows, FPos
  // goes 0, 1, 2, and the third call keeps 2 and sets FEof; a Prior after that goes to 1.
  if (Current().empty() || FEof) {
    FEof = true;
    return;
  }
  if (FPos + 1 < Current().size()) {
    Show(FPos + 1);
    FBof = FEof = false;
  } else {
    FEof = true;
  }
}

void TDetailDataSet::Prior() {
  Sync();
  if (Current().empty() || FBof) {
    FBof = true;
    return;
  }
  if (FPos > 0) {
    Show(FPos - 1);
    FBof = FEof = false;
  } else {
    FBof = true;
  }
}

void TDetailDataSet::Last() {
  Sync();
  // The test for empty keeps the unsigned size() - 1 from wrapping round.
  Show(Current().empty() ? 0 : Current().size() - 1);
  FEof = true;
  FBof = Current().empty();
}

int64_t TDetailDataSet::RecordCount() const {
  Sync();
  return static_cast<int64_t>(Current().size());
}

TBookmark TDetailDataSet::GetBookmark() const {
  Sync();
  return Current().empty() ? -1 : Current()[FPos];
}

// Finds only rows of the master's current record; the bookmark of another loaded row raises the
// error and leaves the position unchanged.
void TDetailDataSet::GotoBookmark(TBookmark bookmark) {
  Sync();
  auto it = std::lower_bound(Current().begin(), Current().end(), bookmark);
  if (it == Current().end() || *it != bookmark) throw EDatabaseError(u"Record not found");
  Show(static_cast<size_t>(it - Current().begin()));
  FBof = FEof = false;
}

}  // namespace rtfreport
