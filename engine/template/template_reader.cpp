// The template reader: a byte scanner with a fixed lookahead over the
// template buffer, not an RTF parser. It recognises a fixed list of control
// words by spelling (compared in upper case), copies everything else to the
// report through text commands, and stops at each keyword: text between two
// typed backslashes, which RTF stores as "\\" or "\'5c".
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
// The bytes of "'hh\\'hh" after a backslash: a double-byte character in two
// escapes.
constexpr int32_t kDoubleByteEscape = 7;

// The control words the scan acts on, as the lookahead spells them (upper
// case, after the backslash).
constexpr std::string_view kRowWord = "ROW";
constexpr std::string_view kParagraphReset = "PARD";
constexpr std::string_view kParagraphWord = "PAR";

constexpr int32_t Length(std::string_view word) {
  return static_cast<int32_t>(word.size());
}

// The quotation marks typed as control words, and the character each
// stands for; the double ones are recognised whatever follows them.
struct TQuoteWord {
  std::string_view Word;  // upper case, as the lookahead spells it
  bool WholeWord;
  char16_t Ch;
};
constexpr TQuoteWord kQuoteWords[] = {
    {"LQUOTE", true, u'\u2018'},
    {"RQUOTE", true, u'\u2019'},
    {"LDBLQUOTE", false, u'\u201C'},
    {"RDBLQUOTE", false, u'\u201D'},
};

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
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
  static constexpr std::string_view kWord = "\\ansicpg";
  // The header's control words stand before its first group.
  const size_t head = Template.find('{', 1);
  const std::string_view prolog = Template.substr(0, head);
  const size_t at = prolog.find(kWord);
  if (at == std::string_view::npos) return 0;
  int32_t number = 0;
  for (size_t i = at + kWord.size(); i < prolog.size() && IsAsciiDigit(prolog[i]); ++i) {
    number = number * 10 + (prolog[i] - '0');
    if (number > 99999) return 0;
  }
  return number;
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

void TQvTemplateReader::FillLookAhead() {
  const TCodePage& page = FSettings.CodePage();
  if (FLookCodePage != page.Number()) {
    for (int b = 0; b < 256; ++b) {
      const char16_t c = page.ToUnicode(static_cast<uint8_t>(b));
      FLookUpper[b] = UpperCase(std::u16string_view(&c, 1))[0];
    }
    FLookCodePage = page.Number();
  }
  int32_t p = Fpnt;
  for (int32_t n = 0; n < kLook;) {
    if (p > Flent) {
      FLook[n++] = kEnd;
      continue;
    }
    const auto b = static_cast<uint8_t>(ByteAt(p++));
    if (b >= 32 || b == 9) FLook[n++] = FLookUpper[b];
  }
}

bool TQvTemplateReader::LookIs(std::string_view Word, int32_t From) const {
  if (From + static_cast<int32_t>(Word.size()) > kLook) return false;
  for (size_t i = 0; i < Word.size(); ++i)
    if (FLook[From + i] != static_cast<unsigned char>(Word[i])) return false;
  return true;
}

bool TQvTemplateReader::LookWord(std::string_view Word) const {
  return LookIs(Word) && !LookLetter(static_cast<int32_t>(Word.size()));
}

bool TQvTemplateReader::LookLetter(int32_t Index) const {
  return Index < kLook && FLook[Index] >= u'A' && FLook[Index] <= u'Z';
}

bool TQvTemplateReader::LookDigit(int32_t Index) const {
  return Index < kLook && IsAsciiDigit(FLook[Index]);
}

// --- Tests at the current byte ---------------------------------------------

// After a backslash: a paragraph, line, cell, row, page or section break.
bool TQvTemplateReader::AtBreakWord() const {
  return LookWord("TROWD") || LookWord("ROW") || LookWord("CELL") || LookWord("PAGE") ||
         LookWord("SECT") || LookWord("LINE") || LookWord("PAR") || AtLineEnd();
}

// After a backslash: the end of a line, which RTF reads as a paragraph mark
// (Mac word processors end every paragraph so).
bool TQvTemplateReader::AtLineEnd() const {
  return Fpnt <= Flent && (ByteAt(Fpnt) == '\n' || ByteAt(Fpnt) == '\r');
}

// After a "{": a group copied whole and never searched for keywords.
bool TQvTemplateReader::AtWholeGroup() const {
  return (!FSettings.Options().Contains(qoProcessFormFields) && LookWord("\\FIELD")) ||
         LookWord("\\*\\FLDINST") || LookWord("\\PICT") || LookWord("\\OBJECT") ||
         LookWord("\\SHPRSLT");
}

// After a backslash: a typed backslash ("\\" or "\'5c"), except "\\*".
bool TQvTemplateReader::AtDelimiter() const {
  // A backslash before a line break is RTF's paragraph control symbol; the
  // lookahead passes over the break, but it is no typed backslash.
  if (AtLineEnd()) return false;
  if (FLook[0] == u'\\') return FLook[1] != u'*';
  return LookIs("'5C");
}

// After a backslash, under a double-byte code page: the character of a lead
// byte's escape and its trail byte's escape ("\'83\'5c"), or 0. The pair is
// one character, so its trail is never a typed backslash or a quotation
// mark of its own. Both escapes take kDoubleByteEscape bytes after the
// backslash.
char16_t TQvTemplateReader::DoubleByteEscape() const {
  const TCodePage& page = FSettings.CodePage();
  if (!page.IsDoubleByte() || FLook[0] != u'\'' || FLook[3] != u'\\' || FLook[4] != u'\'') return 0;
  const int hi = HexDigit(FLook[1]), lo = HexDigit(FLook[2]);
  const int thi = HexDigit(FLook[5]), tlo = HexDigit(FLook[6]);
  if (hi < 0 || lo < 0 || thi < 0 || tlo < 0) return 0;
  const auto lead = static_cast<uint8_t>(hi * 16 + lo);
  const char16_t ch = page.ToUnicode(lead, static_cast<uint8_t>(thi * 16 + tlo));
  return ch == page.ToUnicode(lead) ? u'\0' : ch;
}

// A raw byte `Lead` just read, under a double-byte code page: the character
// it makes with the raw byte after it, or 0.
char16_t TQvTemplateReader::DoubleBytePair(uint8_t Lead) const {
  const TCodePage& page = FSettings.CodePage();
  if (Lead < 0x80 || !page.IsDoubleByte() || !page.IsLeadByte(Lead) || Fpnt > Flent) return 0;
  const char16_t ch = page.ToUnicode(Lead, static_cast<uint8_t>(ByteAt(Fpnt)));
  return ch == page.ToUnicode(Lead) ? u'\0' : ch;
}

// The quotation mark that stands at the byte just read, `Ch` (with the
// lookahead after it filled when it is a backslash): one byte of the code
// page, a hexadecimal escape, a quote word, or a \uN escape with the
// fallback after it. Mark.Ch is 0 when there is none.
TQvTemplateReader::TQuoteMark TQvTemplateReader::QuoteMarkAt(uint8_t Ch) const {
  if (Ch != '\\') {
    if (Ch < 128 && Ch != '"' && Ch != '\'' && Ch != '`' && Ch != '~') return {};
    const char16_t c = ByteChar(Ch);
    return {FSettings.IsQuoteChar(c) ? c : u'\0', 1, false};
  }
  if (FLook[0] == u'\'') {
    const int hi = HexDigit(FLook[1]), lo = HexDigit(FLook[2]);
    if (hi < 0 || lo < 0) return {};
    const char16_t c = FSettings.CodePage().ToUnicode(static_cast<uint8_t>(hi * 16 + lo));
    return {FSettings.IsQuoteChar(c) ? c : u'\0', 4, false};
  }
  for (const TQuoteWord& w : kQuoteWords)
    if (w.WholeWord ? LookWord(w.Word) : LookIs(w.Word))
      return {w.Ch, 1 + static_cast<int32_t>(w.Word.size()), true};
  if (FLook[0] == u'U') return UnicodeQuoteMark();
  return {};
}

// "\uN": the character N stands for, when it is a quotation mark; the mark
// takes the word, its space and the fallback units after it. Its bytes are
// counted as ReadTemplateByte reads them, control bytes passed over.
TQvTemplateReader::TQuoteMark TQvTemplateReader::UnicodeQuoteMark() const {
  int32_t p = Fpnt, read = 1;  // the backslash is read
  auto skip = [&] {
    while (p <= Flent && static_cast<uint8_t>(ByteAt(p)) < 32 && ByteAt(p) != '\n' &&
           ByteAt(p) != '\t')
      ++p;
  };
  auto at = [&]() -> char {
    skip();
    return p <= Flent ? ByteAt(p) : '\0';
  };
  auto take = [&] {
    skip();
    ++p;
    ++read;
  };
  take();  // the "u"
  const bool negative = at() == '-';
  if (negative) take();
  int32_t value = 0, digits = 0;
  while (IsAsciiDigit(static_cast<uint8_t>(at())) && digits < 6) {
    value = value * 10 + (at() - '0');
    take();
    ++digits;
  }
  if (digits == 0 || IsAsciiDigit(static_cast<uint8_t>(at()))) return {};
  const auto c = static_cast<char16_t>((negative ? 65536 - value : value) & 0xFFFF);
  if (!FSettings.IsQuoteChar(c)) return {};
  if (at() == ' ') take();
  for (int32_t unit = 0; unit < FUnicodeSkipCount; ++unit) {
    const char b = at();
    if (b == '\\' && p + 1 <= Flent && ByteAt(p + 1) == '\'') {
      for (int i = 0; i < 4; ++i) take();
    } else if (b != '\0' && b != '\\' && b != '{' && b != '}') {
      take();
    } else {
      break;
    }
  }
  return {c, read, false};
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
      // A trail byte is part of its character, even a "\\" or a brace.
      if (DoubleBytePair(c) != 0) ++Fpnt;
      WriteText();
    } else if (AtControl()) {
      return ReadKeywordText();
    }
  }
  return {};
}

// A "{" just read: a header table, a group copied whole, or a group whose
// skip count is kept.
void TQvTemplateReader::AtGroupStart() {
  FillLookAhead();
  const bool font = !FTables.FIsFontTable && LookWord("\\FONTTBL");
  const bool color = !font && !FTables.FIsColorTable && LookWord("\\COLORTBL");
  const bool style = !font && !color && !FTables.FIsStyle && LookWord("\\STYLESHEET");
  const bool info = !font && !color && !style && !FTables.FIsDocInfo && LookWord("\\INFO");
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
  if (AtWholeGroup()) {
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
  FillLookAhead();
  if (AtBreakWord()) FLastBoundaryPnt = Fpnt - 1;
  // An escaped brace is text: it neither opens nor closes a group.
  if (Fpnt <= Flent && (ByteAt(Fpnt) == '{' || ByteAt(Fpnt) == '}')) {
    ++Fpnt;
    WriteText();
    return false;
  }
  if (DoubleByteEscape() != 0) {
    for (int32_t i = 0; i < kDoubleByteEscape; ++i) ReadTemplateByte();
    WriteText();
    return false;
  }
  ReadSkipCountWord();
  TrackRowWord();
  if (LookWord("TROWD")) {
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
  } else if (LookWord(kRowWord)) {
    Fpnt += Length(kRowWord);
    WriteText();
    FCommands.WriteTableEnd(Fpnt);
    FInTable = false;
    FTableRowOpen = false;
    FRowBegun = false;
    FParagraphResetPnt = -1;
  } else if (LookIs("INTBL")) {
    --Fpnt;
    WriteTextUpTo(Fpnt);
    if (!FRowBegun) BeginRowBefore(Fpnt);
    FCommands.WriteTableStart(Fpnt);
    FInTable = true;
    ++Fpnt;
    WriteText();
  } else if (LookIs(kParagraphReset) && FInTable && !FTableRowOpen) {
    Fpnt += Length(kParagraphReset);
    WriteText();
    FCommands.WriteTableEnd(Fpnt);
    FInTable = false;
  } else if (AtDelimiter()) {
    FKwdPnt = Fpnt - 1;
    WriteTextUpTo(FKwdPnt);
    return true;
  } else {
    WriteText();
  }
  return false;
}

// "\ucN": the fallback units after each Unicode character from here on.
void TQvTemplateReader::ReadSkipCountWord() {
  if (!LookIs("UC") || !LookDigit(2)) return;
  int32_t n = 2;
  while (LookDigit(n)) ++n;
  FUnicodeSkipCount = StrToInt(std::u16string_view(FLook.data() + 2, n - 2));
}

// --- Table rows ----------------------------------------------------------------

// After a backslash: counts the cells of the row being read, and keeps the
// paragraph reset a row without a definition of its own begins at.
void TQvTemplateReader::TrackRowWord() {
  if (FRowBegun) {
    if (LookWord("CELL")) ++FRow.Cells;
  } else if (LookWord(kParagraphReset)) {
    FParagraphResetPnt = Fpnt - 1;
    FParagraphResetDepth = FUcStack.Count();
  } else if (LookWord("PAR") || LookWord("SECT")) {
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

// The rest of a delimiter whose backslash was just read: the second
// backslash, or "'5C".
void TQvTemplateReader::SkipDelimiterRest() {
  if (ReadTemplateByte() == '\'') {
    ReadTemplateByte();
    ReadTemplateByte();
  }
}

// The second half of NextKeyword, right after the opening delimiter's first
// byte: the raw text up to the closing delimiter. Quoted strings may hold
// typed backslashes and breaks; outside them a break, a whole group, the
// unit limit or the template's end abandons the keyword.
std::u16string TQvTemplateReader::ReadKeywordText() {
  SkipDelimiterRest();
  const int32_t afterDelimiter = Fpnt;
  TRawKeyword raw;
  TKeywordStep step = TKeywordStep::ksGoOn;
  FQuoteOpen = 0;
  while (step == TKeywordStep::ksGoOn && raw.Units < kKeywordLimit && !AtTemplateEnd()) {
    const uint8_t c = ReadTemplateByte();
    if (c == '\\' || c == '{') FillLookAhead();
    step = ReadKeywordByte(c, raw);
  }
  FQuoteOpen = 0;
  if (step == TKeywordStep::ksClosed) {
    SkipDelimiterRest();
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
  // A double-byte character goes in as typed, escapes and all; the cleaning
  // reads it as one.
  if (c == '\\' && DoubleByteEscape() != 0) {
    Raw.Text += u'\\';
    for (int32_t i = 0; i < kDoubleByteEscape; ++i) Raw.Text += ByteChar(ReadTemplateByte());
    Raw.Units += 1 + kDoubleByteEscape;
    return TKeywordStep::ksGoOn;
  }
  if (const char16_t pair = DoubleBytePair(c); pair != 0) {
    ++Fpnt;
    Raw.Text += pair;
    Raw.Units += 2;
    return TKeywordStep::ksGoOn;
  }
  const TQuoteMark mark = QuoteMarkAt(c);
  if (mark.Ch != 0 && FQuoteOpen == 0) {
    TakeQuoteMark(mark, Raw);
    FQuoteOpen = mark.Ch;
    FQuoteByWord = mark.Word;
    return TKeywordStep::ksGoOn;
  }
  if (mark.Ch != 0 && FSettings.IsClosingQuote(FQuoteOpen, mark.Ch)) {
    TakeQuoteMark(mark, Raw);
    // A string opened by a quote word takes the space after its closing
    // mark, as the word would have.
    if (FQuoteByWord && Fpnt <= Flent && ByteAt(Fpnt) == ' ') {
      ++Fpnt;
      Raw.Text += u' ';
      ++Raw.Units;
    }
    FQuoteOpen = 0;
    return TKeywordStep::ksGoOn;
  }
  const bool bs = c == '\\';
  if (bs && AtDelimiter()) {
    if (FQuoteOpen == 0) return TKeywordStep::ksClosed;
    TakeTypedBackslash(Raw);
    return TKeywordStep::ksGoOn;
  }
  if (bs && (FLook[0] == u'\'' || FLook[0] == u'~')) {
    TakeEscape(static_cast<uint8_t>(FLook[0]), Raw);
    return TKeywordStep::ksGoOn;
  }
  Raw.Text += ByteChar(c);
  if (FQuoteOpen == 0 && ((bs && AtBreakWord()) || (c == '{' && AtWholeGroup())))
    return TKeywordStep::ksAbandoned;
  ++Raw.Units;
  return TKeywordStep::ksGoOn;
}

// The mark's bytes as they stand, the first of them read already.
void TQvTemplateReader::TakeQuoteMark(const TQuoteMark& Mark, TRawKeyword& Raw) {
  Raw.Text += ByteChar(static_cast<uint8_t>(ByteAt(Fpnt - 1)));
  for (int32_t i = 1; i < Mark.Bytes; ++i) Raw.Text += ByteChar(ReadTemplateByte());
  Raw.Units += Mark.Bytes;
}

// A typed backslash inside a string is part of the string.
void TQvTemplateReader::TakeTypedBackslash(TRawKeyword& Raw) {
  Raw.Text += u'\\';
  if (ReadTemplateByte() == '\'') {
    ReadTemplateByte();
    Raw.Text += u"'5";
    Raw.Text += ByteChar(ReadTemplateByte());
    Raw.Units += 4;
  } else {
    Raw.Text += u'\\';
    Raw.Units += 2;
  }
}

// "\'hh" or "\~", as typed.
void TQvTemplateReader::TakeEscape(uint8_t Next, TRawKeyword& Raw) {
  Raw.Text += u'\\';
  Raw.Text += ByteChar(ReadTemplateByte());
  Raw.Units += 2;
  if (Next == '\'') {
    Raw.Text += ByteChar(ReadTemplateByte());
    Raw.Text += ByteChar(ReadTemplateByte());
    Raw.Units += 2;
  }
}

void TQvTemplateReader::SkipTemplateGroup() {
  int32_t depth = 1;
  while (Fpnt <= Flent) {
    const char b = ByteAt(Fpnt);
    ++Fpnt;
    if (b == '\\') {
      // "\binN " and N data bytes are passed over whole; any other escaped
      // character (an escaped brace above all) does not count.
      if (Fpnt + 3 <= Flent && (ByteAt(Fpnt) | 0x20) == 'b' && (ByteAt(Fpnt + 1) | 0x20) == 'i' &&
          (ByteAt(Fpnt + 2) | 0x20) == 'n' &&
          IsAsciiDigit(static_cast<uint8_t>(ByteAt(Fpnt + 3)))) {
        Fpnt += 3;
        int64_t n = 0;
        while (Fpnt <= Flent && IsAsciiDigit(static_cast<uint8_t>(ByteAt(Fpnt)))) {
          if (n <= Flent) n = n * 10 + (ByteAt(Fpnt) - '0');
          ++Fpnt;
        }
        const int64_t next = static_cast<int64_t>(Fpnt) + 1 + n;
        Fpnt = static_cast<int32_t>(next > Flent + 1 ? Flent + 1 : next);
      } else if (Fpnt <= Flent) {
        ++Fpnt;
      }
      continue;
    }
    if (b == '{') {
      ++depth;
    } else if (b == '}' && --depth == 0) {
      return;
    }
  }
  Fpnt = Flent + 1;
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
      if (AtLineEnd()) {
        int32_t end = Fpnt;
        while (end <= Flent && (ByteAt(end) == '\r' || ByteAt(end) == '\n')) ++end;
        return {at, end};
      }
      FillLookAhead();
      const int32_t word = Length(kParagraphWord);
      if (LookIs(kParagraphWord) && !LookLetter(word) && !LookDigit(word)) {
        int32_t end = Fpnt + word;  // the backslash and the word
        if (end <= Flent && ByteAt(end) == ' ') ++end;
        return {at, end};
      }
    }
    Between += ByteChar(c);
  }
  return {};
}

}  // namespace rtfreport
