// Measuring the braces of a block: what to write when it is left out
// (EmptyBalance) and how many groups one repetition of a scan leaves open
// (FullBalance).
#include "engine/template/brace_balance.h"

#include "engine/core/vudoro.h"

namespace rtfreport {

void AppendBraces(std::u16string& out, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if ((c == u'{' || c == u'}') && (i == 0 || text[i - 1] != u'\\')) out += c;
  }
}

void AppendTemplateBraces(std::u16string& out, std::string_view Template, int32_t From,
                          int32_t To) {
  if (From < 0) From = 0;
  if (To > static_cast<int32_t>(Template.size())) To = static_cast<int32_t>(Template.size());
  for (int32_t i = From; i < To; ++i) {
    const char c = Template[static_cast<size_t>(i)];
    if ((c == '{' || c == '}') && (i == From || Template[static_cast<size_t>(i) - 1] != '\\'))
      out += static_cast<char16_t>(c);
  }
}

int32_t NetBraces(std::u16string_view braces) {
  int32_t n = 0;
  for (char16_t c : braces) {
    if (c == u'{') ++n;
    if (c == u'}') --n;
  }
  return n;
}

std::u16string ReduceBraces(std::u16string_view braces) {
  std::u16string out;
  for (size_t i = 0; i < braces.size(); ++i) {
    const char16_t c = braces[i];
    if (c == u'{' && i + 1 < braces.size() && braces[i + 1] == u'}') continue;
    if (c == u'}' && i > 0 && braces[i - 1] == u'{') continue;
    out += c;
  }
  return out;
}

namespace {

bool IsBlockRecord(int32_t id) {
  const TQvCommandDescriptor* d = FindCommandDescriptor(id);
  return d != nullptr &&
         (d->Kind == TQvPayloadKind::pkBlock || d->Kind == TQvPayloadKind::pkBranch);
}

}  // namespace

void VUdORO::ComputeBalances(TQvScanInfo& Info, int32_t StartOffset, bool IsScan) {
  TQvBlockCommand cmd;
  std::u16string braces;
  // Passes over the rest of an expression block whose start was just read.
  auto skipExpression = [&] {
    for (;;) {
      FCm.ReadCommandHeader();
      const int32_t id = FCm.CmLastId();
      if (id == cmEnd) return;
      FCm.SkipCommand();
      if (id == cmExprEnd) return;
    }
  };
  // The braces a non-block record contributes (both measures count the same
  // ones); false for block records, left unread.
  auto plainRecord = [&](int32_t id) {
    if (id == cmText) {
      FCm.SkipCommand();
      AppendTemplateBraces(braces, FPFile, FCm.CmLastFpnt() - 1, Fpnt - 1);
    } else if (IsRowContentCommand(id)) {
      FCm.ReadRowContent(FRow);
      AppendBraces(braces, FRow.sout);
    } else if (id == cmMissedKeyword) {
      AppendBraces(braces, FCm.ReadMissedKeyword());
    } else if (id == cmExprStart) {
      FCm.ReadExprStart(*FExprCmd);
      AppendBraces(braces, FExprCmd->Content.sout);
      skipExpression();
    } else if (IsBlockRecord(id)) {
      return false;
    } else {
      FCm.SkipCommand();
    }
    return true;
  };

  // EmptyBalance: everything up to the block's own end command.
  FCm.JumpTo(StartOffset);
  FCm.ReadBlock(cmd);
  AppendBraces(braces, cmd.TrailingCodes);
  const int32_t opens = IsScan ? cmScan : cmBranch;
  const int32_t closes = IsScan ? cmEndScan : cmBranchEnd;
  for (int32_t depth = 0;;) {
    FCm.ReadCommandHeader();
    const int32_t id = FCm.CmLastId();
    if (id == cmEnd) break;
    if (plainRecord(id)) continue;
    FCm.ReadBlock(cmd);
    if (id == opens || (IsScan && id == cmScanWhile)) ++depth;
    if (id == closes && depth-- == 0) break;
    AppendBraces(braces, cmd.KeywordCodes);
    AppendBraces(braces, cmd.TrailingCodes);
  }
  Info.SetEmptyBalance(ReduceBraces(braces));

  if (IsScan) {
    // FullBalance: one repetition, from the entry command to the footer or
    // the end command.
    braces.clear();
    FCm.JumpTo(Info.EntryCmPosition());
    FCm.ReadBlock(cmd);
    AppendBraces(braces, cmd.TrailingCodes);
    for (;;) {
      FCm.ReadCommandHeader();
      const int32_t id = FCm.CmLastId();
      if (id == cmEnd) break;
      if (plainRecord(id)) continue;
      FCm.ReadBlock(cmd);
      if (id == cmScan || id == cmScanWhile) {
        // A nested scan: its keyword codes and its end's trailing codes.
        AppendBraces(braces, cmd.KeywordCodes);
        for (int32_t depth = 0;;) {
          FCm.ReadCommandHeader();
          const int32_t inner = FCm.CmLastId();
          if (inner == cmEnd) break;
          if (inner == cmScan || inner == cmScanWhile) ++depth;
          if (inner != cmEndScan) {
            FCm.SkipCommand();
            continue;
          }
          FCm.ReadBlock(cmd);
          if (depth-- == 0) {
            AppendBraces(braces, cmd.TrailingCodes);
            break;
          }
        }
        continue;
      }
      if (id == cmBranch || id == cmBranchEnd) {
        AppendBraces(braces, cmd.KeywordCodes);
        AppendBraces(braces, cmd.TrailingCodes);
        continue;
      }
      if (id == cmScanFooter || id == cmEndScan) {
        AppendBraces(braces, cmd.KeywordCodes);
        break;
      }
    }
    Info.SetFullBalance(NetBraces(braces));
  }

  FCm.JumpTo(StartOffset);
  FCm.ReadBlock(cmd);
  Fpnt = Info.ScanPnt();
}

}  // namespace rtfreport
