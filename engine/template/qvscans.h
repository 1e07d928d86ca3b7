// The block list: one TQvScanInfo per SCAN block and per IF, ELSIF and ELSE
// part, in template order. Pass 1 builds it and keeps the stack of open
// blocks; pass 2 makes blocks current by number and walks a scan's dataset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/platform/dataset.h>

namespace rtfreport {

// The report component: blocks only hand it to the scan events' handlers.
class VUdORO;

// Block kinds: a SCAN block, and the three parts of a branch.
enum TQvBlockKind : int32_t { qvlngScan = 0, qvlngIf = 4, qvlngElse = 5, qvlngElsIf = 7 };
// The keyword that opens a block of the kind, as messages name it.
const char16_t* BlockKeyword(TQvBlockKind Kind);

// The most scan and branch blocks (SCAN, IF, ELSIF and ELSE parts) one
// template may hold: the command stream stores a block's number in 16 signed
// bits. Nesting is bounded by it too, as every level is a block.
inline constexpr int32_t kMaxBlocks = 32767;

// What the compile pass knows of a block when it opens it.
struct TQvNewBlock {
  int32_t CmPosition = 0;  // stream offset of the block's start command
  int32_t ScanPnt = 0;     // template position after the block keyword
  int32_t KeywordPnt = 0;  // ... and of its opening delimiter
  TDataSet* DataSet = nullptr;
  int32_t DataSetIndex = -1;  // its index among the run's datasets, -1 for none
  bool NewPage = false;
  bool NewSection = false;
  bool NoEof = false;
  bool IsWhile = false;                  // a scan with a while condition
  std::u16string_view WhileString = {};  // copied into the block
  TQvBlockKind QvLngId = qvlngScan;
};

// What compiling learns of a block. Fixed once the template is compiled:
// every run of the compiled template reads the same descriptors.
struct TQvBlockDescriptor {
  int32_t Number = 0;
  int32_t Level = 0;
  int32_t CmPosition = 0;  // its start command
  int32_t ScanPnt = 0;
  int32_t KeywordPnt = 0;
  int32_t EntryCmPosition = 0;  // where a repetition starts again
  int32_t ScanEntryPnt = 0;
  bool IsEntry = false;
  int32_t FooterCmPosition = 0;
  int32_t ScanFooterPnt = 0;
  bool IsFooter = false;
  int32_t DataSetIndex = -1;
  bool NewPage = false;
  bool NewSection = false;
  bool NoEof = false;
  bool IsWhile = false;
  std::u16string WhileString;
  TQvBlockKind Kind = qvlngScan;
};

// A block as one run sees it: its descriptor, and where the run stands in
// it (kept apart, so that runs sharing a compiled template share nothing
// they change).
struct TQvBlockRunState {
  TDataSet* DataSet = nullptr;  // the run's dataset for the descriptor's index
  bool FirstPass = true;
  bool IsCompleted = false;
  bool ScanManageResult = false;
  bool UseSelectedRows = false;
  bool HasSelectedRows = false;  // whether rows were selected, in ...
  TBookmarkList SelectedRows;    // ... this copy
  int32_t BookMarkPos = 0;
};

class TQvScanInfo {
 public:
  TQvScanInfo(VUdORO* OwnerReport, const TQvBlockDescriptor& Block, TDataSet* DataSet)
      : FOwnerReport(OwnerReport),
        FBlock(&Block),
        FLevel(Block.Level),
        FWhile(Block.IsWhile || Block.Kind != qvlngScan) {
    FRun.DataSet = DataSet;
  }

  const TQvBlockDescriptor& Descriptor() const { return *FBlock; }
  int32_t CmPosition() const { return FBlock->CmPosition; }
  int32_t EntryCmPosition() const { return FBlock->EntryCmPosition; }
  int32_t FooterCmPosition() const { return FBlock->FooterCmPosition; }
  int32_t ScanPnt() const { return FBlock->ScanPnt; }
  // The opening delimiter of the keyword that opened the block.
  int32_t KeywordPnt() const { return FBlock->KeywordPnt; }
  int32_t ScanEntryPnt() const { return FBlock->ScanEntryPnt; }
  int32_t ScanFooterPnt() const { return FBlock->ScanFooterPnt; }
  bool NewPage() const { return FBlock->NewPage; }
  // Each record after the first starts a section, with the headers and
  // footers of the scan's section written again (section_headers.h).
  bool NewSection() const { return FBlock->NewSection; }
  bool NoEof() const { return FBlock->NoEof; }
  bool IsEntry() const { return FBlock->IsEntry; }
  bool IsFooter() const { return FBlock->IsFooter; }
  // A scan with a while condition, and every branch part: a part runs
  // while its condition holds.
  bool IsWhile() const { return FWhile; }
  const std::u16string& WhileString() const { return FBlock->WhileString; }
  TQvBlockKind QvLngId() const { return FBlock->Kind; }
  int32_t Number() const { return FBlock->Number; }
  int32_t ScanLevel() const { return FLevel; }

  // --- Where the run stands ---
  bool IsCompleted() const { return FRun.IsCompleted; }
  void SetIsCompleted(bool v) { FRun.IsCompleted = v; }
  bool ScanManageResult() const { return FRun.ScanManageResult; }
  void SetScanManageResult(bool v) { FRun.ScanManageResult = v; }
  bool FirstPass() const { return FRun.FirstPass; }
  void SetFirstPass(bool v) { FRun.FirstPass = v; }
  VUdORO* OwnerReport() const { return FOwnerReport; }
  TDataSet* DataSet() const { return FRun.DataSet; }
  bool UseSelectedRows() const { return FRun.UseSelectedRows; }
  void SetUseSelectedRows(bool v) { FRun.UseSelectedRows = v; }
  // The rows an OnScanBefore handler selected. The scan keeps a copy of the
  // list as it is when set, so the handler's own list may go (or change)
  // right after; SelectedRows gives the copy. Setting nullptr also stops
  // using selected rows.
  TBookmarkList* SelectedRows() { return FRun.HasSelectedRows ? &FRun.SelectedRows : nullptr; }
  void SetSelectedRows(const TBookmarkList* list);

 private:
  friend class TQvScans;

  VUdORO* FOwnerReport;
  const TQvBlockDescriptor* FBlock;
  // Copies of what every record asks, saving the way to the descriptor.
  int32_t FLevel;
  bool FWhile;
  TQvBlockRunState FRun;
};

// The descriptors of a compiled template's blocks, by number - 1. Stable
// addresses: the runs' block objects point at them.
using TQvBlockTable = std::vector<std::unique_ptr<TQvBlockDescriptor>>;

// The scan events: each receives the block being scanned.
using TQvScanEvent = std::function<void(TQvScanInfo& ScanInfo)>;

class TQvScans {
 public:
  // `ManageResult` is the owner's result of the last evaluated condition.
  // Without `Blocks` the list is empty, for the compile pass to fill.
  TQvScans(VUdORO* OwnerReport, const bool& ManageResult);
  // A run of a template compiled before: its blocks, over the run's
  // datasets (`DataSetAt` gives the dataset of an index).
  TQvScans(VUdORO* OwnerReport, const bool& ManageResult,
           std::shared_ptr<const TQvBlockTable> Blocks,
           const std::function<TDataSet*(int32_t)>& DataSetAt);

  // --- Pass 1 ---
  // Opens a new block; raises EIllegalScanUse or EIllegalIFUse past kMaxBlocks
  // blocks.
  void EnterScan(TQvNewBlock Block);
  void ExitScan();
  void SetScanEntry(int32_t m_cmpos, int32_t m_pnt);
  void SetScanFooter(int32_t m_cmpos, int32_t m_pnt);
  // Block `Number`'s start command now begins at `CmPosition` (its entry
  // with it, when it has no entry command of its own).
  void MoveBlockStart(int32_t Number, int32_t CmPosition);
  // Opens block `Number` again, one level in, after ExitScan closed it:
  // for an end that waits for a table row's end.
  void ReopenScan(int32_t Number);
  // Number of the innermost open block, 0 when none is open.
  int32_t CurrentScanNum() const;
  // Number of the block around the innermost open one, 0 when none.
  int32_t EnclosingScanNum() const {
    return FScLevel < 2 || FScanNum.size() < FScLevel ? 0 : FScanNum[FScLevel - 2];
  }
  // The innermost open block; nullptr when none is open.
  TQvScanInfo* CurrentTopScanInfo() const;

  // The compiled blocks, for more runs of the same template (a compile
  // pass is over: nothing changes them any more).
  std::shared_ptr<const TQvBlockTable> Blocks() const { return FBlocks; }

  // --- Pass 2 ---
  void SetCurrentScan(int32_t N);
  int32_t CurrentNum() const { return FNum; }
  TQvScanInfo* CurrentScanInfo() const;
  TQvScanInfo* ScanInfo(int32_t Number) const;
  void GoFirst();
  void GoNext();
  bool NotDataSetEof() const;
  bool NotEof() const;
  bool LastManageResult() const { return FManageResult; }
  int32_t ScanPnt() const;
  int32_t ScanEntryPnt() const;

  uint16_t ScElsIfCount() const { return FElsIfCount; }
  void SetScElsIfCount(uint16_t v) { FElsIfCount = v; }
  uint16_t ScLevel() const { return FScLevel; }
  uint16_t ScLevelMax() const { return FScLevelMax; }
  uint16_t ScCount() const { return FScCount; }
  VUdORO* OwnerReport() const { return FOwnerReport; }

 private:
  VUdORO* FOwnerReport;
  const bool& FManageResult;
  uint16_t FScCount = 0;
  uint16_t FScLevel = 0;
  uint16_t FNum = 0;
  uint16_t FElsIfCount = 0;
  uint16_t FScLevelMax = 0;
  std::vector<uint16_t> FScanNum;
  // The descriptors: this list's own while compiling (FCompiled), shared by
  // the runs of a template compiled before.
  std::shared_ptr<TQvBlockTable> FCompiled;
  std::shared_ptr<const TQvBlockTable> FBlocks;
  std::vector<std::unique_ptr<TQvScanInfo>> FArrScanInfo;
  // The descriptor of block `Number` while the compile pass fills it.
  TQvBlockDescriptor* Compiling(int32_t Number);
};

}  // namespace rtfreport
