// Pass 2 of the block commands: scans repeat their body once per record (or
// while their condition holds) by jumping back to their entry command;
// branch parts are taken or passed over. A block left out writes the braces
// its body would have written, so the report's groups stay balanced.
#include "engine/core/vudoro.h"
#include "engine/expr/expr_evaluator.h"

namespace rtfreport {

void VUdORO::FireScanEvent(const TQvScanEvent& Event) {
  if (!Event) return;
  if (TQvScanInfo* info = FScs->CurrentScanInfo()) Event(*info);
}

// --- Scans -------------------------------------------------------------------------------

void VUdORO::StartScan() {
  TQvBlockCommand cmd;
  FCm.ReadBlock(cmd);
  const int32_t start = FCm.CmPos();
  WriteOut(cmd.KeywordCodes);
  FScs->SetCurrentScan(cmd.BlockNumber);
  TQvScanInfo* info = FScs->CurrentScanInfo();
  if (info == nullptr) return;
  info->SetFirstPass(true);
  if (!info->Balance()) {
    ComputeBalances(*info, start, true);
    info->SetBalance(true);
  }
  FireScanEvent(FOnScanBefore);
  if (!info->NoEof() || FScs->NotEof()) {
    WriteOut(cmd.TrailingCodes);
    FScs->GoFirst();
    info->SetIsCompleted(false);
    FireScanEvent(FOnScanRecord);
  } else {
    LeaveScanOut(*info);
  }
}

// Walks forward to the end command of a block that is being left out: the
// scan's cmEndScan or the branch part's cmBranchEnd, nested blocks of the
// same family counted by depth. Every block command met makes its block
// current, the one current until then going back to its first pass. On a
// scan's way the expression blocks run in preparation mode only (so the
// accumulators are reset as the body would have reset them); a branch passes
// over them. `Cmd` ends up holding the end command; false at the stream's end.
bool VUdORO::WalkToBlockEnd(bool Scan, TQvBlockCommand& Cmd) {
  int32_t depth = 0;
  for (;;) {
    FCm.ReadCommandHeader();
    const int32_t id = FCm.CmLastId();
    if (id == cmEnd) return false;  // a well-formed stream never gets here
    if (Scan && id == cmExprStart) {
      SkipEvaluateBlock();
      continue;
    }
    const TQvCommandDescriptor* d = FindCommandDescriptor(id);
    if (d == nullptr || d->Role == TQvBlockRole::brNone) {
      FCm.SkipCommand();
      continue;
    }
    int32_t number;
    if (id == cmNextRecord) {
      number = FCm.ReadNextRecord();
    } else {
      FCm.ReadBlock(Cmd);
      number = Cmd.BlockNumber;
    }
    if (TQvScanInfo* current = FScs->CurrentScanInfo()) current->SetFirstPass(true);
    FScs->SetCurrentScan(number);
    if (Scan ? (id == cmScan || id == cmScanWhile) : id == cmBranch) ++depth;
    if (id == (Scan ? cmEndScan : cmBranchEnd) && depth-- == 0) return true;
  }
}

void VUdORO::LeaveScanOut(TQvScanInfo& Info) {
  TQvBlockCommand cmd;
  if (!WalkToBlockEnd(true, cmd)) return;
  WriteOut(Info.EmptyBalance());
  WriteOut(cmd.KeywordCodes);
  WriteOut(cmd.TrailingCodes);
  FireScanEvent(FOnScanEof);
  Info.SetIsCompleted(true);
}

void VUdORO::EndRepetition() {
  TQvBlockCommand cmd;
  FCm.ReadBlock(cmd);
  FScs->SetCurrentScan(cmd.BlockNumber);
  TQvScanInfo* info = FScs->CurrentScanInfo();
  if (info == nullptr) return;
  info->SetFirstPass(false);
  WriteOut(cmd.KeywordCodes);
  const bool more = FScs->NotEof();
  if (more && !info->IsCompleted()) FireScanEvent(FOnScanRecord);
  if (!more || info->IsCompleted()) {
    WriteOut(cmd.TrailingCodes);
    info->SetFirstPass(true);
    if (!info->IsCompleted()) {
      FireScanEvent(FOnScanEof);
      info->SetIsCompleted(true);
    }
    return;
  }
  // Another record: close (or reopen) what one repetition leaves open, then
  // go on after the entry command.
  const int32_t balance = info->FullBalance();
  for (int32_t i = balance; i < 0; ++i) WriteOut(u"{");
  for (int32_t i = 0; i < balance; ++i) WriteOut(u"}");
  FCm.JumpTo(info->EntryCmPosition());
  TQvBlockCommand entry;
  FCm.ReadBlock(entry);
  Fpnt = info->ScanEntryPnt();
  WriteOut(entry.TrailingCodes);
  if (info->NewPage()) WriteOut(u"\\page ");
}

// --- Branches ------------------------------------------------------------------------------

void VUdORO::StartBranch() {
  TQvBlockCommand cmd;
  FCm.ReadBlock(cmd);
  const int32_t start = FCm.CmPos();
  WriteOut(cmd.KeywordCodes);
  const TQvScanInfo* outer = FScs->CurrentScanInfo();
  const bool inherit = outer == nullptr || outer->FirstPass();
  FScs->SetCurrentScan(cmd.BlockNumber);
  TQvScanInfo* info = FScs->CurrentScanInfo();
  if (info == nullptr) return;
  info->SetFirstPass(inherit);
  if (!info->Balance()) {
    ComputeBalances(*info, start, false);
    info->SetFullBalance(0);
    info->SetBalance(true);
  }
  const bool r = FManageResult;
  info->SetScanManageResult(r);
  if (r == cmd.ElsePart) {
    LeaveBranchOut(*info);
  } else {
    WriteOut(cmd.TrailingCodes);
    info->SetIsCompleted(false);
  }
}

void VUdORO::LeaveBranchOut(TQvScanInfo& Info) {
  TQvBlockCommand cmd;
  if (!WalkToBlockEnd(false, cmd)) return;
  WriteOut(Info.EmptyBalance());
  WriteOut(cmd.KeywordCodes);
  WriteOut(cmd.TrailingCodes);
  Info.SetIsCompleted(true);
}

void VUdORO::EndBranch() {
  TQvBlockCommand cmd;
  FCm.ReadBlock(cmd);
  FScs->SetCurrentScan(cmd.BlockNumber);
  TQvScanInfo* info = FScs->CurrentScanInfo();
  if (info == nullptr) return;
  info->SetFirstPass(false);
  WriteOut(cmd.KeywordCodes);
  WriteOut(cmd.TrailingCodes);
  info->SetIsCompleted(true);
  FManageResult = info->ScanManageResult();
}

}  // namespace rtfreport
