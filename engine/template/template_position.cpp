/*
 * Turns a byte position in an RTF template into a paragraph number and the visible text around it.
 * A walker steps through the tokens, keeps the state of open groups on a stack and appends shown
 * characters to a buffer. For a single position, each paragraph mark before it empties the buffer
 * and the first one after it ends the walk. For many positions, one full walk records where the
 * marks stand, and a binary search then gives the number. Both ways agree that a mark starting
 * exactly at the position is not yet counted.
 */
#include <algorithm>
#include <vector>

#include <rtfreport/engine/template/template_position.h>
#include <rtfreport/platform/rtf_lexer.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

constexpr size_t kBefore = 30;  // visible characters shown before the position
constexpr size_t kAfter = 50;   // ... and from it on (the keyword itself first)

// Groups whose text a reader of the document never sees.
bool IsHiddenDestination(std::string_view w) {
  static constexpr std::string_view kHidden[] = {"fonttbl",
                                                 "colortbl",
                                                 "stylesheet",
                                                 "info",
                                                 "pict",
                                                 "object",
                                                 "fldinst",
                                                 "themedata",
                                                 "datastore",
                                                 "listtable",
                                                 "listoverridetable",
                                                 "rsidtbl",
                                                 "generator",
                                                 "xmlnstbl",
                                                 "filetbl",
                                                 "revtbl",
                                                 "nonshppict",
                                                 "pntext",
                                                 "listtext",
                                                 "latentstyles",
                                                 "colorschememapping"};
  for (std::string_view h : kHidden)
    if (w == h) return true;
  return false;
}

// Line breaks and tabs become blanks, so that Collapse merges them with their neighbours. 0 means
// that the word adds no text.
char16_t SymbolOf(std::string_view w) {
  if (w == "line" || w == "tab" || w == "emspace" || w == "enspace") return u' ';
  if (w == "lquote" || w == "rquote") return u'\'';
  if (w == "ldblquote") return u'\u201C';
  if (w == "rdblquote") return u'\u201D';
  if (w == "emdash") return u'\u2014';
  if (w == "endash") return u'\u2013';
  if (w == "bullet") return u'\u2022';
  return 0;
}

// Each run of units up to 32 becomes one blank, also at either end; the caller trims the side it
// wants trimmed.
std::u16string Collapse(std::u16string_view s) {
  std::u16string out;
  for (char16_t c : s) {
    if (c <= 32) {
      if (out.empty() || out.back() != u' ') out += u' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Walks the RTF up to the end of the paragraph that holds `target`,
// collecting that paragraph's visible text.
class TParagraphWalker {
 public:
  // The walker keeps a view of the template and a reference to the code page, so both must outlive
  // it. Buffer, mark and group state are not reset between walks: use a new walker for each.
  TParagraphWalker(std::string_view s, size_t target, const TCodePage& cp)
      : FS(s), FLex(s, &cp), FTarget(target), FCp(cp) {}

  // Walks the whole text, noting where each paragraph mark stands.
  std::vector<size_t> ParagraphMarks() {
    std::vector<size_t> marks;
    // While this is set, ParagraphEnd only records FAt; it neither counts nor stops, so the loop
    // reaches the template's end.
    FMarks = &marks;
    for (size_t i = 0; i < FS.size();) {
      FAt = i;
      i = Step(i);
    }
    FMarks = nullptr;
    return marks;
  }

  void Run(TQvTemplatePlace& place) {
    size_t i = 0;
    while (i < FS.size() && !FDone) {
      // The target may lie inside a token, such as the middle of a control word; the mark then
      // falls at the next token, hence >=. It is set before the step, so that a character at the
      // target itself goes into After.
      if (FMark == npos && i >= FTarget) {
        FMark = FBuf.size();
        place.Paragraph = FParagraph;
      }
      // Enough text follows the mark. AfterCut is set here because collapsing blanks may later
      // shorten the text below kAfter, though the paragraph goes on.
      if (FMark != npos && FBuf.size() - FMark > kAfter) {
        place.AfterCut = true;
        break;
      }
      // Bounds the buffer in a long paragraph: at 241 characters the first 181 go and 60 stay,
      // twice what is shown, as collapsing may shrink them. Done only while FMark is unset, since
      // erasing would shift the index it holds.
      if (FMark == npos && FBuf.size() > 8 * kBefore) {
        FBuf.erase(0, FBuf.size() - 2 * kBefore);
        FFrontCut = true;
      }
      i = Step(i);
    }
    // No step began at or after the target because it lies inside the last token: all the text
    // counts as before it, and After stays empty.
    if (FMark == npos) {
      FMark = FBuf.size();
      place.Paragraph = FParagraph;
    }
    // Only the outer ends are trimmed. A blank next to the position survives, so that Before and
    // After can be joined directly.
    std::u16string before = TrimLeft(Collapse(std::u16string_view(FBuf).substr(0, FMark)));
    std::u16string after = TrimRight(Collapse(std::u16string_view(FBuf).substr(FMark)));
    place.BeforeCut = FFrontCut || before.size() > kBefore;
    if (before.size() > kBefore) before.erase(0, before.size() - kBefore);
    if (after.size() > kAfter) {
      after.resize(kAfter);
      place.AfterCut = true;
    }
    place.Before = std::move(before);
    place.After = std::move(after);
  }

 private:
  static constexpr size_t npos = std::u16string::npos;
  struct TGroup {
    bool Hidden = false;
    int32_t Uc = 1;
  };

  // Fallback characters are counted off before the hidden test, so they are used up in hidden
  // groups too.
  void Visible(char16_t c) {
    if (FPending > 0) {
      --FPending;
    } else if (!FGroup.Hidden) {
      FBuf += c;
    }
  }

  void ParagraphEnd() {
    if (FMarks != nullptr) {
      FMarks->push_back(FAt);
      return;
    }
    // The mark is set, so this is the end of the wanted paragraph, and its text must stay in the
    // buffer. Earlier marks fall through to count the paragraph and start the buffer afresh.
    if (FMark != npos) {
      FDone = true;
      return;
    }
    ++FParagraph;
    FBuf.clear();
    FFrontCut = false;
  }

  // One token from `i`, a text one a character at a time (the position
  // looked for may stand inside a run); returns the index after it.
  size_t Step(size_t i) {
    // True only for the token right after an opening brace, since each step clears the flag. A
    // destination word further inside a group hides nothing.
    const bool groupStart = FGroupStart;
    FGroupStart = false;
    const char c = FS[i];
    if (c != '\\' && c != '{' && c != '}' && c != '\0') {
      const auto b = static_cast<uint8_t>(c);
      if (FLex.TrailFollows(i)) {
        Visible(FCp.ToUnicode(b, static_cast<uint8_t>(FS[i + 1])));
        return i + 2;
      }
      // Raw line breaks in the RTF source are not text; they add nothing and use up no fallback
      // unit.
      if (b >= 32 || c == '\t') Visible(FCp.ToUnicode(b));
      return i + 1;
    }
    const TRtfToken t = FLex.Read(i);
    switch (t.Kind) {
      case TRtfTokenKind::rtkGroupOpen:
        // The inner group starts with a copy of the outer state, so text nested in a hidden group
        // stays hidden. The closing brace brings the saved state back, and a surplus one is
        // ignored.
        FStack.push_back(FGroup);
        FGroupStart = true;
        break;
      case TRtfTokenKind::rtkGroupClose:
        if (!FStack.empty()) {
          FGroup = FStack.back();
          FStack.pop_back();
        }
        break;
      case TRtfTokenKind::rtkControlWord:
        ControlWord(t, groupStart);
        break;
      case TRtfTokenKind::rtkHexChar:
        if (t.HexValid)
          Visible(t.HasTrail ? FCp.ToUnicode(t.Value, t.Trail) : FCp.ToUnicode(t.Value));
        break;
      case TRtfTokenKind::rtkControlSymbol:
        Symbol(t.Symbol, groupStart);
        break;
      default:
        break;
    }
    return t.To;
  }

  void Symbol(char n, bool groupStart) {
    switch (n) {
      case '*':
        // "\*" marks a destination that readers may ignore, so the group is hidden whatever word
        // follows.
        if (groupStart) FGroup.Hidden = true;
        break;
      case '\\':
      case '{':
      case '}':
        Visible(static_cast<char16_t>(n));
        break;
      case '~':
        Visible(u' ');
        break;
      case '\r':
      case '\n':
        // A backslash before a line break means the same as \par.
        ParagraphEnd();
        break;
      default:
        break;
    }
  }

  void ControlWord(const TRtfToken& t, bool groupStart) {
    const std::string_view word = t.Word;
    if (groupStart && IsHiddenDestination(word)) FGroup.Hidden = true;
    if (word == "par" || word == "cell") {
      ParagraphEnd();
    } else if (word == "u" && t.HasParam) {
      // The parameter is a signed 16-bit number, so larger code units come as negatives: -4051
      // masks to 61485, which is 0xF02D.
      Visible(static_cast<char16_t>(t.Param & 0xFFFF));
      FPending = FGroup.Uc;
    } else if (word == "uc" && t.HasParam) {
      FGroup.Uc = t.Param;
    } else if (const char16_t sym = SymbolOf(word)) {
      Visible(sym);
    }
  }

  std::string_view FS;
  TRtfLexer FLex;
  size_t FTarget;
  const TCodePage& FCp;
  std::vector<TGroup> FStack;
  TGroup FGroup;
  bool FGroupStart = false;
  int32_t FPending = 0;  // Unicode fallback units still to pass over
  int32_t FParagraph = 1;
  std::u16string FBuf;
  size_t FMark = npos;
  bool FFrontCut = false;
  bool FDone = false;
  std::vector<size_t>* FMarks = nullptr;  // collecting the marks
  size_t FAt = 0;                         // where the token being read starts
};

}  // namespace

bool LocateTemplatePosition(std::string_view Template, int32_t Position, const TCodePage& CodePage,
                            TQvTemplatePlace& Place) {
  Place = TQvTemplatePlace();
  // Position 1 is the first byte and Template.size() the last. Place was reset before this test,
  // so a failed call leaves default values in it.
  if (Position < 1 || static_cast<size_t>(Position) > Template.size()) return false;
  TParagraphWalker(Template, static_cast<size_t>(Position) - 1, CodePage).Run(Place);
  return true;
}

// ParagraphMarks does not use the target, so its value here has no effect.
TQvParagraphIndex::TQvParagraphIndex(std::string_view Template, const TCodePage& CodePage)
    : FMarks(TParagraphWalker(Template, std::string_view::npos, CodePage).ParagraphMarks()) {}

int32_t TQvParagraphIndex::ParagraphOf(int32_t Position) const {
  if (Position < 1) return 0;
  const size_t at = static_cast<size_t>(Position) - 1;
  // The marks are in ascending order, as the walk met them, and lower_bound counts those before
  // `at`. With marks at 100 and 250, position 101 gives paragraph 1 and position 102 gives 2. A
  // position past the end gets the last number instead of being refused.
  return 1 +
         static_cast<int32_t>(std::lower_bound(FMarks.begin(), FMarks.end(), at) - FMarks.begin());
}

std::u16string DescribeTemplatePosition(std::string_view Template, int32_t Position,
                                        const TCodePage& CodePage) {
  TQvTemplatePlace place;
  if (!LocateTemplatePosition(Template, Position, CodePage, place)) return {};
  return u"paragraph " + IntToStr(place.Paragraph) + u": " + (place.BeforeCut ? u"\u2026" : u"") +
         place.Before + place.After + (place.AfterCut ? u"\u2026" : u"");
}

}  // namespace rtfreport
