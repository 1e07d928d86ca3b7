// The template reader: a scanner over the template buffer that reads RTF's
// tokens with the RTF lexer, not an RTF parser. It recognises a fixed list
// of control words (in either case), copies everything else to the report
// through text commands, and stops at each keyword: text between two typed
// backslashes, which RTF stores as "\\" or "\'5c".
//
// Tolerance: unknown control words, unbalanced braces and stray bytes pass
// through as text; a keyword that cannot be closed is abandoned and becomes
// text too. Nothing here raises, apart from the integer conversion of a
// skip-count word too long for 32 bits.
#include <algorithm>

#include <rtfreport/engine/template/template_reader.h>
#include <rtfreport/platform/ascii_case.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

constexpr uint8_t kEnd = 26;  // what reading past the template's end gives
constexpr int32_t kKeywordLimit = 10000;
// The control words the scan acts on, in lower case.
constexpr std::string_view kRowWord = "row";
constexpr std::string_view kParagraphReset = "pard";
constexpr std::string_view kParagraphWord = "par";

constexpr int32_t Length(std::string_view word) {
  return static_cast<int32_t>(word.size());
}

// The quotation marks typed as control words, and the character each
// stands for; the double ones are recognised whatever letters follow them.
struct TQuoteWord {
  std::string_view Word;  // lower case
  bool WholeWord;
  char16_t Ch;
};
constexpr TQuoteWord kQuoteWords[] = {
    {"lquote", true, u'\u2018'},
    {"rquote", true, u'\u2019'},
    {"ldblquote", false, u'\u201C'},
    {"rdblquote", false, u'\u201D'},
};

// The word's letters begin with `Lower`, in either case.
bool WordStartsWith(const TRtfToken& t, std::string_view Lower) {
  if (t.Kind != TRtfTokenKind::rtkControlWord || t.Word.size() < Lower.size()) return false;
  for (size_t i = 0; i < Lower.size(); ++i)
    if ((t.Word[i] | 0x20) != Lower[i]) return false;
  return true;
}

bool IsControlByte(uint8_t b) {
  return b < 32 && b != 9;
}

}  // namespace

TQvTemplateReader::TQvTemplateReader(const TQvRunContext& Settings, std::string_view Template,
                                     TQvCommandStream& Stream, TQvHeaderTables& Tables)
    : FSettings(Settings),
      FPFile(Template),
      Flent(static_cast<int32_t>(Template.size())),
      FCommands(Stream),
      FTables(Tables) {}

int32_t DeclaredCodePage(std::string_view Template) {
  // The header's control words stand before its first group.
  const size_t head = Template.find('{', 1);
  const std::string_view prolog = Template.substr(0, head);
  const size_t at = prolog.find("\\ansicpg");
  if (at == std::string_view::npos) return 0;
  const TRtfToken t = TRtfLexer(prolog).Read(at);
  if (!t.IsWord("ansicpg") || !t.HasParam || t.Param < 0 || t.Param > 99999) return 0;
  return t.Param;
}

// --- Byte access -----------------------------------------------------------

uint8_t TQvTemplateReader::ReadTemplateByte() {
  uint8_t b;
  do {
    if (Fpnt <= Flent) {
      b = static_cast<uint8_t>(ByteAt(Fpnt));
      ++Fpnt;
    } else {
      b = kEnd;
    }
  } while (b < 32 && b != 10 && b != 9 && !AtTemplateEnd());
  return b;
}

std::u16string TQvTemplateReader::LookAheadTemplate(int32_t N) const {
  std::u16string out;
  int32_t p = Fpnt;
  while (static_cast<int32_t>(out.size()) < N) {
    if (p > Flent) {
      out.push_back(kEnd);
      continue;
    }
    const auto b = static_cast<uint8_t>(ByteAt(p++));
    if (b >= 32 || b == 9) out.push_back(ByteChar(b));
  }
  return out;
}

TRtfLexer TQvTemplateReader::Lexer() const {
  return TRtfLexer(FPFile, &FSettings.CodePage());
}

TRtfToken TQvTemplateReader::TokenAtBackslash() const {
  return Lexer().Read(static_cast<size_t>(Fpnt - 2));
}

// The token at `Pos` (1-based), control bytes other than tab before it
// passed over as ReadTemplateByte passes over them.
TRtfToken TQvTemplateReader::TokenFrom(int32_t Pos) const {
  while (Pos <= Flent && IsControlByte(static_cast<uint8_t>(ByteAt(Pos)))) ++Pos;
  return Lexer().Read(static_cast<size_t>(Pos - 1));
}

// --- Tests at a token -------------------------------------------------------

// A paragraph, line, cell, row, page or section break.
bool TQvTemplateReader::IsBreak(const TRtfToken& t) {
  return t.IsWordIgnoringCase("trowd") || t.IsWordIgnoringCase("row") ||
         t.IsWordIgnoringCase("cell") || t.IsWordIgnoringCase("page") ||
         t.IsWordIgnoringCase("sect") || t.IsWordIgnoringCase("line") ||
         t.IsWordIgnoringCase("par") || IsLineEnd(t);
}

// A backslash that ends a line, which RTF reads as a paragraph mark (Mac
// word processors end every paragraph so).
bool TQvTemplateReader::IsLineEnd(const TRtfToken& t) {
  return t.IsSymbol('\n') || t.IsSymbol('\r');
}

// After a "{" (the token after it, from TokenFrom): a group copied whole
// and never searched for keywords.
bool TQvTemplateReader::IsWholeGroup(const TRtfToken& t) const {
  if (t.IsSymbol('*'))
    return TokenFrom(static_cast<int32_t>(t.To) + 1).IsWordIgnoringCase("fldinst");
  return (!FSettings.Options().Contains(qoProcessFormFields) && t.IsWordIgnoringCase("field")) ||
         t.IsWordIgnoringCase("pict") || t.IsWordIgnoringCase("object") ||
         t.IsWordIgnoringCase("shprslt");
}

// A typed backslash ("\\" or "\'5c"), except "\\*".
bool TQvTemplateReader::IsDelimiter(const TRtfToken& t) const {
  if (t.IsSymbol('\\')) {
    // The byte after it, control bytes passed over.
    auto at = static_cast<int32_t>(t.To) + 1;
    while (at <= Flent && IsControlByte(static_cast<uint8_t>(ByteAt(at)))) ++at;
    return at > Flent || ByteAt(at) != '*';
  }
  return t.Kind == TRtfTokenKind::rtkHexChar && t.HexValid && !t.HasTrail && t.Value == 0x5C;
}

// A raw byte `Lead` just read, under a double-byte code page: the character
// it makes with the raw byte after it, or 0.
char16_t TQvTemplateReader::DoubleBytePair(uint8_t Lead) const {
  if (Lead < 0x80 || !Lexer().TrailFollows(static_cast<size_t>(Fpnt - 2))) return 0;
  return FSettings.CodePage().ToUnicode(Lead, static_cast<uint8_t>(ByteAt(Fpnt)));
}

// The quotation mark that stands at the byte just read, `Ch` (no
// backslash): one byte of the code page. Mark.Ch is 0 when there is none.
TQvTemplateReader::TQuoteMark TQvTemplateReader::QuoteMarkAt(uint8_t Ch) const {
  if (Ch < 128 && Ch != '"' && Ch != '\'' && Ch != '`' && Ch != '~') return {};
  const char16_t c = ByteChar(Ch);
  return {FSettings.IsQuoteChar(c) ? c : u'\0', Fpnt, false};
}

// The quotation mark that the backslash just read begins (`t` its token):
// a hexadecimal escape, a quote word, or a \uN escape with the fallback
// after it.
TQvTemplateReader::TQuoteMark TQvTemplateReader::QuoteMarkAt(const TRtfToken& t) const {
  if (t.Kind == TRtfTokenKind::rtkHexChar) {
    if (!t.HexValid) return {};
    const char16_t c = FSettings.CodePage().ToUnicode(t.Value);
    return {FSettings.IsQuoteChar(c) ? c : u'\0', static_cast<int32_t>(t.To) + 1, false};
  }
  if (t.Kind != TRtfTokenKind::rtkControlWord) return {};
  for (const TQuoteWord& w : kQuoteWords)
    if (w.WholeWord ? t.IsWordIgnoringCase(w.Word) : WordStartsWith(t, w.Word))
      return {w.Ch, Fpnt + Length(w.Word), true};
  if (t.IsWordIgnoringCase("u")) return UnicodeQuoteMark(t);
  return {};
}

// "\uN": the character N stands for, when it is a quotation mark; the mark
// takes the word, its space and the fallback units after it.
TQvTemplateReader::TQuoteMark TQvTemplateReader::UnicodeQuoteMark(const TRtfToken& t) const {
  constexpr size_t kDigits = 6;  // a number of more digits is no character
  const bool negative = !t.ParamText.empty() && t.ParamText[0] == '-';
  const size_t digits = t.ParamText.size() - (negative ? 1 : 0);
  if (digits == 0 || digits > kDigits) return {};
  const int32_t value = negative ? 65536 + t.Param : t.Param;
  const auto c = static_cast<char16_t>(value & 0xFFFF);
  if (!FSettings.IsQuoteChar(c)) return {};
  const size_t end = Lexer().SkipFallback(t.To, FUnicodeSkipCount);
  return {c, static_cast<int32_t>(end) + 1, false};
}

// --- Scanning ----------------------------------------------------------------

void TQvTemplateReader::WriteTextUpTo(int32_t Pos) {
  if (FCommands.LastRecordStart() < 0 || FCommands.LastRecordPosition() >= Pos) return;
  FCommands.WriteText(Pos);
}

std::u16string TQvTemplateReader::NextKeyword() {
  while (!AtTemplateEnd()) {
    if (Fpnt >= FStopPnt) {
      FStopPnt = INT32_MAX;
      FStopped = true;
      return {};
    }
    const uint8_t c = ReadTemplateByte();
    if (c == '{') {
      AtGroupStart();
    } else if (c == '}') {
      FUnicodeSkipCount = FUcStack.Pop();
      WriteText();
    } else if (c != '\\') {
      PassText();
    } else if (AtControl()) {
      return ReadKeywordText();
    }
  }
  return {};
}

// A text byte just read: the rest of its run, up to the next markup or the
// stop. A trail byte is part of its character, even a "\\" or a brace.
void TQvTemplateReader::PassText() {
  const TRtfLexer lex = Lexer();
  const auto from = static_cast<size_t>(Fpnt - 2);  // the byte just read
  const size_t end = lex.TextEnd(from);
  size_t at = from + (lex.TrailFollows(from) ? 2 : 1);
  if (static_cast<int64_t>(end) < FStopPnt) {
    at = std::max(at, end);
  } else {
    // The stop lies inside the run, at a character's start.
    while (at < end && static_cast<int64_t>(at) + 1 < FStopPnt) at += lex.TrailFollows(at) ? 2 : 1;
  }
  Fpnt = static_cast<int32_t>(at) + 1;
  WriteText();
}

// A "{" just read: a header table, a group copied whole, or a group whose
// skip count is kept.
void TQvTemplateReader::AtGroupStart() {
  const TRtfToken t = TokenFrom(Fpnt);
  const bool font = !FTables.FIsFontTable && t.IsWordIgnoringCase("fonttbl");
  const bool color = !font && !FTables.FIsColorTable && t.IsWordIgnoringCase("colortbl");
  const bool style = !font && !color && !FTables.FIsStyle && t.IsWordIgnoringCase("stylesheet");
  const bool info =
      !font && !color && !style && !FTables.FIsDocInfo && t.IsWordIgnoringCase("info");
  if (font || color || style || info) {
    WriteTextUpTo(Fpnt - 1);
    if (font)
      ReadFontTable();
    else if (color)
      ReadColorTable();
    else if (style)
      ReadStyleSheet();
    else
      ReadDocInfo();
    return;
  }
  if (IsWholeGroup(t)) {
    SkipTemplateGroup();
    FCommands.WriteGroupText(Fpnt);
    return;
  }
  FUcStack.Push(FUnicodeSkipCount);
  WriteText();
}

// A backslash just read: an escaped brace, a skip-count word, the table
// words, or a keyword's opening delimiter (true).
bool TQvTemplateReader::AtControl() {
  const TRtfToken t = TokenAtBackslash();
  if (IsBreak(t)) FLastBoundaryPnt = Fpnt - 1;
  // An escaped brace is text: it neither opens nor closes a group.
  if (t.IsSymbol('{') || t.IsSymbol('}')) {
    ++Fpnt;
    WriteText();
    return false;
  }
  if (t.Kind == TRtfTokenKind::rtkHexChar && t.HasTrail) {
    Fpnt = static_cast<int32_t>(t.To) + 1;
    WriteText();
    return false;
  }
  ReadSkipCountWord(t);
  TrackRowWord(t);
  if (t.IsWordIgnoringCase("trowd")) {
    --Fpnt;
    WriteTextUpTo(Fpnt);
    // A definition repeated at the row's end (Word writes one there) begins
    // nothing.
    if (!FRowBegun) BeginRow(Fpnt);
    FCommands.WriteTableStart(Fpnt);
    FInTable = true;
    FTableRowOpen = true;
    ++Fpnt;
    WriteText();
  } else if (t.IsWordIgnoringCase(kRowWord)) {
    Fpnt += Length(kRowWord);
    WriteText();
    FCommands.WriteTableEnd(Fpnt);
    FInTable = false;
    FTableRowOpen = false;
    FRowBegun = false;
    FParagraphResetPnt = -1;
  } else if (WordStartsWith(t, "intbl")) {
    --Fpnt;
    WriteTextUpTo(Fpnt);
    if (!FRowBegun) BeginRowBefore(Fpnt);
    FCommands.WriteTableStart(Fpnt);
    FInTable = true;
    ++Fpnt;
    WriteText();
  } else if (WordStartsWith(t, kParagraphReset) && FInTable && !FTableRowOpen) {
    // Any word that begins so ends the table: "\pardirnatural" as Cocoa
    // writes it resets the paragraph too.
    Fpnt += Length(kParagraphReset);
    WriteText();
    FCommands.WriteTableEnd(Fpnt);
    FInTable = false;
  } else if (IsDelimiter(t)) {
    FKwdPnt = Fpnt - 1;
    FDelimiterEnd = static_cast<int32_t>(t.To) + 1;
    WriteTextUpTo(FKwdPnt);
    return true;
  } else {
    // Any other word or escape is text to copy, \bin's data with it; a
    // control symbol's byte is read on as any byte is.
    if (t.Kind == TRtfTokenKind::rtkControlWord || t.Kind == TRtfTokenKind::rtkHexChar)
      Fpnt = static_cast<int32_t>(t.To) + 1;
    WriteText();
  }
  return false;
}

// "\ucN": the fallback units after each Unicode character from here on.
void TQvTemplateReader::ReadSkipCountWord(const TRtfToken& t) {
  if (!t.IsWordIgnoringCase("uc") || !t.HasParam || t.ParamText[0] == '-') return;
  FUnicodeSkipCount = StrToInt(std::u16string(t.ParamText.begin(), t.ParamText.end()));
}

// --- Table rows ----------------------------------------------------------------

// After a backslash: counts the cells of the row being read, and keeps the
// paragraph reset a row without a definition of its own begins at.
void TQvTemplateReader::TrackRowWord(const TRtfToken& t) {
  if (FRowBegun) {
    if (t.IsWordIgnoringCase("cell")) ++FRow.Cells;
  } else if (t.IsWordIgnoringCase(kParagraphReset)) {
    FParagraphResetPnt = Fpnt - 1;
    FParagraphResetDepth = FUcStack.Count();
  } else if (t.IsWordIgnoringCase(kParagraphWord) || t.IsWordIgnoringCase("sect")) {
    FParagraphResetPnt = -1;
  }
}

// A row begins at `Pnt` with the next record written.
void TQvTemplateReader::BeginRow(int32_t Pnt) {
  FRow = {.Serial = FRow.Serial + 1,
          .Pnt = Pnt,
          .CmOffset = FCommands.CmPos(),
          .Depth = FUcStack.Count(),
          .Cells = 0};
  FRowBegun = true;
}

// A table paragraph at `Intbl` (the text before it written) that starts a
// row with no definition before its cells, as Word writes every row after a
// table's first: the row begins with the paragraph's reset when the running
// text record can be cut there, else at the paragraph's table word.
void TQvTemplateReader::BeginRowBefore(int32_t Intbl) {
  const int32_t reset = FParagraphResetPnt;
  if (reset > 0 && FParagraphResetDepth == FUcStack.Count()) {
    if (FCommands.CutLastText(reset)) {
      BeginRow(reset);
      FCommands.WriteTableStart(reset);
      FCommands.WriteText(Intbl);
      return;
    }
    if (FCommands.CmLastId() == cmText && FCommands.LastRecordFrom() == reset) {
      BeginRow(reset);
      FRow.CmOffset = FCommands.LastRecordStart();
      return;
    }
  }
  BeginRow(Intbl);
}

int32_t TQvTemplateReader::RowEndFromHere() const {
  if (!FRowBegun) return -1;
  return FindRowEnd(FPFile, Fpnt, FUcStack.Count() - FRow.Depth, FSettings.CodePage());
}

// The second half of NextKeyword, right after the opening delimiter's first
// byte: the raw text up to the closing delimiter. Quoted strings may hold
// typed backslashes and breaks; outside them a break, a whole group, the
// unit limit or the template's end abandons the keyword.
std::u16string TQvTemplateReader::ReadKeywordText() {
  Fpnt = FDelimiterEnd;
  const int32_t afterDelimiter = Fpnt;
  TRawKeyword raw;
  TKeywordStep step = TKeywordStep::ksGoOn;
  FQuoteOpen = 0;
  while (step == TKeywordStep::ksGoOn && raw.Units < kKeywordLimit && !AtTemplateEnd())
    step = ReadKeywordByte(ReadTemplateByte(), raw);
  FQuoteOpen = 0;
  if (step == TKeywordStep::ksClosed) {
    Fpnt = FDelimiterEnd;
    return std::move(raw.Text);
  }
  // Abandoned: the opening delimiter stays as text and the scan resumes
  // right after it.
  constexpr size_t kShown = 20;  // characters of it a warning shows
  std::u16string shown = raw.Text.substr(0, std::min(raw.Text.size(), kShown));
  if (step == TKeywordStep::ksAbandoned) shown.pop_back();  // the break or group
  FUnclosed.push_back({TQvMissingKind::mkUnclosed, Trim(shown), FKwdPnt});
  Fpnt = afterDelimiter;
  WriteText();
  return {};
}

TQvTemplateReader::TKeywordStep TQvTemplateReader::ReadKeywordByte(uint8_t c, TRawKeyword& Raw) {
  if (c == '\\') return ReadKeywordControl(Raw);
  if (const char16_t pair = DoubleBytePair(c); pair != 0) {
    ++Fpnt;
    Raw.Text += pair;
    Raw.Units += 2;
    return TKeywordStep::ksGoOn;
  }
  if (TakeQuote(QuoteMarkAt(c), Raw)) return TKeywordStep::ksGoOn;
  Raw.Text += ByteChar(c);
  if (FQuoteOpen == 0 && c == '{' && IsWholeGroup(TokenFrom(Fpnt)))
    return TKeywordStep::ksAbandoned;
  ++Raw.Units;
  return TKeywordStep::ksGoOn;
}

// A backslash of the keyword's text just read.
TQvTemplateReader::TKeywordStep TQvTemplateReader::ReadKeywordControl(TRawKeyword& Raw) {
  const TRtfToken t = TokenAtBackslash();
  // A double-byte character goes in as typed, escapes and all; the cleaning
  // reads it as one.
  if (t.Kind == TRtfTokenKind::rtkHexChar && t.HasTrail) {
    Raw.Text += u'\\';
    ++Raw.Units;
    TakeUpTo(static_cast<int32_t>(t.To) + 1, Raw);
    return TKeywordStep::ksGoOn;
  }
  if (TakeQuote(QuoteMarkAt(t), Raw)) return TKeywordStep::ksGoOn;
  if (IsDelimiter(t)) {
    if (FQuoteOpen == 0) {
      FDelimiterEnd = static_cast<int32_t>(t.To) + 1;
      return TKeywordStep::ksClosed;
    }
    // A typed backslash inside a string is part of the string.
    Raw.Text += u'\\';
    ++Raw.Units;
    TakeUpTo(static_cast<int32_t>(t.To) + 1, Raw);
    return TKeywordStep::ksGoOn;
  }
  if (t.Kind == TRtfTokenKind::rtkHexChar || t.IsSymbol('~')) {
    // "\'hh" or "\~", as typed.
    Raw.Text += u'\\';
    ++Raw.Units;
    TakeUpTo(static_cast<int32_t>(t.To) + 1, Raw);
    return TKeywordStep::ksGoOn;
  }
  Raw.Text += u'\\';
  if (FQuoteOpen == 0 && IsBreak(t)) return TKeywordStep::ksAbandoned;
  ++Raw.Units;
  return TKeywordStep::ksGoOn;
}

// A quotation mark that opens a string, or closes the open one: taken,
// true. False for none, or one that does neither.
bool TQvTemplateReader::TakeQuote(const TQuoteMark& Mark, TRawKeyword& Raw) {
  if (Mark.Ch == 0) return false;
  if (FQuoteOpen == 0) {
    TakeQuoteMark(Mark, Raw);
    FQuoteOpen = Mark.Ch;
    FQuoteByWord = Mark.Word;
    return true;
  }
  if (!FSettings.IsClosingQuote(FQuoteOpen, Mark.Ch)) return false;
  TakeQuoteMark(Mark, Raw);
  // A string opened by a quote word takes the space after its closing
  // mark, as the word would have.
  if (FQuoteByWord && Fpnt <= Flent && ByteAt(Fpnt) == ' ') {
    ++Fpnt;
    Raw.Text += u' ';
    ++Raw.Units;
  }
  FQuoteOpen = 0;
  return true;
}

// The bytes up to `End` (1-based, exclusive) as ReadTemplateByte reads
// them, counted as units.
void TQvTemplateReader::TakeUpTo(int32_t End, TRawKeyword& Raw) {
  while (Fpnt < End && !AtTemplateEnd()) {
    Raw.Text += ByteChar(ReadTemplateByte());
    ++Raw.Units;
  }
}

// The mark's bytes as they stand, the first of them read already.
void TQvTemplateReader::TakeQuoteMark(const TQuoteMark& Mark, TRawKeyword& Raw) {
  Raw.Text += ByteChar(static_cast<uint8_t>(ByteAt(Fpnt - 1)));
  ++Raw.Units;
  TakeUpTo(Mark.End, Raw);
}

void TQvTemplateReader::SkipTemplateGroup() {
  // "\binN " and N data bytes are passed over whole; an escaped brace
  // does not count.
  const size_t end = RtfGroupEnd(Lexer(), static_cast<size_t>(Fpnt - 2));
  Fpnt = end == std::string_view::npos ? Flent + 1 : static_cast<int32_t>(end) + 1;
}

// --- Absorbing a block keyword's paragraph -------------------------------------

// The cleaning below re-reads bytes the scan has counted already (before the
// keyword) or will count again (when nothing is absorbed): only an absorbed
// stretch may leave its braces on the skip-count stack.
void TQvTemplateReader::RestoreSkipState(const TSkipState& State) {
  FUnicodeSkipCount = State.Count;
  FUcStack = State.Stack;
}

std::u16string TQvTemplateReader::AbsorbKeywordParagraph() {
  const int32_t saved = Fpnt;
  if (!AloneSinceBoundary()) {
    Fpnt = saved;
    return {};
  }
  Fpnt = saved;
  const TSkipState skip = SaveSkipState();
  std::u16string after, text, codes;
  const TParagraphMark mark = FindParagraphMark(after);
  if (mark.At > 0) {
    CleanKeyword(after, text, codes);
    if (text.empty()) {
      FLastBoundaryPnt = mark.At;
      Fpnt = mark.End;
      return after;
    }
    RestoreSkipState(skip);
  }
  Fpnt = saved;
  return {};
}

// No visible text between the last boundary and the keyword. The stretch
// only grows while the boundary stays, so once it held text every later
// keyword of the paragraph has text before it too: remembering that keeps a
// paragraph of many block keywords from being read again for each.
bool TQvTemplateReader::AloneSinceBoundary() {
  if (FLastBoundaryPnt < 0 || FLastBoundaryPnt >= FKwdPnt) return true;
  if (FTextSinceBoundary == FLastBoundaryPnt) return false;
  const TSkipState skip = SaveSkipState();
  Fpnt = FLastBoundaryPnt;
  std::u16string before, text, codes;
  while (Fpnt < FKwdPnt) {
    const uint8_t c = ReadTemplateByte();
    if (Fpnt - 1 >= FKwdPnt) break;
    before += ByteChar(c);
  }
  CleanKeyword(before, text, codes);
  RestoreSkipState(skip);
  if (!text.empty()) FTextSinceBoundary = FLastBoundaryPnt;
  return text.empty();
}

// From here to the next paragraph mark: "\par" (not "\pard" and the like)
// with the space after it, or a backslash that ends a line with its line
// break. At is 0 when the template ends first; `Between` gets the bytes
// before the mark.
TQvTemplateReader::TParagraphMark TQvTemplateReader::FindParagraphMark(std::u16string& Between) {
  while (!AtTemplateEnd()) {
    const uint8_t c = ReadTemplateByte();
    if (c == '\\') {
      const int32_t at = Fpnt - 1;
      const TRtfToken t = TokenAtBackslash();
      if (IsLineEnd(t)) {
        int32_t end = Fpnt;
        while (end <= Flent && (ByteAt(end) == '\r' || ByteAt(end) == '\n')) ++end;
        return {at, end};
      }
      // The space after the word is part of the mark.
      if (t.IsWordIgnoringCase(kParagraphWord) && !t.HasParam)
        return {at, static_cast<int32_t>(t.To) + 1};
    }
    Between += ByteChar(c);
  }
  return {};
}

}  // namespace rtfreport
