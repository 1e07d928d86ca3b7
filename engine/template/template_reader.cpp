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
#include "engine/template/template_reader.h"

#include "platform/ascii_case.h"
#include "platform/ustring.h"

namespace rtfreport {

namespace {

constexpr uint8_t kEnd = 26;  // what reading past the template's end gives
constexpr int32_t kKeywordLimit = 10000;

// The control words the scan acts on, as the lookahead spells them (upper
// case, after the backslash).
constexpr std::string_view kRowWord = "ROW";
constexpr std::string_view kParagraphReset = "PARD";
constexpr std::string_view kParagraphWord = "PAR";

constexpr int32_t Length(std::string_view word) {
  return static_cast<int32_t>(word.size());
}

// The quote groups of a keyword's strings: which marks close which opening.
enum TQuoteGroup : int32_t {
  qgNone = 0,
  qgCurlyDouble = 1,   // “ ” and their escapes
  qgQuoteWord = 2,     // \lquote \rquote
  qgGuillemet = 3,     // « »
  qgStraight = 4,      // "
  qgApostrophe = 5,    // '
  qgGrave = 6,         // `
  qgTilde = 7,         // ~
  qgDblQuoteWord = 8,  // \ldblquote \rdblquote
};

constexpr uint32_t Groups(std::initializer_list<int32_t> groups) {
  uint32_t mask = 0;
  for (int32_t g : groups) mask |= 1u << g;
  return mask;
}

// One quote mark: its spelling in the template (one byte, or a backslash
// and the upper-cased letters after it), whether a letter may not follow
// it, the groups it opens or closes (an opening mark opens its first group)
// and the text it adds to the raw keyword.
struct TQuoteMarkRow {
  std::string_view Spelling;
  bool WholeWord;
  uint32_t Groups;
  int32_t Opens;
  const char16_t* Text;
};

constexpr TQuoteMarkRow kOpeningMarks[] = {
    {"\x93", false, 0, qgCurlyDouble, u"\u201C"},
    {"\\'93", false, 0, qgCurlyDouble, u"\\'93"},
    {"\x94", false, 0, qgCurlyDouble, u"\u201D"},
    {"\\'94", false, 0, qgCurlyDouble, u"\\'94"},
    {"\\LQUOTE", true, 0, qgQuoteWord, u"\\lquote"},
    {"\\LDBLQUOTE", false, 0, qgDblQuoteWord, u"\\ldblquote"},
    {"\\RDBLQUOTE", false, 0, qgDblQuoteWord, u"\\rdblquote"},
    {"\\RQUOTE", true, 0, qgQuoteWord, u"\\rquote"},
    {"\xAB", false, 0, qgGuillemet, u"\u00AB"},
    {"\\'AB", false, 0, qgGuillemet, u"\\'ab"},
    {"\xBB", false, 0, qgGuillemet, u"\u00BB"},
    {"\\'BB", false, 0, qgGuillemet, u"\\'bb"},
    {"\"", false, 0, qgStraight, u"\""},
    {"'", false, 0, qgApostrophe, u"'"},
    {"`", false, 0, qgGrave, u"`"},
    {"~", false, 0, qgTilde, u"~"},
};

// A string opened by a straight apostrophe may be closed by a right single
// quotation mark and the reverse; any double curly mark closes at a right
// double mark.
constexpr TQuoteMarkRow kClosingMarks[] = {
    {"\x94", false, Groups({qgCurlyDouble, qgDblQuoteWord}), qgNone, u"\u201D"},
    {"\\'94", false, Groups({qgCurlyDouble, qgDblQuoteWord}), qgNone, u"\\'94"},
    {"\\RDBLQUOTE", false, Groups({qgCurlyDouble, qgDblQuoteWord}), qgNone, u"\\rdblquote"},
    {"'", false, Groups({qgQuoteWord, qgApostrophe}), qgNone, u"'"},
    {"\\RQUOTE", true, Groups({qgQuoteWord, qgApostrophe}), qgNone, u"\\rquote"},
    {"\\'BB", false, Groups({qgGuillemet}), qgNone, u"\\'bb"},
    {"\xBB", false, Groups({qgGuillemet}), qgNone, u"\u00BB"},
    {"\"", false, Groups({qgStraight}), qgNone, u"\""},
    {"`", false, Groups({qgGrave}), qgNone, u"`"},
    {"~", false, Groups({qgTilde}), qgNone, u"~"},
};

// Strings closed by a control word take the space that ends the word.
bool ClosesWithWord(int32_t group) {
  return group == qgQuoteWord || group == qgDblQuoteWord;
}

}  // namespace

TQvTemplateReader::TQvTemplateReader(const TQvReportSettings& Settings, std::string_view Template,
                                     TQvCommandStream& Stream, TQvHeaderTables& Tables)
    : FSettings(Settings),
      FPFile(Template),
      Flent(static_cast<int32_t>(Template.size())),
      FCm(Stream),
      FTables(Tables) {}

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
         LookWord("SECT") || LookWord("LINE") || LookWord("PAR");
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
  if (Fpnt <= Flent && (ByteAt(Fpnt) == '\n' || ByteAt(Fpnt) == '\r')) return false;
  if (FLook[0] == u'\\') return FLook[1] != u'*';
  return LookIs("'5C");
}

namespace {

// The mark of `rows` that stands at byte `Ch` (with the lookahead after it
// when it is a backslash) and takes part in `group` (any, for 0).
template <typename TLook>
const TQuoteMarkRow* FindMark(std::span<const TQuoteMarkRow> rows, uint8_t Ch, int32_t group,
                              const TLook& look) {
  for (const TQuoteMarkRow& row : rows) {
    if (group != qgNone && (row.Groups & (1u << group)) == 0) continue;
    const bool control = row.Spelling.size() > 1;
    if (!control ? Ch == static_cast<uint8_t>(row.Spelling[0])
                 : Ch == '\\' && look(row.Spelling.substr(1), row.WholeWord))
      return &row;
  }
  return nullptr;
}

}  // namespace

bool TQvTemplateReader::OpensQuote(uint8_t Ch, TQuoteMark& Mark) const {
  const TQuoteMarkRow* row =
      FindMark(kOpeningMarks, Ch, qgNone,
               [&](std::string_view w, bool whole) { return whole ? LookWord(w) : LookIs(w); });
  if (row == nullptr) return false;
  Mark = {row->Opens, static_cast<int32_t>(row->Spelling.size()), row->Text};
  return true;
}

bool TQvTemplateReader::ClosesQuote(uint8_t Ch, TQuoteMark& Mark) const {
  if (FQuoteIndex == qgNone) return false;
  const TQuoteMarkRow* row =
      FindMark(kClosingMarks, Ch, FQuoteIndex,
               [&](std::string_view w, bool whole) { return whole ? LookWord(w) : LookIs(w); });
  if (row == nullptr) return false;
  Mark = {FQuoteIndex, static_cast<int32_t>(row->Spelling.size()), row->Text};
  return true;
}

// --- Scanning ----------------------------------------------------------------

void TQvTemplateReader::WriteTextUpTo(int32_t Pos) {
  if (FCm.LastRecordStart() < 0 || FCm.LastRecordPosition() >= Pos) return;
  FCm.WriteText(Pos);
}

std::u16string TQvTemplateReader::NextKeyword() {
  while (!AtTemplateEnd()) {
    const uint8_t c = ReadTemplateByte();
    if (c == '{') {
      AtGroupStart();
    } else if (c == '}') {
      FUnicodeSkipCount = FUcStack.Pop();
      WriteText();
    } else if (c != '\\') {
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
    FCm.WriteGroupText(Fpnt);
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
  ReadSkipCountWord();
  if (LookWord("TROWD")) {
    --Fpnt;
    WriteTextUpTo(Fpnt);
    FCm.WriteTableStart(Fpnt);
    FInTable = true;
    FTableRowOpen = true;
    ++Fpnt;
    WriteText();
  } else if (LookWord(kRowWord)) {
    Fpnt += Length(kRowWord);
    WriteText();
    FCm.WriteTableEnd(Fpnt);
    FInTable = false;
    FTableRowOpen = false;
  } else if (LookIs("INTBL")) {
    --Fpnt;
    WriteTextUpTo(Fpnt);
    FCm.WriteTableStart(Fpnt);
    FInTable = true;
    ++Fpnt;
    WriteText();
  } else if (LookIs(kParagraphReset) && FInTable && !FTableRowOpen) {
    Fpnt += Length(kParagraphReset);
    WriteText();
    FCm.WriteTableEnd(Fpnt);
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
  FQuoteIndex = qgNone;
  while (step == TKeywordStep::ksGoOn && raw.Units < kKeywordLimit && !AtTemplateEnd()) {
    const uint8_t c = ReadTemplateByte();
    if (c == '\\' || c == '{') FillLookAhead();
    step = ReadKeywordByte(c, raw);
  }
  FQuoteIndex = qgNone;
  if (step == TKeywordStep::ksClosed) {
    SkipDelimiterRest();
    return std::move(raw.Text);
  }
  // Abandoned: the opening delimiter stays as text and the scan resumes
  // right after it.
  Fpnt = afterDelimiter;
  WriteText();
  return {};
}

TQvTemplateReader::TKeywordStep TQvTemplateReader::ReadKeywordByte(uint8_t c, TRawKeyword& Raw) {
  TQuoteMark mark{};
  if (FQuoteIndex == qgNone && OpensQuote(c, mark)) {
    TakeQuoteMark(mark, Raw);
    FQuoteIndex = mark.Group;
    return TKeywordStep::ksGoOn;
  }
  if (ClosesQuote(c, mark)) {
    TakeQuoteMark(mark, Raw);
    if (ClosesWithWord(FQuoteIndex) && Fpnt <= Flent && ByteAt(Fpnt) == ' ') {
      ++Fpnt;
      Raw.Text += u' ';
      ++Raw.Units;
    }
    FQuoteIndex = qgNone;
    return TKeywordStep::ksGoOn;
  }
  const bool bs = c == '\\';
  if (bs && AtDelimiter()) {
    if (FQuoteIndex == qgNone) return TKeywordStep::ksClosed;
    TakeTypedBackslash(Raw);
    return TKeywordStep::ksGoOn;
  }
  if (bs && (FLook[0] == u'\'' || FLook[0] == u'~')) {
    TakeEscape(static_cast<uint8_t>(FLook[0]), Raw);
    return TKeywordStep::ksGoOn;
  }
  Raw.Text += ByteChar(c);
  if (FQuoteIndex == qgNone && ((bs && AtBreakWord()) || (c == '{' && AtWholeGroup())))
    return TKeywordStep::ksAbandoned;
  ++Raw.Units;
  return TKeywordStep::ksGoOn;
}

void TQvTemplateReader::TakeQuoteMark(const TQuoteMark& Mark, TRawKeyword& Raw) {
  Raw.Text += Mark.Text;
  for (int32_t i = 1; i < Mark.Bytes; ++i) ReadTemplateByte();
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
  const int32_t parPnt = FindParagraphMark(after);
  if (parPnt > 0) {
    CleanKeyword(after, text, codes);
    if (text.empty()) {
      FLastBoundaryPnt = parPnt;
      Fpnt = parPnt + 1 + Length(kParagraphWord);  // the backslash and the word
      if (Fpnt <= Flent && ByteAt(Fpnt) == ' ') ++Fpnt;
      return after;
    }
    RestoreSkipState(skip);
  }
  Fpnt = saved;
  return {};
}

// No visible text between the last boundary and the keyword.
bool TQvTemplateReader::AloneSinceBoundary() {
  if (FLastBoundaryPnt < 0 || FLastBoundaryPnt >= FKwdPnt) return true;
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
  return text.empty();
}

// From here to the next "\par" (not "\pard" and the like): its position, or
// 0 when the template ends first; `Between` gets the bytes before it.
int32_t TQvTemplateReader::FindParagraphMark(std::u16string& Between) {
  while (!AtTemplateEnd()) {
    const uint8_t c = ReadTemplateByte();
    if (c == '\\') {
      FillLookAhead();
      const int32_t end = Length(kParagraphWord);
      if (LookIs(kParagraphWord) && !LookLetter(end) && !LookDigit(end)) return Fpnt - 1;
    }
    Between += ByteChar(c);
  }
  return 0;
}

}  // namespace rtfreport
