// Pass 2 of the block commands: scans repeat their body once per record (or
// while their condition holds) by jumping back to their entry command;
// branch parts are taken or passed over by jumping to their end. Where a
// block record sends execution, and which braces keep the report's groups
// balanced when a block repeats or is left out, the compile pass wrote into
// the records (block_links.h): nothing here measures or looks for them.
#include <rtfreport/engine/run/execute_pass.h>

namespace rtfreport {

void TQvExecutor::FireScanEvent(const TQvScanEvent& Event) {
  if (!Event) return;
  if (TQvScanInfo* info = FScs.CurrentScanInfo()) Event(*info);
}

// --- Scans -------------------------------------------------------------------------------

void TQvExecutor::StartScan() {
  TQvBlockCommand cmd;
  FCommands.ReadBlock(cmd);
  WriteOut(cmd.KeywordCodes);
  FScs.SetCurrentScan(cmd.BlockNumber);
  TQvScanInfo* info = FScs.CurrentScanInfo();
  if (info == nullptr) return;
  info->SetFirstPass(true);
  FireScanEvent(FEvents.Before);
  if (!info->NoEof() || FScs.NotEof())
    EnterScanRecord(*info, cmd);
  else
    LeaveScanOut(*info, cmd);
}

// The first record of a scan that runs (without noeof, even none).
void TQvExecutor::EnterScanRecord(TQvScanInfo& Info, const TQvBlockCommand& Cmd) {
  WriteOut(Cmd.TrailingCodes);
  FScs.GoFirst();
  if (Info.NewSection()) StartFirstSection(Info);
  Info.SetIsCompleted(false);
  FireScanEvent(FEvents.Record);
}

// Goes on at the end command of a block that is left out (`Start`, just
// read), which `End` receives; false when the block has no end. As if its
// body had been passed through: the block and every block nested in it are
// back at their first pass, and the block is current.
bool TQvExecutor::SkipToBlockEnd(const TQvBlockCommand& Start, TQvBlockCommand& End) {
  if (Start.Jump < 0) return false;  // a well-formed stream never has one
  FCommands.JumpTo(Start.Jump);
  FCommands.ReadBlock(End);
  // Nested blocks are numbered right after the block, and start before its end.
  for (int32_t n = Start.BlockNumber;; ++n) {
    TQvScanInfo* nested = FScs.ScanInfo(n);
    if (nested == nullptr || (n > Start.BlockNumber && nested->CmPosition() >= Start.Jump)) break;
    nested->SetFirstPass(true);
  }
  FScs.SetCurrentScan(End.BlockNumber);
  return true;
}

// The walk a left-out scan still takes when its body calls VAR or an
// accumulator: running would have created or reset their variables, so
// the expression blocks on the way run in preparation mode. Every block
// command met makes its block current, the one current until then going
// back to its first pass. `End` receives the scan's end command; false at
// the stream's end.
bool TQvExecutor::WalkScanBody(TQvBlockCommand& End) {
  int32_t depth = 0;
  for (;;) {
    const int32_t id = FCommands.ReadCommandHeader();
    if (id == cmEnd) return false;  // a well-formed stream never gets here
    if (id == cmExprStart) {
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
      FCommands.ReadBlock(End);
      number = End.BlockNumber;
    }
    if (TQvScanInfo* current = FScs.CurrentScanInfo()) current->SetFirstPass(true);
    FScs.SetCurrentScan(number);
    if (id == cmScan || id == cmScanWhile) ++depth;
    if (id == cmEndScan && depth-- == 0) return true;
  }
}

void TQvExecutor::LeaveScanOut(TQvScanInfo& Info, const TQvBlockCommand& Start) {
  TQvBlockCommand end;
  if (!(Start.PrepareWhenLeftOut ? WalkScanBody(end) : SkipToBlockEnd(Start, end))) return;
  WriteOut(FCmStream.CmString(Start.EmptyBalance));
  WriteOut(end.KeywordCodes);
  WriteOut(end.TrailingCodes);
  FireScanEvent(FEvents.Eof);
  Info.SetIsCompleted(true);
}

// Reads the footer or end record of a block and makes its block current,
// past its first pass, with the keyword's codes written; null for a block
// the list does not hold.
TQvScanInfo* TQvExecutor::ReachBlockEnd(TQvBlockCommand& Cmd) {
  FCommands.ReadBlock(Cmd);
  FScs.SetCurrentScan(Cmd.BlockNumber);
  TQvScanInfo* info = FScs.CurrentScanInfo();
  if (info == nullptr) return nullptr;
  info->SetFirstPass(false);
  WriteOut(Cmd.KeywordCodes);
  return info;
}

void TQvExecutor::EndRepetition() {
  TQvBlockCommand cmd;
  TQvScanInfo* info = ReachBlockEnd(cmd);
  if (info == nullptr) return;
  if (FScs.NotEof() && !info->IsCompleted()) {
    FireScanEvent(FEvents.Record);
    // The handler may have ended the scan.
    if (!info->IsCompleted()) {
      RepeatScan(*info, cmd);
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
// go on after the entry command `Repeat` (the footer or end just read)
// names.
void TQvExecutor::RepeatScan(TQvScanInfo& Info, const TQvBlockCommand& Repeat) {
  const int32_t balance = Repeat.FullBalance;
  for (int32_t i = balance; i < 0; ++i) WriteOut(u"{");
  for (int32_t i = 0; i < balance; ++i) WriteOut(u"}");
  TQvBlockCommand entry;
  FCommands.JumpTo(Repeat.Jump);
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
  WriteOut(cmd.KeywordCodes);
  const TQvScanInfo* outer = FScs.CurrentScanInfo();
  const bool inherit = outer == nullptr || outer->FirstPass();
  FScs.SetCurrentScan(cmd.BlockNumber);
  TQvScanInfo* info = FScs.CurrentScanInfo();
  if (info == nullptr) return;
  info->SetFirstPass(inherit);
  const bool r = FManageResult;
  info->SetScanManageResult(r);
  if (r == cmd.ElsePart) {
    LeaveBranchOut(*info, cmd);
  } else {
    WriteOut(cmd.TrailingCodes);
    info->SetIsCompleted(false);
  }
}

// A branch part left out prepares nothing: its expression blocks are
// passed over unevaluated, so it always jumps.
void TQvExecutor::LeaveBranchOut(TQvScanInfo& Info, const TQvBlockCommand& Start) {
  TQvBlockCommand end;
  if (!SkipToBlockEnd(Start, end)) return;
  WriteOut(FCmStream.CmString(Start.EmptyBalance));
  WriteOut(end.KeywordCodes);
  WriteOut(end.TrailingCodes);
  Info.SetIsCompleted(true);
}

void TQvExecutor::EndBranch() {
  TQvBlockCommand cmd;
  TQvScanInfo* info = ReachBlockEnd(cmd);
  if (info == nullptr) return;
  WriteOut(cmd.TrailingCodes);
  info->SetIsCompleted(true);
  FManageResult = info->ScanManageResult();
}

}  // namespace rtfreport
