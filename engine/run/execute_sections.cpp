// Pass 2 of a scan with the option section: every record after the first
// starts a section of its own, and the header and footer groups of the
// section the scan stands in are run again there, so each record's pages
// carry headers and footers with its values. The groups' commands are run
// where the compile pass left them, their text cut to the groups' braces.
#include <rtfreport/engine/run/execute_pass.h>
#include <rtfreport/engine/template/section_headers.h>

namespace rtfreport {

void TQvExecutor::StartFirstSection(const TQvScanInfo& Info) {
  const auto n = static_cast<size_t>(Info.Number());
  if (FSectionBegun.size() <= n) FSectionBegun.resize(n + 1);
  if (FSectionBegun[n]) StartSection(Info);
  FSectionBegun[n] = true;
}

// The new section breaks to a new page whatever the template's section
// does (Writer writes its sections continuous, \sbknone); every other
// property it keeps.
void TQvExecutor::StartSection(const TQvScanInfo& Info) {
  WriteOut(u"\\sect\\sbkpage ");
  for (const TReplayRange& range : SectionGroups(Info)) Replay(range);
}

// Maps each group in force at the scan's keyword to its commands: from the
// record whose text holds the group's opening brace to the first record
// after its closing one.
const std::vector<TQvExecutor::TReplayRange>& TQvExecutor::SectionGroups(const TQvScanInfo& Info) {
  const auto n = static_cast<size_t>(Info.Number());
  if (FSectionGroups.size() <= n) {
    FSectionGroups.resize(n + 1);
    FSectionFound.resize(n + 1);
  }
  std::vector<TReplayRange>& ranges = FSectionGroups[n];
  if (FSectionFound[n]) return ranges;
  FSectionFound[n] = true;
  for (const TQvTemplateRange& group :
       GroupsInForce(HeaderFooterGroups(FPFile), Info.KeywordPnt())) {
    TReplayRange range{-1, -1, group.From - 1, group.To - 1};
    TQvCommandCursor cursor(FCmStream);
    int32_t previous = -1;
    for (int32_t id = cursor.ReadCommandHeader(); id != cmEnd; id = cursor.ReadCommandHeader()) {
      if (range.PreviousRecord < 0 && previous >= 0 && cursor.Position() > group.From)
        range.PreviousRecord = previous;
      if (range.PreviousRecord >= 0 && cursor.LastPosition() >= group.To) {
        range.StopAt = cursor.RecordStart();
        break;
      }
      previous = cursor.RecordStart();
      cursor.SkipCommand();
    }
    if (range.PreviousRecord >= 0 && range.StopAt >= 0) ranges.push_back(range);
  }
  return ranges;
}

// Runs the group's commands with the cursor, the open blocks and the last
// condition put back afterwards: the scan goes on where it stood.
void TQvExecutor::Replay(const TReplayRange& Range) {
  const TQvCommandCursor saved = FCommands;
  const int32_t current = FScs.CurrentNum();
  const bool manage = FManageResult;
  const bool inTable = FInTable;
  FClipFrom = Range.From;
  FClipTo = Range.To;
  FCommands.JumpTo(Range.PreviousRecord);
  FCommands.SkipCommand();
  RunCommands(Range.StopAt);
  FClipFrom = 0;
  FClipTo = INT32_MAX;
  FCommands = saved;
  FScs.SetCurrentScan(current);
  FManageResult = manage;
  FInTable = inTable;
}

}  // namespace rtfreport
