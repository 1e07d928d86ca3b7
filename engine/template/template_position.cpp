#include <algorithm>
#include <vector>

#include <rtfreport/engine/template/template_position.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

constexpr size_t kBefore = 30;  // visible characters shown before the position
constexpr size_t kAfter = 50;   // ... and from it on (the keyword itself first)

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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
  TParagraphWalker(std::string_view s, size_t target, const TCodePage& cp)
      : FS(s), FTarget(target), FCp(cp) {}

  // Walks the whole text, noting where each paragraph mark stands.
  std::vector<size_t> ParagraphMarks() {
    std::vector<size_t> marks;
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
      if (FMark == npos && i >= FTarget) {
        FMark = FBuf.size();
        place.Paragraph = FParagraph;
      }
      if (FMark != npos && FBuf.size() - FMark > kAfter) {
        place.AfterCut = true;
        break;
      }
      if (FMark == npos && FBuf.size() > 8 * kBefore) {
        FBuf.erase(0, FBuf.size() - 2 * kBefore);
        FFrontCut = true;
      }
      i = Step(i);
    }
    if (FMark == npos) {
      FMark = FBuf.size();
      place.Paragraph = FParagraph;
    }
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
    if (FMark != npos) {
      FDone = true;
      return;
    }
    ++FParagraph;
    FBuf.clear();
    FFrontCut = false;
  }

  // One token from `i`; returns the index after it.
  size_t Step(size_t i) {
    const char c = FS[i];
    const bool groupStart = FGroupStart;
    FGroupStart = false;
    if (c == '{') {
      FStack.push_back(FGroup);
      FGroupStart = true;
      return i + 1;
    }
    if (c == '}') {
      if (!FStack.empty()) {
        FGroup = FStack.back();
        FStack.pop_back();
      }
      return i + 1;
    }
    if (c != '\\') {
      if (static_cast<unsigned char>(c) >= 32 || c == '\t')
        Visible(FCp.ToUnicode(static_cast<uint8_t>(c)));
      return i + 1;
    }
    if (i + 1 >= FS.size()) return i + 1;
    const char n = FS[i + 1];
    if (IsLetter(n)) return ControlWord(i, groupStart);
    switch (n) {
      case '*':
        if (groupStart) FGroup.Hidden = true;
        return i + 2;
      case '\'': {
        const int hi = i + 2 < FS.size() ? Hex(FS[i + 2]) : -1;
        const int lo = i + 3 < FS.size() ? Hex(FS[i + 3]) : -1;
        if (hi >= 0 && lo >= 0) Visible(FCp.ToUnicode(static_cast<uint8_t>(hi * 16 + lo)));
        return i + 4;
      }
      case '\\':
      case '{':
      case '}':
        Visible(static_cast<char16_t>(n));
        return i + 2;
      case '~':
        Visible(u' ');
        return i + 2;
      case '\r':
      case '\n':
        ParagraphEnd();
        return i + 2;
      default:
        return i + 2;
    }
  }

  size_t ControlWord(size_t i, bool groupStart) {
    size_t j = i + 1;
    while (j < FS.size() && IsLetter(FS[j])) ++j;
    const std::string_view word = FS.substr(i + 1, j - i - 1);
    int64_t param = 0;
    bool hasParam = false;
    bool negative = false;
    if (j + 1 < FS.size() && FS[j] == '-' && IsDigit(FS[j + 1])) {
      negative = true;
      ++j;
    }
    while (j < FS.size() && IsDigit(FS[j])) {
      if (param < 1000000000) param = param * 10 + (FS[j] - '0');
      hasParam = true;
      ++j;
    }
    if (negative) param = -param;
    if (j < FS.size() && FS[j] == ' ') ++j;

    if (groupStart && IsHiddenDestination(word)) FGroup.Hidden = true;
    if (word == "par" || word == "cell") {
      ParagraphEnd();
    } else if (word == "u" && hasParam) {
      Visible(static_cast<char16_t>(param & 0xFFFF));
      FPending = FGroup.Uc;
    } else if (word == "uc" && hasParam) {
      FGroup.Uc = static_cast<int32_t>(param);
    } else if (word == "bin" && hasParam && param > 0) {
      j = param > static_cast<int64_t>(FS.size() - j) ? FS.size() : j + static_cast<size_t>(param);
    } else if (const char16_t sym = SymbolOf(word)) {
      Visible(sym);
    }
    return j;
  }

  std::string_view FS;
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
  if (Position < 1 || static_cast<size_t>(Position) > Template.size()) return false;
  TParagraphWalker(Template, static_cast<size_t>(Position) - 1, CodePage).Run(Place);
  return true;
}

TQvParagraphIndex::TQvParagraphIndex(std::string_view Template, const TCodePage& CodePage)
    : FMarks(TParagraphWalker(Template, std::string_view::npos, CodePage).ParagraphMarks()) {}

int32_t TQvParagraphIndex::ParagraphOf(int32_t Position) const {
  if (Position < 1) return 0;
  const size_t at = static_cast<size_t>(Position) - 1;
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
