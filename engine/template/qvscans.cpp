/*
 * Numbers a template's scan and condition blocks as they are compiled and later steps through the
 * rows of their datasets. Compiling opens and closes blocks on a stack of numbers, and each new
 * block gets a descriptor plus an info built on it; a second constructor rebuilds the infos from a
 * finished table. For running, SetCurrentScan has to come first, because GoFirst, GoNext and the
 * end tests act on the block it chose. FScLevel is shared by both phases, while the compile stack
 * and the chosen number are separate.
 */
#include <rtfreport/engine/template/qvscans.h>
#include <rtfreport/platform/exception.h>

namespace rtfreport {

const char16_t* BlockKeyword(TQvBlockKind Kind) {
  switch (Kind) {
    case qvlngScan:
      return u"SCAN";
    case qvlngIf:
      return u"IF";
    case qvlngElsIf:
      return u"ELSIF";
    case qvlngElse:
      return u"ELSE";
  }
  // Reached only by a value outside the four cases, which reads as ELSE.
  return u"ELSE";
}

// A null list also switches selection off, but a given list does not switch it on. An empty list
// still counts as given, so with UseSelectedRows set the scan has no rows.
void TQvScanInfo::SetSelectedRows(const TBookmarkList* list) {
  FRun.HasSelectedRows = list != nullptr;
  FRun.SelectedRows = list != nullptr ? *list : TBookmarkList();
  if (list == nullptr) FRun.UseSelectedRows = false;
}

// FBlocks shares the table FCompiled points to, so blocks added while compiling show through both.
TQvScans::TQvScans(VUdORO* OwnerReport, const bool& ManageResult)
    : FOwnerReport(OwnerReport),
      FManageResult(ManageResult),
      FCompiled(std::make_shared<TQvBlockTable>()),
      FBlocks(FCompiled) {}

// FCompiled is not set here, so the table stays read-only: Compiling gives null and the setters
// built on it do nothing.
TQvScans::TQvScans(VUdORO* OwnerReport, const bool& ManageResult,
                   std::shared_ptr<const TQvBlockTable> Blocks,
                   const std::function<TDataSet*(int32_t)>& DataSetAt)
    : FOwnerReport(OwnerReport), FManageResult(ManageResult), FBlocks(std::move(Blocks)) {
  // Blocks has been moved from by now, so the body reads the member instead. A negative
  // DataSetIndex means the block has no dataset.
  FArrScanInfo.reserve(FBlocks->size());
  for (const auto& block : *FBlocks)
    FArrScanInfo.push_back(std::make_unique<TQvScanInfo>(
        OwnerReport, *block, block->DataSetIndex >= 0 ? DataSetAt(block->DataSetIndex) : nullptr));
  FScCount = static_cast<uint16_t>(FBlocks->size());
}

// Block numbers start at 1: number 3 is element 2, and 0 means no block.
TQvBlockDescriptor* TQvScans::Compiling(int32_t Number) {
  if (FCompiled == nullptr || Number <= 0 || Number > static_cast<int32_t>(FCompiled->size()))
    return nullptr;
  return (*FCompiled)[static_cast<size_t>(Number - 1)].get();
}

void TQvScans::EnterScan(TQvNewBlock Block) {
  // The compiler refuses a block past kMaxBlocks before it gets here, and
  // nesting is bounded by the blocks' count.
  ++FScLevel;
  if (FScLevel > FScLevelMax) FScLevelMax = FScLevel;
  ++FScCount;
  // Until SetScanEntry is called, the entry equals the block's start.
  auto block = std::make_unique<TQvBlockDescriptor>(
      TQvBlockDescriptor{.Number = FScCount,
                         .Level = FScLevel,
                         .CmPosition = Block.CmPosition,
                         .ScanPnt = Block.ScanPnt,
                         .KeywordPnt = Block.KeywordPnt,
                         .EntryCmPosition = Block.CmPosition,
                         .ScanEntryPnt = Block.ScanPnt,
                         .DataSetIndex = Block.DataSetIndex,
                         .NewPage = Block.NewPage,
                         .NewSection = Block.NewSection,
                         .NoEof = Block.NoEof,
                         .IsWhile = Block.IsWhile,
                         .WhileString = std::u16string(Block.WhileString),
                         .Kind = Block.QvLngId});
  // The info is built before the move empties `block`. The descriptor keeps its heap address, so
  // references to it stay valid.
  FArrScanInfo.push_back(std::make_unique<TQvScanInfo>(FOwnerReport, *block, Block.DataSet));
  FCompiled->push_back(std::move(block));
  if (FScanNum.size() < FScLevel) FScanNum.resize(FScLevel);
  // A sibling overwrites the slot of its level: after 1 opens, 2 opens and closes inside it and 3
  // opens, the stack is {1, 3}.
  FScanNum[FScLevel - 1] = FScCount;
}

void TQvScans::ExitScan() {
  if (FScLevel > 0) --FScLevel;
  // Closing the outermost block resets the maximum, which thus covers one outermost block at a
  // time. An exit at level 0 leaves the level at 0.
  if (FScLevel == 0) {
    FScLevelMax = 0;
    FScanNum.clear();
  }
}

void TQvScans::SetScanEntry(int32_t m_cmpos, int32_t m_pnt) {
  if (TQvBlockDescriptor* block = Compiling(CurrentScanNum())) {
    block->EntryCmPosition = m_cmpos;
    block->ScanEntryPnt = m_pnt;
    block->IsEntry = true;
  }
}

// Puts an existing block back on the stack without a new number or descriptor.
void TQvScans::ReopenScan(int32_t Number) {
  ++FScLevel;
  if (FScLevel > FScLevelMax) FScLevelMax = FScLevel;
  if (FScanNum.size() < FScLevel) FScanNum.resize(FScLevel);
  FScanNum[FScLevel - 1] = static_cast<uint16_t>(Number);
}

void TQvScans::MoveBlockStart(int32_t Number, int32_t CmPosition) {
  if (TQvBlockDescriptor* block = Compiling(Number)) {
    // An entry that was set explicitly stays put; otherwise it follows the start.
    if (!block->IsEntry) block->EntryCmPosition = CmPosition;
    block->CmPosition = CmPosition;
  }
}

void TQvScans::SetScanFooter(int32_t m_cmpos, int32_t m_pnt) {
  if (TQvBlockDescriptor* block = Compiling(CurrentScanNum())) {
    block->FooterCmPosition = m_cmpos;
    block->ScanFooterPnt = m_pnt;
    block->IsFooter = true;
  }
}

int32_t TQvScans::CurrentScanNum() const {
  return FScLevel == 0 || FScanNum.size() < FScLevel ? 0 : FScanNum[FScLevel - 1];
}

TQvScanInfo* TQvScans::CurrentTopScanInfo() const {
  return ScanInfo(CurrentScanNum());
}

TQvScanInfo* TQvScans::ScanInfo(int32_t Number) const {
  if (Number <= 0 || Number > static_cast<int32_t>(FArrScanInfo.size())) return nullptr;
  return FArrScanInfo[Number - 1].get();
}

// An unknown number selects no block and sets the level to 0.
void TQvScans::SetCurrentScan(int32_t N) {
  TQvScanInfo* info = ScanInfo(N);
  FNum = info != nullptr ? static_cast<uint16_t>(N) : 0;
  FScLevel = info != nullptr ? static_cast<uint16_t>(info->ScanLevel()) : 0;
}

TQvScanInfo* TQvScans::CurrentScanInfo() const {
  return ScanInfo(FNum);
}

void TQvScans::GoFirst() {
  TQvScanInfo* info = CurrentScanInfo();
  // A while scan goes on from where its dataset stands.
  if (info == nullptr || info->IsWhile() || info->FRun.DataSet == nullptr) return;
  if (info->FRun.UseSelectedRows) {
    info->FRun.BookMarkPos = 0;
    if (info->FRun.HasSelectedRows && info->FRun.SelectedRows.Count() > 0)
      info->FRun.DataSet->GotoBookmark(info->FRun.SelectedRows.Items(0));
    return;
  }
  info->FRun.DataSet->First();
}

void TQvScans::GoNext() {
  TQvScanInfo* info = CurrentScanInfo();
  if (info == nullptr || info->FRun.DataSet == nullptr) return;
  if (info->FRun.UseSelectedRows) {
    // The position may run past the last bookmark: with 3 selected rows the third call makes it 3,
    // the dataset stays where it is and NotDataSetEof turns false.
    ++info->FRun.BookMarkPos;
    if (info->FRun.HasSelectedRows && info->FRun.BookMarkPos < info->FRun.SelectedRows.Count())
      info->FRun.DataSet->GotoBookmark(info->FRun.SelectedRows.Items(info->FRun.BookMarkPos));
    return;
  }
  info->FRun.DataSet->Next();
}

bool TQvScans::NotDataSetEof() const {
  TQvScanInfo* info = CurrentScanInfo();
  if (info == nullptr) return false;
  // Without a dataset only a while scan can go on, its condition alone ending it.
  if (info->FRun.DataSet == nullptr) return info->IsWhile();
  if (info->FRun.UseSelectedRows)
    return info->FRun.HasSelectedRows && info->FRun.BookMarkPos < info->FRun.SelectedRows.Count();
  return !info->FRun.DataSet->Eof();
}

bool TQvScans::NotEof() const {
  TQvScanInfo* info = CurrentScanInfo();
  if (!NotDataSetEof()) return false;
  // A while scan needs both a row left and a true FManageResult.
  return info == nullptr || !info->IsWhile() || FManageResult;
}

int32_t TQvScans::ScanPnt() const {
  TQvScanInfo* info = CurrentScanInfo();
  return info != nullptr ? info->ScanPnt() : 0;
}

int32_t TQvScans::ScanEntryPnt() const {
  TQvScanInfo* info = CurrentScanInfo();
  return info != nullptr ? info->ScanEntryPnt() : 0;
}

}  // namespace rtfreport
