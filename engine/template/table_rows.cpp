#include <string>

#include <rtfreport/engine/template/table_rows.h>
#include <rtfreport/platform/rtf_lexer.h>

namespace rtfreport {

namespace {

bool IsBreakWord(const TRtfToken& t) {
  return t.IsWord("par") || t.IsWord("line") || t.IsWord("cell") || t.IsWord("row") ||
         t.IsWord("sect") || t.IsWord("page");
}

// A typed backslash: "\\" or "\'5c" (never the trail of a double-byte
// character, which the lexer reads with its lead).
bool IsTypedBackslash(const TRtfToken& t) {
  return t.IsSymbol('\\') ||
         (t.Kind == TRtfTokenKind::rtkHexChar && t.HexValid && !t.HasTrail && t.Value == 0x5C);
}

bool IsBlank(std::string_view Bytes) {
  return Bytes.find_first_not_of(" \r\n") == std::string_view::npos;
}

// The keyword whose opening delimiter `Open` was just read, when it is a
// bare ENDSCAN or ENDIF: passed over (`At` after its closing delimiter),
// its own groups counted into `Depth`. Formatting may stand inside it, as
// Word splits a keyword into runs. False for any other keyword.
bool PassCloser(const TRtfLexer& Lex, size_t& At, int32_t& Depth) {
  std::string name;
  for (TRtfToken t = Lex.Read(At); t.Kind != TRtfTokenKind::rtkEnd; t = Lex.Read(At)) {
    At = t.To;
    if (IsTypedBackslash(t)) return name == "ENDSCAN" || name == "ENDIF";
    switch (t.Kind) {
      case TRtfTokenKind::rtkGroupOpen:
        ++Depth;
        break;
      case TRtfTokenKind::rtkGroupClose:
        if (--Depth < 0) return false;
        break;
      case TRtfTokenKind::rtkControlWord:
        // A break ends the keyword before its closing delimiter.
        if (IsBreakWord(t)) return false;
        break;
      case TRtfTokenKind::rtkText:
        for (const char c : Lex.Bytes(t)) {
          if (c == ' ' || c == '\r' || c == '\n') continue;
          if (!IsRtfLetter(c) || name.size() >= 7) return false;
          name += static_cast<char>(c & ~0x20);
        }
        break;
      default:
        return false;
    }
  }
  return false;
}

// After "\row" at `At`: the braces that bring `Depth` back to the row's,
// control words and blanks standing before them. The position after the
// last of them (1-based), or -1.
int32_t PassRowEnd(const TRtfLexer& Lex, size_t At, int32_t Depth) {
  while (Depth > 0) {
    const TRtfToken t = Lex.Read(At);
    if (t.Kind == TRtfTokenKind::rtkGroupClose) {
      --Depth;
    } else if (t.Kind != TRtfTokenKind::rtkControlWord &&
               (t.Kind != TRtfTokenKind::rtkText || !IsBlank(Lex.Bytes(t)))) {
      return -1;
    }
    At = t.To;
  }
  return static_cast<int32_t>(At) + 1;
}

}  // namespace

int32_t FindRowEnd(std::string_view Template, int32_t From, int32_t Depth, const TCodePage& Page) {
  if (From < 1 || Depth < 0) return -1;
  const TRtfLexer lex(Template, &Page);
  int32_t cells = 0;
  size_t at = static_cast<size_t>(From - 1);
  for (TRtfToken t = lex.Read(at); t.Kind != TRtfTokenKind::rtkEnd; t = lex.Read(at)) {
    at = t.To;
    if (t.Kind == TRtfTokenKind::rtkGroupOpen) {
      ++Depth;
    } else if (t.Kind == TRtfTokenKind::rtkGroupClose) {
      // A group opened before the row closes inside it.
      if (--Depth < 0) return -1;
    } else if (IsTypedBackslash(t)) {
      // Only the closers of other blocks that end with the row may follow.
      if (!PassCloser(lex, at, Depth)) return -1;
    } else if (t.IsWord("cell")) {
      // Not the last cell: the rest of the row need not be read.
      if (++cells > 1) return -1;
    } else if (t.IsWord("row")) {
      // The groups opened in the row close after its end.
      return cells == 1 ? PassRowEnd(lex, at, Depth) : -1;
    }
  }
  return -1;
}

}  // namespace rtfreport
