// A detail dataset: the records of a loaded dataset whose link field
// equals the link field of a master dataset's current record, following
// the master as it moves. The records are read once and indexed by their
// link value; when the master stands on another record, the detail shows
// that record's rows from the first on, with no new query.
//
// Link values match when they are equal as values: an integer field and a
// text field holding the same digits match, so do an integer and a number
// of the same value; texts match exactly. A null matches nothing.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {

class TDetailDataSet : public TDataSet {
 public:
  // `masterField` is a field of `master`, `detailCol` a column of `rows`;
  // the master must outlive this dataset. The name is that of `rows`.
  TDetailDataSet(std::unique_ptr<TMemoryDataSet> rows, TDataSet& master, TField& masterField,
                 int32_t detailCol);
  ~TDetailDataSet() override;

  // The same detail over the same rows and index (shared, not copied),
  // following `master`, a dataset with the fields of this one's master (a
  // cursor of its own over the same records, say); a cursor of its own.
  std::unique_ptr<TDetailDataSet> ShareRecords(TDataSet& master) const;
  TDataSet& Master() const { return FMaster; }

  int32_t FieldCount() const override { return FRows->FieldCount(); }
  TField& Fields(int32_t i) override;
  bool Eof() const override;
  bool Bof() const override;
  void First() override;
  void Next() override;
  void Prior() override;
  void Last() override;
  int64_t RecordCount() const override;
  // The record's number among all the loaded records.
  TBookmark GetBookmark() const override;
  void GotoBookmark(TBookmark bookmark) override;

 private:
  class TDetailField;
  using TIndex = std::unordered_map<std::u16string, std::vector<int64_t>>;

  TDetailDataSet(std::unique_ptr<TMemoryDataSet> rows, TDataSet& master, TField& masterField,
                 std::shared_ptr<const TIndex> index);

  // Takes the master's current record's rows when the master has moved
  // since the last look.
  void Sync() const;
  void Show(size_t pos) const;
  const std::vector<int64_t>& Current() const { return *FCurrent; }

  std::unique_ptr<TMemoryDataSet> FRows;
  // The same fields without records: what the fields read when the master
  // record has no rows.
  std::unique_ptr<TMemoryDataSet> FEmpty;
  TDataSet& FMaster;
  TField& FMasterField;
  std::shared_ptr<const TIndex> FIndex;
  std::vector<std::unique_ptr<TDetailField>> FFields;

  const std::vector<int64_t> FNone;
  mutable const std::vector<int64_t>* FCurrent = &FNone;
  mutable bool FSynced = false;
  mutable TBookmark FMasterBookmark = -1;
  mutable size_t FPos = 0;
  mutable bool FBof = true, FEof = true;
};

// The link value of a field's current record as index key; false for a
// null.
bool LinkKey(const TField& field, std::u16string& key);

}  // namespace rtfreport
