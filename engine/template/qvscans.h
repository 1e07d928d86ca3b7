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

// Block kinds.
inline constexpr int32_t qvlngScan = 0;
inline constexpr int32_t qvlngIf = 4;
inline constexpr int32_t qvlngElse = 5;
inline constexpr int32_t qvlngElsIf = 7;
// The keyword that opens a block of the kind, as messages name it.
const char16_t* BlockKeyword(int32_t Kind);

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
  bool NewPage = false;
  bool NewSection = false;
  bool NoEof = false;
  bool IsWhile = false;
  std::u16string_view WhileString = {};  // copied into the block
  int32_t QvLngId = qvlngScan;
};

class TQvScanInfo {
 public:
  TQvScanInfo(VUdORO* OwnerReport, int32_t Number, int32_t Level, TQvNewBlock Block);

  int32_t CmPosition() const { return FCmPosition; }
  int32_t EntryCmPosition() const { return FEntryCmPosition; }
  int32_t FooterCmPosition() const { return FFooterCmPosition; }
  int32_t ScanPnt() const { return FScanPnt; }
  // The opening delimiter of the keyword that opened the block.
  int32_t KeywordPnt() const { return FKeywordPnt; }
  int32_t ScanEntryPnt() const { return FScanEntryPnt; }
  int32_t ScanFooterPnt() const { return FScanFooterPnt; }
  bool NewPage() const { return FNewPage; }
  // Each record after the first starts a section, with the headers and
  // footers of the scan's section written again (section_headers.h).
  bool NewSection() const { return FNewSection; }
  bool NoEof() const { return FNoEof; }
  bool IsCompleted() const { return FIsCompleted; }
  void SetIsCompleted(bool v) { FIsCompleted = v; }
  bool IsEntry() const { return FIsEntry; }
  bool IsFooter() const { return FIsFooter; }
  bool IsWhile() const { return FIsWhile; }
  const std::u16string& WhileString() const { return FWhileString; }
  bool ScanManageResult() const { return FScanManageResult; }
  void SetScanManageResult(bool v) { FScanManageResult = v; }
  int32_t QvLngId() const { return FqvlngId; }
  bool FirstPass() const { return FFirstPass; }
  void SetFirstPass(bool v) { FFirstPass = v; }
  // Where the block's start command begins in the command stream, -1 before
  // the block first starts. Its balances are measured from there once, when
  // first needed: a block that is never left out (or a scan that never
  // repeats) never walks its body for them, so blocks nested deeply inside
  // each other do not walk the same commands again and again.
  int32_t BalanceStart() const { return FBalanceStart; }
  void SetBalanceStart(int32_t v) { FBalanceStart = v; }
  bool HasFullBalance() const { return FHasFullBalance; }
  int32_t FullBalance() const { return FFullBalance; }
  void SetFullBalance(int32_t v) {
    FFullBalance = v;
    FHasFullBalance = true;
  }
  bool HasEmptyBalance() const { return FHasEmptyBalance; }
  const std::u16string& EmptyBalance() const { return FEmptyBalanceS; }
  void SetEmptyBalance(std::u16string v) {
    FEmptyBalanceS = std::move(v);
    FHasEmptyBalance = true;
  }
  VUdORO* OwnerReport() const { return FOwnerReport; }
  int32_t Number() const { return FNumber; }
  int32_t ScanLevel() const { return FLevel; }
  TDataSet* DataSet() const { return FDataSet; }
  bool UseSelectedRows() const { return FUseBookMarkList; }
  void SetUseSelectedRows(bool v) { FUseBookMarkList = v; }
  // The rows an OnScanBefore handler selected. The scan keeps a copy of the
  // list as it is when set, so the handler's own list may go (or change)
  // right after; SelectedRows gives the copy. Setting nullptr also stops
  // using selected rows.
  TBookmarkList* SelectedRows() { return FHasSelectedRows ? &FSelectedRows : nullptr; }
  void SetSelectedRows(const TBookmarkList* list);

 private:
  friend class TQvScans;

  VUdORO* FOwnerReport;
  int32_t FScanPnt;
  int32_t FKeywordPnt;
  int32_t FCmPosition;
  int32_t FNumber;
  int32_t FLevel;
  int32_t FEntryCmPosition;
  int32_t FScanEntryPnt;
  bool FIsEntry = false;
  int32_t FFooterCmPosition = 0;
  int32_t FScanFooterPnt = 0;
  bool FIsFooter = false;
  TDataSet* FDataSet;
  bool FUseBookMarkList = false;
  bool FHasSelectedRows = false;  // whether rows were selected, in ...
  TBookmarkList FSelectedRows;    // ... this copy
  int32_t FBookMarkPos = 0;
  bool FNewPage;
  bool FNewSection;
  bool FNoEof;
  bool FIsCompleted = false;
  bool FFirstPass = true;
  bool FIsWhile;
  std::u16string FWhileString;
  bool FScanManageResult = false;
  int32_t FBalanceStart = -1;
  bool FHasFullBalance = false;
  int32_t FFullBalance = 0;
  bool FHasEmptyBalance = false;
  std::u16string FEmptyBalanceS;
  int32_t FqvlngId;
};

// The scan events: each receives the block being scanned.
using TQvScanEvent = std::function<void(TQvScanInfo& ScanInfo)>;

class TQvScans {
 public:
  // `ManageResult` is the owner's result of the last evaluated condition.
  TQvScans(VUdORO* OwnerReport, const bool& ManageResult);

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

  // --- Pass 2 ---
  // Puts every block back as the compile pass left it, for another run of
  // the same command stream.
  void ResetRun();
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
  std::vector<std::unique_ptr<TQvScanInfo>> FArrScanInfo;
};

}  // namespace rtfreport
