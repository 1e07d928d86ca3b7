// Measuring the braces of a block: what to write when it is left out
// (EmptyBalance) and how many groups one repetition of a scan leaves open
// (FullBalance).
#include <rtfreport/engine/template/brace_balance.h>
#include <rtfreport/engine/template/execute_pass.h>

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

// The braces a record other than a block record contributes (both measures
// count the same ones).
bool TQvExecutor::AppendRecordBraces(TQvCommandCursor& Cursor, int32_t Id, std::u16string& Braces) {
  if (Id == cmText) {
    Cursor.SkipCommand();
    AppendTemplateBraces(Braces, FPFile, Cursor.LastPosition() - 1, Cursor.Position() - 1);
  } else if (IsRowContentCommand(Id)) {
    Cursor.ReadRowContent(FRowView);
    AppendBraces(Braces, FRowView.sout);
  } else if (Id == cmMissedKeyword) {
    AppendBraces(Braces, Cursor.ReadMissedKeyword());
  } else if (Id == cmExprStart) {
    Cursor.ReadExprStart(FExprCmd);
    AppendBraces(Braces, FExprCmd.Content.sout);
    // The rest of the expression block holds no braces.
    for (int32_t id = Cursor.ReadCommandHeader(); id != cmEnd; id = Cursor.ReadCommandHeader()) {
      Cursor.SkipCommand();
      if (id == cmExprEnd) break;
    }
  } else if (IsBlockCommand(Id)) {
    return false;
  } else {
    Cursor.SkipCommand();
  }
  return true;
}

const std::u16string& TQvExecutor::EmptyBalance(TQvScanInfo& Info, bool IsScan) {
  if (!Info.HasEmptyBalance()) Info.SetEmptyBalance(EmptyBalanceOf(Info.BalanceStart(), IsScan));
  return Info.EmptyBalance();
}

int32_t TQvExecutor::FullBalance(TQvScanInfo& Info) {
  if (!Info.HasFullBalance()) Info.SetFullBalance(FullBalanceOf(Info));
  return Info.FullBalance();
}

// Everything from the block's start command up to its own end command.
std::u16string TQvExecutor::EmptyBalanceOf(int32_t StartOffset, bool IsScan) {
  TQvCommandCursor cursor(FCmStream);
  TQvBlockCommand cmd;
  std::u16string braces;
  cursor.JumpTo(StartOffset);
  cursor.ReadBlock(cmd);
  AppendBraces(braces, cmd.TrailingCodes);
  const int32_t closes = IsScan ? cmEndScan : cmBranchEnd;
  for (int32_t depth = 0;;) {
    const int32_t id = cursor.ReadCommandHeader();
    if (id == cmEnd) break;
    if (AppendRecordBraces(cursor, id, braces)) continue;
    cursor.ReadBlock(cmd);
    if (IsScan ? id == cmScan || id == cmScanWhile : id == cmBranch) ++depth;
    if (id == closes && depth-- == 0) break;
    AppendBraces(braces, cmd.KeywordCodes);
    AppendBraces(braces, cmd.TrailingCodes);
  }
  return ReduceBraces(braces);
}

// One repetition of a scan, from the entry command to the footer or the end
// command: a nested scan counts with its keyword codes and its end's
// trailing codes.
int32_t TQvExecutor::FullBalanceOf(const TQvScanInfo& Info) {
  TQvCommandCursor cursor(FCmStream);
  TQvBlockCommand cmd;
  std::u16string braces;
  cursor.JumpTo(Info.EntryCmPosition());
  cursor.ReadBlock(cmd);
  AppendBraces(braces, cmd.TrailingCodes);
  for (;;) {
    const int32_t id = cursor.ReadCommandHeader();
    if (id == cmEnd) break;
    if (AppendRecordBraces(cursor, id, braces)) continue;
    cursor.ReadBlock(cmd);
    if (id == cmScan || id == cmScanWhile) {
      AppendBraces(braces, cmd.KeywordCodes);
      SkipNestedScan(cursor, braces);
      continue;
    }
    if (id == cmBranch || id == cmBranchEnd) {
      AppendBraces(braces, cmd.KeywordCodes);
      AppendBraces(braces, cmd.TrailingCodes);
    } else if (id == cmScanFooter || id == cmEndScan) {
      AppendBraces(braces, cmd.KeywordCodes);
      break;
    }
  }
  return NetBraces(braces);
}

// After a nested scan's start: on to its own end, whose trailing codes count.
void TQvExecutor::SkipNestedScan(TQvCommandCursor& Cursor, std::u16string& Braces) {
  TQvBlockCommand cmd;
  for (int32_t depth = 0;;) {
    const int32_t id = Cursor.ReadCommandHeader();
    if (id == cmEnd) return;
    if (id == cmScan || id == cmScanWhile) ++depth;
    if (id != cmEndScan) {
      Cursor.SkipCommand();
      continue;
    }
    Cursor.ReadBlock(cmd);
    if (depth-- == 0) {
      AppendBraces(Braces, cmd.TrailingCodes);
      return;
    }
  }
}

}  // namespace rtfreport
