#include <rtfreport/engine/template/qvscans.h>
#include <rtfreport/platform/exception.h>

namespace rtfreport {

const char16_t* BlockKeyword(int32_t Kind) {
  switch (Kind) {
    case qvlngScan:
      return u"SCAN";
    case qvlngIf:
      return u"IF";
    case qvlngElsIf:
      return u"ELSIF";
    default:
      return u"ELSE";
  }
}

TQvScanInfo::TQvScanInfo(VUdORO* OwnerReport, int32_t Number, int32_t Level, TQvNewBlock Block)
    : FOwnerReport(OwnerReport),
      FScanPnt(Block.ScanPnt),
      FKeywordPnt(Block.KeywordPnt),
      FCmPosition(Block.CmPosition),
      FNumber(Number),
      FLevel(Level),
      FEntryCmPosition(Block.CmPosition),
      FScanEntryPnt(Block.ScanPnt),
      FDataSet(Block.DataSet),
      FNewPage(Block.NewPage),
      FNewSection(Block.NewSection),
      FNoEof(Block.NoEof),
      FIsWhile(Block.IsWhile),
      FWhileString(Block.WhileString),
      FqvlngId(Block.QvLngId) {}

void TQvScanInfo::SetSelectedRows(const TBookmarkList* list) {
  FHasSelectedRows = list != nullptr;
  FSelectedRows = list != nullptr ? *list : TBookmarkList();
  if (list == nullptr) FUseBookMarkList = false;
}

TQvScans::TQvScans(VUdORO* OwnerReport, const bool& ManageResult)
    : FOwnerReport(OwnerReport), FManageResult(ManageResult) {}

void TQvScans::ResetRun() {
  FNum = 0;
  for (const auto& info : FArrScanInfo) {
    info->FUseBookMarkList = false;
    info->FHasSelectedRows = false;
    info->FSelectedRows.Clear();
    info->FBookMarkPos = 0;
    info->FIsCompleted = false;
    info->FFirstPass = true;
    info->FScanManageResult = false;
    info->FBalanceStart = -1;
    info->FHasFullBalance = false;
    info->FFullBalance = 0;
    info->FHasEmptyBalance = false;
    info->FEmptyBalanceS.clear();
  }
}

void TQvScans::EnterScan(TQvNewBlock Block) {
  // The compiler refuses a block past kMaxBlocks before it gets here, and
  // nesting is bounded by the blocks' count.
  ++FScLevel;
  if (FScLevel > FScLevelMax) FScLevelMax = FScLevel;
  ++FScCount;
  FArrScanInfo.push_back(std::make_unique<TQvScanInfo>(FOwnerReport, FScCount, FScLevel, Block));
  if (FScanNum.size() < FScLevel) FScanNum.resize(FScLevel);
  FScanNum[FScLevel - 1] = FScCount;
}

void TQvScans::ExitScan() {
  if (FScLevel > 0) --FScLevel;
  if (FScLevel == 0) {
    FScLevelMax = 0;
    FScanNum.clear();
  }
}

void TQvScans::SetScanEntry(int32_t m_cmpos, int32_t m_pnt) {
  if (TQvScanInfo* info = CurrentTopScanInfo()) {
    info->FEntryCmPosition = m_cmpos;
    info->FScanEntryPnt = m_pnt;
    info->FIsEntry = true;
  }
}

void TQvScans::ReopenScan(int32_t Number) {
  ++FScLevel;
  if (FScLevel > FScLevelMax) FScLevelMax = FScLevel;
  if (FScanNum.size() < FScLevel) FScanNum.resize(FScLevel);
  FScanNum[FScLevel - 1] = static_cast<uint16_t>(Number);
}

void TQvScans::MoveBlockStart(int32_t Number, int32_t CmPosition) {
  if (TQvScanInfo* info = ScanInfo(Number)) {
    if (!info->FIsEntry) info->FEntryCmPosition = CmPosition;
    info->FCmPosition = CmPosition;
  }
}

void TQvScans::SetScanFooter(int32_t m_cmpos, int32_t m_pnt) {
  if (TQvScanInfo* info = CurrentTopScanInfo()) {
    info->FFooterCmPosition = m_cmpos;
    info->FScanFooterPnt = m_pnt;
    info->FIsFooter = true;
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

void TQvScans::SetCurrentScan(int32_t N) {
  TQvScanInfo* info = ScanInfo(N);
  FNum = info != nullptr ? static_cast<uint16_t>(N) : 0;
  FScLevel = info != nullptr ? static_cast<uint16_t>(info->FLevel) : 0;
}

TQvScanInfo* TQvScans::CurrentScanInfo() const {
  return ScanInfo(FNum);
}

void TQvScans::GoFirst() {
  TQvScanInfo* info = CurrentScanInfo();
  // A while scan goes on from where its dataset stands.
  if (info == nullptr || info->FIsWhile || info->FDataSet == nullptr) return;
  if (info->FUseBookMarkList) {
    info->FBookMarkPos = 0;
    if (info->FHasSelectedRows && info->FSelectedRows.Count() > 0)
      info->FDataSet->GotoBookmark(info->FSelectedRows.Items(0));
    return;
  }
  info->FDataSet->First();
}

void TQvScans::GoNext() {
  TQvScanInfo* info = CurrentScanInfo();
  if (info == nullptr || info->FDataSet == nullptr) return;
  if (info->FUseBookMarkList) {
    ++info->FBookMarkPos;
    if (info->FHasSelectedRows && info->FBookMarkPos < info->FSelectedRows.Count())
      info->FDataSet->GotoBookmark(info->FSelectedRows.Items(info->FBookMarkPos));
    return;
  }
  info->FDataSet->Next();
}

bool TQvScans::NotDataSetEof() const {
  TQvScanInfo* info = CurrentScanInfo();
  if (info == nullptr) return false;
  if (info->FDataSet == nullptr) return info->FIsWhile;
  if (info->FUseBookMarkList)
    return info->FHasSelectedRows && info->FBookMarkPos < info->FSelectedRows.Count();
  return !info->FDataSet->Eof();
}

bool TQvScans::NotEof() const {
  TQvScanInfo* info = CurrentScanInfo();
  if (!NotDataSetEof()) return false;
  return info == nullptr || !info->FIsWhile || FManageResult;
}

int32_t TQvScans::ScanPnt() const {
  TQvScanInfo* info = CurrentScanInfo();
  return info != nullptr ? info->FScanPnt : 0;
}

int32_t TQvScans::ScanEntryPnt() const {
  TQvScanInfo* info = CurrentScanInfo();
  return info != nullptr ? info->FScanEntryPnt : 0;
}

}  // namespace rtfreport
