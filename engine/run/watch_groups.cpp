// Pass 2 watching the document's balance as it is written: the top group
// must close at the very end of the report. Where it closes earlier, the
// report names the block that wrote the closing brace; where it never
// closes, how many groups stay open. Either way the run fails before the
// output replaces anything.
#include <rtfreport/engine/run/execute_pass.h>
#include <rtfreport/engine/template/template_position.h>
#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

std::u16string Groups(int64_t n) {
  return IntToStr(n) + (n == 1 ? u" group" : u" groups");
}

}  // namespace

void TQvExecutor::GroupsWritten(bool BlockCommand) {
  const bool closedBefore = FGuard->Closed();
  FGuard->Sync();
  if (!closedBefore && FGuard->Closed()) {
    // A block command's handler wrote for its block; text and values, for
    // the block whose body is running (none once it has completed).
    const TQvScanInfo* info = FScs.CurrentScanInfo();
    if (info != nullptr && (BlockCommand || !info->IsCompleted())) {
      FClosedKind = info->QvLngId();
      FClosedInBlock = true;
      FClosedPnt = info->KeywordPnt();
    } else {
      FClosedInBlock = false;
      FClosedPnt = FCommands.LastPosition();
    }
  }
  if (FGuard->Trailing()) CheckGroupsAtEnd();
}

void TQvExecutor::CheckGroupsAtEnd() {
  FGuard->Sync();
  if (FGuard->Closed() && !FGuard->Trailing()) return;
  // The template's own groups first: a template that does not balance is
  // no fault of the blocks.
  TMemoryStream nowhere;
  TQvGroupGuard own(nowhere, FSettings.CodePage());
  own.WriteBuffer(FPFile.data(), static_cast<int64_t>(FPFile.size()));
  own.Sync();
  if (own.Trailing()) {
    const auto at = static_cast<int32_t>(own.ClosedAt() + 1);
    RaiseUnbalanced(
        u"the template's own top group closes in " + Paragraph(at) + u", before the template ends",
        at);
  }
  if (!own.Closed())
    RaiseUnbalanced(u"the template leaves " + Groups(own.Depth()) + u" open at its end", -1);
  if (!FGuard->Closed())
    RaiseUnbalanced(u"the document ends with " + Groups(FGuard->Depth()) + u" still open", -1);
  if (FClosedInBlock)
    RaiseUnbalanced(u"the document's top group closes inside the " +
                        std::u16string(BlockKeyword(FClosedKind)) + u" block opened in " +
                        Paragraph(FClosedPnt) + u", and the report goes on after it",
                    FClosedPnt);
  RaiseUnbalanced(u"the document's top group closes in the template text before " +
                      Paragraph(FClosedPnt) + u", and the report goes on after it",
                  FClosedPnt);
}

std::u16string TQvExecutor::Paragraph(int32_t Position) const {
  TQvTemplatePlace place;
  if (!LocateTemplatePosition(FPFile, Position, FSettings.CodePage(), place))
    return u"the template's last paragraph";
  return u"paragraph " + IntToStr(static_cast<int64_t>(place.Paragraph));
}

void TQvExecutor::RaiseUnbalanced(const std::u16string& Message, int32_t Position) {
  throw EBadRtfFormat(u"Unbalanced report: " + Message, Position);
}

}  // namespace rtfreport
