// Blocks over table rows. A scan, or an IF with its ELSIF and ELSE parts,
// whose openers stand at the start of a row's first cell and whose closer
// stands in a row's last cell repeats or leaves out whole rows: each opener's
// records move before its row's text, and the closer's end waits for the
// row's end. The keywords' own formatting stays where they were typed, in
// the rows, so a repeated or left-out row carries its groups whole.
#include <rtfreport/engine/template/compile_pass.h>
#include <rtfreport/engine/template/template_reader.h>

namespace rtfreport {

namespace {

// The bytes of a marker: an empty cmMissedKeyword.
constexpr int32_t kMarkerSize =
    CmHeaderSize + PayloadSizeOf(TQvPayloadKind::pkCodes) + CmTrailerSize;

}  // namespace

// A block opened in a row's first cell, with only the row's text before
// it, or only that and the opener of a block around it that may widen to the
// same row (a scan with an IF for its rows, say), may widen to rows: a
// marker where its body's text resumes is written now, so that its records
// can later move before the row's.
void TQvCompiler::NoteBlockRow(int32_t First, int32_t CodesCm, int32_t DropCm, int32_t Prev) {
  const int32_t number = FScs.CurrentScanNum();
  if (FScanRows.size() <= static_cast<size_t>(number)) FScanRows.resize(number + 1);
  FScanRows[static_cast<size_t>(number)] = {.Prev = Prev};
  if (FReader == nullptr || !FReader->InRow()) return;
  const TQvRowStart& start = FReader->Row();
  const int32_t enclosing = FScs.EnclosingScanNum();
  const TScanRow outer = RowOf(enclosing);
  TScanRow& row = FScanRows[static_cast<size_t>(number)];
  row.Serial = start.Serial;
  row.Cells = start.Cells;
  if (start.Cells != 0 || start.CmOffset < 0 || start.CmOffset > First) return;
  const int32_t afterOuter = outer.Marker + kMarkerSize;
  if (enclosing > 0 && outer.Widens && outer.Serial == start.Serial &&
      outer.RowCm == start.CmOffset && afterOuter <= First &&
      FCommands.OnlyTextBetween(afterOuter, First))
    row.Over = enclosing;
  else if (!FCommands.OnlyTextBetween(start.CmOffset, First))
    return;
  row.Widens = true;
  row.RowCm = start.CmOffset;
  row.First = First;
  row.CodesCm = CodesCm;
  row.DropCm = DropCm;
  row.Marker = FCommands.CmPos();
  FCommands.WriteMissedKeyword(Pos(), u"");
}

TQvCompiler::TScanRow TQvCompiler::RowOf(int32_t Number) const {
  return Number >= 0 && static_cast<size_t>(Number) < FScanRows.size() ? FScanRows[Number]
                                                                       : TScanRow{};
}

bool TQvCompiler::ChainWidens(int32_t Number) const {
  for (int32_t part = Number; part > 0; part = RowOf(part).Prev) {
    const TQvScanInfo* info = FScs.ScanInfo(part);
    if (info == nullptr || !RowOf(part).Widens) return false;
    if (info->QvLngId() == qvlngIf) return true;
  }
  return false;
}

// The opener's records go before the row's, whose text each repetition then
// writes first; the marker after that text passes over the opener and
// writes the codes typed inside the opener, in the row where they stood.
void TQvCompiler::WidenPart(int32_t Number) {
  const TScanRow row = RowOf(Number);
  const int32_t shift = row.First - row.RowCm;
  FCommands.MoveRecords(row.RowCm, row.First, row.Marker);
  ShiftRowBlocks(Number, row.RowCm, row.First, row.Marker);
  FCommands.MoveBlockCodes(row.CodesCm - shift, row.Marker);
  if (row.DropCm >= 0) FCommands.MoveBlockCodes(row.DropCm - shift, -1);
  if (const TQvScanInfo* info = FScs.ScanInfo(Number))
    FScs.MoveBlockStart(Number, info->CmPosition() - shift);
  if (row.Over > 0) FScanRows[static_cast<size_t>(row.Over)].Stacked = true;
}

// Openers stacked in one cell share the row's text: an inner one widened
// first moves before the outer one's records, which move before it later.
void TQvCompiler::ShiftRowBlocks(int32_t Number, int32_t RowCm, int32_t First, int32_t End) {
  const int32_t by = End - First;
  auto moved = [&](int32_t at) { return at >= RowCm && at < First; };
  for (size_t n = 1; n < FScanRows.size(); ++n) {
    if (static_cast<int32_t>(n) == Number) continue;
    TScanRow& row = FScanRows[n];
    if (row.Widens && moved(row.First)) {
      row.First += by;
      row.Marker += by;
      row.CodesCm += by;
      if (row.DropCm >= 0) row.DropCm += by;
    }
    const TQvScanInfo* info = FScs.ScanInfo(static_cast<int32_t>(n));
    if (info != nullptr && moved(info->CmPosition()))
      FScs.MoveBlockStart(static_cast<int32_t>(n), info->CmPosition() + by);
  }
}

bool TQvCompiler::EndAtRowEnd(const std::u16string& Keyword, const std::u16string& Codes,
                              bool Scan) {
  const int32_t number = FScs.CurrentScanNum();
  const TQvScanInfo* top = FScs.CurrentTopScanInfo();
  if (FReader == nullptr || top == nullptr || !FReader->InRow()) return false;
  const TScanRow row = RowOf(number);
  const TQvRowStart& now = FReader->Row();
  const int32_t end = FReader->RowEndFromHere();
  const bool widens =
      end >= 0 && (Scan ? row.Widens && !top->IsEntry() && !top->IsFooter() : ChainWidens(number));
  if (widens) {
    if (Scan) {
      WidenPart(number);
    } else {
      for (int32_t part = number; part > 0; part = RowOf(part).Prev) WidenPart(part);
    }
  } else if (row.Stacked) {
    if (Scan)
      throw EIllegalScanUse(
          u"Error: Endscan must end a table row, as the block whose keyword follows SCAN in the "
          u"row's first cell repeats whole rows: put ENDSCAN in the last cell of a row: " +
          Keyword);
    throw EIllegalIFUse(
        u"Error: endif must end a table row, as the block whose keyword follows IF in the row's "
        u"first cell repeats whole rows: put ENDIF in the last cell of a row: " +
        Keyword);
  } else if (!FRowEnds.empty()) {
    // An inner block in this cell ends with the row: this one must too,
    // which keeps rows whole only when it began outside every row.
    if (end < 0 || row.Serial != 0) {
      if (Scan)
        throw EIllegalScanUse(
            u"Error: Endscan closes a scan that is not repeated as table rows, after the end of "
            u"a block that is: put \\SCAN(...)\\ at the start of the first cell of the scan's "
            u"first row and ENDSCAN in the last cell of its last row, or the scan's keywords "
            u"outside the table: " +
            Keyword);
      throw EIllegalIFUse(
          u"Error: endif closes a block that is not repeated as table rows, after the end of a "
          u"block that is: put \\IF(...)\\ (and each ELSIF and ELSE) at the start of the first "
          u"cell of its first row and ENDIF in the last cell of its last row, or the IF's "
          u"keywords outside the table: " +
          Keyword);
    }
  } else {
    // The cell ends of this row that lie in the scan's body.
    const int32_t cells = row.Serial == now.Serial ? now.Cells - row.Cells : now.Cells;
    if (Scan && cells > 0)
      FSplitRows.push_back({TQvMissingKind::mkSplitRow, Keyword, KeywordPos()});
    return false;
  }
  // The closer's place: its codes, and its text passed over.
  FCommands.WriteMissedKeyword(Pos(), Codes);
  DeferRowEnd(Scan);
  FReader->StopAt(end);
  return true;
}

void TQvCompiler::DeferRowEnd(bool Scan) {
  if (!Scan) {
    while (FScs.ScElsIfCount() > 0) {
      FRowEnds.push_back({FScs.CurrentScanNum(), false});
      FScs.ExitScan();
      FScs.SetScElsIfCount(FScs.ScElsIfCount() - 1);
    }
  }
  FRowEnds.push_back({FScs.CurrentScanNum(), Scan});
  FScs.ExitScan();
}

// The end of a row whose last cell closed blocks widened to rows: their
// ends, innermost first, each with its block open as it was.
void TQvCompiler::CompileRowEnds() {
  if (FCommands.LastRecordPosition() < Pos()) FReader->WriteText();
  for (auto it = FRowEnds.rbegin(); it != FRowEnds.rend(); ++it) FScs.ReopenScan(it->Number);
  for (const TRowEnd& e : FRowEnds) {
    if (e.Scan) {
      const TQvScanInfo* top = FScs.CurrentTopScanInfo();
      if (top != nullptr && !top->IsFooter()) CompileNextRecord(*top);
      FCommands.WriteBlock(cmEndScan, Pos(), u"", u"", e.Number);
    } else {
      FCommands.WriteBlock(cmBranchEnd, Pos(), u"", u"", e.Number);
    }
    FScs.ExitScan();
  }
  FRowEnds.clear();
}

}  // namespace rtfreport
