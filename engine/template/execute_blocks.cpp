// Pass 2 of the block commands: scans repeat their body once per record (or
// while their condition holds) by jumping back to their entry command;
// branch parts are taken or passed over. A block left out writes the braces
// its body would have written, so the report's groups stay balanced.
#include <rtfreport/engine/template/execute_pass.h>

namespace rtfreport {

void TQvExecutor::FireScanEvent(const TQvScanEvent& Event) {
  if (!Event) return;
  if (TQvScanInfo* info = FScs.CurrentScanInfo()) Event(*info);
}

// --- Scans -------------------------------------------------------------------------------

void TQvExecutor::StartScan() {
  TQvBlockCommand cmd;
  FCommands.ReadBlock(cmd);
  const int32_t start = FCommands.RecordStart();
  WriteOut(cmd.KeywordCodes);
  FScs.SetCurrentScan(cmd.BlockNumber);
  TQvScanInfo* info = FScs.CurrentScanInfo();
  if (info == nullptr) return;
  info->SetFirstPass(true);
  if (info->BalanceStart() < 0) info->SetBalanceStart(start);
  FireScanEvent(FEvents.Before);
  if (!info->NoEof() || FScs.NotEof())
    EnterScanRecord(*info, cmd);
  else
    LeaveScanOut(*info);
}

// The first record of a scan that runs (without noeof, even none).
void TQvExecutor::EnterScanRecord(TQvScanInfo& Info, const TQvBlockCommand& Cmd) {
  WriteOut(Cmd.TrailingCodes);
  FScs.GoFirst();
  if (Info.NewSection()) StartFirstSection(Info);
  Info.SetIsCompleted(false);
  FireScanEvent(FEvents.Record);
}

// Walks forward to the end command of a block that is being left out: the
// scan's cmEndScan or the branch part's cmBranchEnd, nested blocks of the
// same family counted by depth. Every block command met makes its block
// current, the one current until then going back to its first pass. On a
// scan's way the expression blocks run in preparation mode only (so the
// accumulators are reset as the body would have reset them); a branch passes
// over them. `Cmd` ends up holding the end command; false at the stream's end.
bool TQvExecutor::WalkToBlockEnd(bool Scan, TQvBlockCommand& Cmd) {
  int32_t depth = 0;
  for (;;) {
    const int32_t id = FCommands.ReadCommandHeader();
    if (id == cmEnd) return false;  // a well-formed stream never gets here
    if (Scan && id == cmExprStart) {
      SkipEvaluateBlock();
      continue;
    }
    const TQvCommandDescriptor* d = FindCommandDescriptor(id);
    if (d == nullptr || d->Role == TQvBlockRole::brNone) {
      FCommands.SkipCommand();
      continue;
    }
    int32_t number;
    if (id == cmNextRecord) {
      number = FCommands.ReadNextRecord();
    } else {
      FCommands.ReadBlock(Cmd);
      number = Cmd.BlockNumber;
    }
    if (TQvScanInfo* current = FScs.CurrentScanInfo()) current->SetFirstPass(true);
    FScs.SetCurrentScan(number);
    if (Scan ? (id == cmScan || id == cmScanWhile) : id == cmBranch) ++depth;
    if (id == (Scan ? cmEndScan : cmBranchEnd) && depth-- == 0) return true;
  }
}

void TQvExecutor::LeaveScanOut(TQvScanInfo& Info) {
  TQvBlockCommand cmd;
  if (!WalkToBlockEnd(true, cmd)) return;
  WriteOut(EmptyBalance(Info, true));
  WriteOut(cmd.KeywordCodes);
  WriteOut(cmd.TrailingCodes);
  FireScanEvent(FEvents.Eof);
  Info.SetIsCompleted(true);
}

void TQvExecutor::EndRepetition() {
  TQvBlockCommand cmd;
  FCommands.ReadBlock(cmd);
  FScs.SetCurrentScan(cmd.BlockNumber);
  TQvScanInfo* info = FScs.CurrentScanInfo();
  if (info == nullptr) return;
  info->SetFirstPass(false);
  WriteOut(cmd.KeywordCodes);
  if (FScs.NotEof() && !info->IsCompleted()) {
    FireScanEvent(FEvents.Record);
    // The handler may have ended the scan.
    if (!info->IsCompleted()) {
      RepeatScan(*info);
      return;
    }
  }
  WriteOut(cmd.TrailingCodes);
  info->SetFirstPass(true);
  if (!info->IsCompleted()) {
    FireScanEvent(FEvents.Eof);
    info->SetIsCompleted(true);
  }
}

// Another record: close (or reopen) what one repetition leaves open, then
// go on after the entry command.
void TQvExecutor::RepeatScan(TQvScanInfo& Info) {
  const int32_t balance = FullBalance(Info);
  for (int32_t i = balance; i < 0; ++i) WriteOut(u"{");
  for (int32_t i = 0; i < balance; ++i) WriteOut(u"}");
  FCommands.JumpTo(Info.EntryCmPosition());
  TQvBlockCommand entry;
  FCommands.ReadBlock(entry);
  FCommands.SetPosition(Info.ScanEntryPnt());
  WriteOut(entry.TrailingCodes);
  if (Info.NewSection())
    StartSection(Info);  // a new page too
  else if (Info.NewPage())
    WriteOut(u"\\page ");
}

// --- Branches ------------------------------------------------------------------------------

void TQvExecutor::StartBranch() {
  TQvBlockCommand cmd;
  FCommands.ReadBlock(cmd);
  const int32_t start = FCommands.RecordStart();
  WriteOut(cmd.KeywordCodes);
  const TQvScanInfo* outer = FScs.CurrentScanInfo();
  const bool inherit = outer == nullptr || outer->FirstPass();
  FScs.SetCurrentScan(cmd.BlockNumber);
  TQvScanInfo* info = FScs.CurrentScanInfo();
  if (info == nullptr) return;
  info->SetFirstPass(inherit);
  if (info->BalanceStart() < 0) info->SetBalanceStart(start);
  const bool r = FManageResult;
  info->SetScanManageResult(r);
  if (r == cmd.ElsePart) {
    LeaveBranchOut(*info);
  } else {
    WriteOut(cmd.TrailingCodes);
    info->SetIsCompleted(false);
  }
}

void TQvExecutor::LeaveBranchOut(TQvScanInfo& Info) {
  TQvBlockCommand cmd;
  if (!WalkToBlockEnd(false, cmd)) return;
  WriteOut(EmptyBalance(Info, false));
  WriteOut(cmd.KeywordCodes);
  WriteOut(cmd.TrailingCodes);
  Info.SetIsCompleted(true);
}

void TQvExecutor::EndBranch() {
  TQvBlockCommand cmd;
  FCommands.ReadBlock(cmd);
  FScs.SetCurrentScan(cmd.BlockNumber);
  TQvScanInfo* info = FScs.CurrentScanInfo();
  if (info == nullptr) return;
  info->SetFirstPass(false);
  WriteOut(cmd.KeywordCodes);
  WriteOut(cmd.TrailingCodes);
  info->SetIsCompleted(true);
  FManageResult = info->ScanManageResult();
}

}  // namespace rtfreport
