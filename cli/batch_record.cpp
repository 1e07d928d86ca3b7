#include "cli/batch_record.h"

namespace rtfreport::cli {

TBatchRecord::TBatchRecord(TDataSet& records) : FRecords(records) {
  SetName(records.Name());
}

void TBatchRecord::Show(TBookmark bookmark) {
  FRecords.GotoBookmark(bookmark);
  FBookmark = bookmark;
  First();
}

// The moves of a dataset of one record: the cursor never leaves it, only
// the end flags change.
void TBatchRecord::First() {
  FBof = true;
  FEof = false;
}

void TBatchRecord::Next() {
  if (FEof) return;
  FBof = false;
  FEof = true;
}

void TBatchRecord::Prior() {
  if (FBof) return;
  FEof = false;
  FBof = true;
}

void TBatchRecord::Last() {
  FBof = false;
  FEof = true;
}

void TBatchRecord::GotoBookmark(TBookmark bookmark) {
  if (bookmark != FBookmark) throw EDatabaseError(u"Record not found");
  FBof = FEof = false;
}

}  // namespace rtfreport::cli
