// One walk over the stream links every block. It keeps the braces of the
// whole stream in one text, in order: a block's left-out braces are the
// stretch of that text from its start's trailing codes up to its own end,
// reduced. Blocks are matched to their ends by family (scans with ENDSCAN,
// branch parts with their ends), each family nested on its own stack.
#include <algorithm>
#include <vector>

#include <rtfreport/engine/core/command_cursor.h>
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/template/block_links.h>
#include <rtfreport/engine/template/brace_balance.h>

namespace rtfreport {

namespace {

// A block the walk is inside.
struct TOpenBlock {
  int32_t Start = 0;      // its start record
  size_t BracesFrom = 0;  // where its left-out braces begin in the brace text
  // Scans: the net groups written from the start's trailing codes on, and
  // from the entry's (a repetition starts at the entry when there is one).
  int32_t FromStart = 0;
  int32_t FromEntry = 0;
  int32_t Entry = -1;    // its cmScanEntry, -1 when it has none
  bool Footed = false;   // past its footer: a repetition ends there
  bool Prepare = false;  // its body calls a function that creates variables
};

class TBlockLinker {
 public:
  TBlockLinker(TQvCommandStream& Stream, std::string_view Template)
      : FStream(Stream), FCursor(Stream), FTemplate(Template) {}

  void Run() {
    for (int32_t id = FCursor.ReadCommandHeader(); id != cmEnd; id = FCursor.ReadCommandHeader())
      Record(id);
    // Stored once the walk is over: storing adds pool strings.
    for (const auto& [at, link] : FLinks) FStream.LinkBlock(at, link);
  }

 private:
  void Record(int32_t Id) {
    if (IsBlockCommand(Id)) {
      TQvBlockCommand cmd;
      FCursor.ReadBlock(cmd);
      BlockRecord(Id, cmd);
    } else if (Id == cmText) {
      FCursor.SkipCommand();
      const size_t from = FBraces.size();
      AppendTemplateBraces(FBraces, FTemplate, FCursor.LastPosition() - 1, FCursor.Position() - 1);
      Added(from);
    } else if (IsRowContentCommand(Id)) {
      FCursor.ReadRowContent(FRow);
      AddBraces(FRow.sout);
    } else if (Id == cmMissedKeyword) {
      AddBraces(FCursor.ReadMissedKeyword());
    } else if (Id == cmExprStart) {
      ExpressionBlock();
    } else {
      FCursor.SkipCommand();
    }
  }

  // Only its result's control words hold braces. A call that creates
  // variables (VAR, the accumulators) makes every scan around it walk its
  // body when it is left out, to prepare them as running would have.
  void ExpressionBlock() {
    TQvExprStartCommand head;
    FCursor.ReadExprStart(head);
    AddBraces(head.Content.sout);
    TQvApplyCommand apply;
    for (int32_t id = FCursor.ReadCommandHeader(); id != cmEnd && id != cmExprEnd;
         id = FCursor.ReadCommandHeader()) {
      if (id != cmApply) {
        FCursor.SkipCommand();
        continue;
      }
      FCursor.ReadApply(apply);
      if (apply.FunctionId < 0 && CreatedVariables(apply.FunctionId) != TQvCreatedVariables::cvNone)
        for (TOpenBlock& scan : FScans) scan.Prepare = true;
    }
    if (FCursor.CmLastId() == cmExprEnd) FCursor.SkipCommand();
  }

  void BlockRecord(int32_t Id, const TQvBlockCommand& Cmd) {
    const int32_t at = FCursor.RecordStart();
    switch (Id) {
      case cmScan:
      case cmScanWhile:
      case cmBranch:
        AddBraces(Cmd.KeywordCodes);
        (Id == cmBranch ? FBranches : FScans)
            .push_back({.Start = at, .BracesFrom = FBraces.size()});
        AddBraces(Cmd.TrailingCodes);
        return;
      case cmScanEntry:
        AddBraces(Cmd.KeywordCodes);
        if (!FScans.empty()) {
          FScans.back().Entry = at;
          FScans.back().FromEntry = 0;
        }
        AddBraces(Cmd.TrailingCodes);
        return;
      case cmScanFooter:
        AddBraces(Cmd.KeywordCodes);
        if (!FScans.empty()) {
          FScans.back().Footed = true;
          FLinks.push_back({at, RepeatLink(FScans.back())});
        }
        AddBraces(Cmd.TrailingCodes);
        return;
      default:
        EndRecord(Id, Cmd, at);
        return;
    }
  }

  // A cmEndScan or cmBranchEnd closes the innermost open block of its family.
  void EndRecord(int32_t Id, const TQvBlockCommand& Cmd, int32_t At) {
    std::vector<TOpenBlock>& open = Id == cmEndScan ? FScans : FBranches;
    if (open.empty()) {  // a well-nested stream never has one
      AddBraces(Cmd.KeywordCodes);
      AddBraces(Cmd.TrailingCodes);
      return;
    }
    TQvBlockLink start;
    start.Jump = At;
    start.EmptyBalance = ReducedFrom(open.back().BracesFrom);
    AddBraces(Cmd.KeywordCodes);  // the last a repetition counts, unless past a footer
    const TOpenBlock block = open.back();
    open.pop_back();
    if (Id == cmEndScan) {
      start.PrepareWhenLeftOut = block.Prepare;
      FLinks.push_back({At, RepeatLink(block)});
    }
    FLinks.push_back({block.Start, std::move(start)});
    AddBraces(Cmd.TrailingCodes);
  }

  // What a scan's footer and end hold: a repetition starts again at the
  // entry, and is measured from there.
  static TQvBlockLink RepeatLink(const TOpenBlock& Scan) {
    TQvBlockLink link;
    link.Jump = Scan.Entry >= 0 ? Scan.Entry : Scan.Start;
    link.FullBalance = Scan.Entry >= 0 ? Scan.FromEntry : Scan.FromStart;
    return link;
  }

  void AddBraces(std::u16string_view Text) {
    const size_t from = FBraces.size();
    AppendBraces(FBraces, Text);
    Added(from);
  }

  void Added(size_t From) {
    KeepTrack(From);
    CountForScan(From);
  }

  // The brace text from `From` on, reduced in one left-to-right pass that
  // drops every "{" directly followed by "}" and every "}" directly
  // preceded by "{" (pairs are not dropped again), read off the positions that survive
  // in the whole text: nested blocks share their inner braces, and reducing
  // each block's stretch anew would cost the square of the nesting. Only a
  // "}" at `From` itself differs, its "{" being outside the stretch.
  std::u16string ReducedFrom(size_t From) const {
    std::u16string out;
    if (From < FBraces.size() && FBraces[From] == u'}' && From > 0 && FBraces[From - 1] == u'{')
      out += u'}';
    for (auto it = std::lower_bound(FKept.begin(), FKept.end(), From); it != FKept.end(); ++it)
      out += FBraces[*it];
    return out;
  }

  // A "}" right after a "{" drops both; every other brace stays, so far.
  void KeepTrack(size_t From) {
    for (size_t i = From; i < FBraces.size(); ++i) {
      if (FBraces[i] == u'}' && i > 0 && FBraces[i - 1] == u'{')
        FKept.pop_back();  // that "{" was the last kept
      else
        FKept.push_back(i);
    }
  }

  // The braces from `From` on count for one repetition of the innermost
  // scan, unless that is past its footer. A scan nested in it counts there
  // only with its start's keyword codes and its end's trailing codes, which
  // the walk adds while the outer scan is the innermost.
  void CountForScan(size_t From) {
    if (FScans.empty() || FScans.back().Footed || From == FBraces.size()) return;
    const int32_t net = NetBraces(std::u16string_view(FBraces).substr(From));
    FScans.back().FromStart += net;
    FScans.back().FromEntry += net;
  }

  TQvCommandStream& FStream;
  TQvCommandCursor FCursor;
  std::string_view FTemplate;
  TQvRowContentView FRow;
  std::u16string FBraces;
  std::vector<size_t> FKept;  // positions in FBraces that reducing keeps
  std::vector<TOpenBlock> FScans;
  std::vector<TOpenBlock> FBranches;
  std::vector<std::pair<int32_t, TQvBlockLink>> FLinks;
};

}  // namespace

void LinkBlocks(TQvCommandStream& Stream, std::string_view Template) {
  TBlockLinker(Stream, Template).Run();
}

}  // namespace rtfreport
