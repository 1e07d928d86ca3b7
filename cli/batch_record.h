// What the batch's dataset is inside one report of a batch: that one
// record, as if the dataset held nothing else. A report over it is the
// report a single run makes with the dataset loaded with only that record:
// it stands on the record (Bof, not Eof) when the report starts, a scan
// over it writes its part once, First and Last stay on it, Next moves to
// Eof and Prior to Bof as on a dataset of one record. Its fields are those
// of the dataset it shows, which stays on the record throughout, so the
// datasets that follow it as their master show the record's rows.
#pragma once

#include <rtfreport/platform/dataset.h>

namespace rtfreport::cli {

class TBatchRecord : public TDataSet {
 public:
  // `records` must outlive this view and be moved by nobody else.
  explicit TBatchRecord(TDataSet& records);

  // Shows the record `bookmark` of the dataset, standing on it.
  void Show(TBookmark bookmark);

  int32_t FieldCount() const override { return FRecords.FieldCount(); }
  TField& Fields(int32_t i) override { return FRecords.Fields(i); }
  bool Eof() const override { return FEof; }
  bool Bof() const override { return FBof; }
  void First() override;
  void Next() override;
  void Prior() override;
  void Last() override;
  int64_t RecordCount() const override { return 1; }
  TBookmark GetBookmark() const override { return FBookmark; }
  void GotoBookmark(TBookmark bookmark) override;

 private:
  TDataSet& FRecords;
  TBookmark FBookmark = -1;
  bool FBof = true;
  bool FEof = true;
};

}  // namespace rtfreport::cli
