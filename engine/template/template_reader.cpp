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
#include <string>

#include "engine/core/qvbasertfreport.h"
#include "platform/ustring.h"

namespace rtfreport {

namespace {

constexpr uint8_t kEnd = 26;  // what reading past the template's end gives
constexpr int32_t kKeywordLimit = 10000;

bool IsUpperLetter(char16_t c) {
  return c >= u'A' && c <= u'Z';
}
bool IsDigitChar(char16_t c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

// --- Byte access -----------------------------------------------------------

uint8_t TQvBaseRTFReport::ReadTemplateByte() {
  uint8_t b;
  do {
    if (Fpnt <= Flent) {
      b = static_cast<uint8_t>(FPFile[Fpnt - 1]);
      ++Fpnt;
    } else {
      b = kEnd;
    }
  } while (b < 32 && b != 10 && b != 9 && !AtTemplateEnd());
  return b;
}

std::u16string TQvBaseRTFReport::LookAheadTemplate(int32_t N) const {
  std::u16string out;
  int32_t p = Fpnt;
  while (static_cast<int32_t>(out.size()) < N) {
    if (p > Flent) {
      out.push_back(kEnd);
      continue;
    }
    const auto b = static_cast<uint8_t>(FPFile[p++ - 1]);
    if (b >= 32 || b == 9) out.push_back(ByteChar(b));
  }
  return out;
}

void TQvBaseRTFReport::FillLookAhead() {
  if (FLookCodePage != CodePage().Number()) {
    for (int b = 0; b < 256; ++b) {
      const char16_t c = CodePage().ToUnicode(static_cast<uint8_t>(b));
      FLookUpper[b] = UpperCase(std::u16string_view(&c, 1))[0];
    }
    FLookCodePage = CodePage().Number();
  }
  int32_t p = Fpnt;
  for (int32_t n = 0; n < kLook;) {
    if (p > Flent) {
      FLook[n++] = kEnd;
      continue;
    }
    const auto b = static_cast<uint8_t>(FPFile[p++ - 1]);
    if (b >= 32 || b == 9) FLook[n++] = FLookUpper[b];
  }
}

bool TQvBaseRTFReport::LookIs(std::string_view Word, int32_t From) const {
  if (From + static_cast<int32_t>(Word.size()) > kLook) return false;
  for (size_t i = 0; i < Word.size(); ++i)
    if (FLook[From + i] != static_cast<unsigned char>(Word[i])) return false;
  return true;
}

bool TQvBaseRTFReport::LookWord(std::string_view Word) const {
  return LookIs(Word) && !LookLetter(static_cast<int32_t>(Word.size()));
}

bool TQvBaseRTFReport::LookLetter(int32_t Index) const {
  return Index < kLook && IsUpperLetter(FLook[Index]);
}

bool TQvBaseRTFReport::LookDigit(int32_t Index) const {
  return Index < kLook && IsDigitChar(FLook[Index]);
}

// --- Tests at the current byte ---------------------------------------------

// After a backslash: a paragraph, line, cell, row, page or section break.
bool TQvBaseRTFReport::AtBreakWord() const {
  return LookWord("TROWD") || LookWord("ROW") || LookWord("CELL") || LookWord("PAGE") ||
         LookWord("SECT") || LookWord("LINE") || LookWord("PAR");
}

// After a "{": a group copied whole and never searched for keywords.
bool TQvBaseRTFReport::AtWholeGroup() const {
  return (!FOptions.Contains(qoProcessFormFields) && LookWord("\\FIELD")) ||
         LookWord("\\*\\FLDINST") || LookWord("\\PICT") || LookWord("\\OBJECT") ||
         LookWord("\\SHPRSLT");
}

// After a backslash: a typed backslash ("\\" or "\'5c"), except "\\*".
bool TQvBaseRTFReport::AtDelimiter() const {
  // A backslash before a line break is RTF's paragraph control symbol; the
  // lookahead passes over the break, but it is no typed backslash.
  if (Fpnt <= Flent && (FPFile[Fpnt - 1] == '\n' || FPFile[Fpnt - 1] == '\r')) return false;
  if (FLook[0] == u'\\') return FLook[1] != u'*';
  return LookIs("'5C");
}

bool TQvBaseRTFReport::OpensQuote(uint8_t Ch, TQuoteMark& Mark) const {
  if (Ch == '\\') {
    if (LookIs("'93"))
      Mark = {1, 4, u"\\'93"};
    else if (LookIs("'94"))
      Mark = {1, 4, u"\\'94"};
    else if (LookWord("LQUOTE"))
      Mark = {2, 7, u"\\lquote"};
    else if (LookIs("LDBLQUOTE"))
      Mark = {8, 10, u"\\ldblquote"};
    else if (LookIs("RDBLQUOTE"))
      Mark = {8, 10, u"\\rdblquote"};
    else if (LookWord("RQUOTE"))
      Mark = {2, 7, u"\\rquote"};
    else if (LookIs("'AB"))
      Mark = {3, 4, u"\\'ab"};
    else if (LookIs("'BB"))
      Mark = {3, 4, u"\\'bb"};
    else
      return false;
    return true;
  }
  switch (Ch) {
    case 147:
      Mark = {1, 1, u"\u201C"};
      return true;
    case 148:
      Mark = {1, 1, u"\u201D"};
      return true;
    case 171:
      Mark = {3, 1, u"\u00AB"};
      return true;
    case 187:
      Mark = {3, 1, u"\u00BB"};
      return true;
    case '"':
      Mark = {4, 1, u"\""};
      return true;
    case '\'':
      Mark = {5, 1, u"'"};
      return true;
    case '`':
      Mark = {6, 1, u"`"};
      return true;
    case '~':
      Mark = {7, 1, u"~"};
      return true;
    default:
      return false;
  }
}

bool TQvBaseRTFReport::ClosesQuote(uint8_t Ch, TQuoteMark& Mark) const {
  const bool bs = Ch == '\\';
  switch (FQuoteIndex) {
    case 1:
    case 8:
      if (Ch == 148)
        Mark = {FQuoteIndex, 1, u"\u201D"};
      else if (bs && LookIs("'94"))
        Mark = {FQuoteIndex, 4, u"\\'94"};
      else if (bs && LookIs("RDBLQUOTE"))
        Mark = {FQuoteIndex, 10, u"\\rdblquote"};
      else
        return false;
      return true;
    case 2:
    case 5:
      if (Ch == '\'')
        Mark = {FQuoteIndex, 1, u"'"};
      else if (bs && LookWord("RQUOTE"))
        Mark = {FQuoteIndex, 7, u"\\rquote"};
      else
        return false;
      return true;
    case 3:
      if (bs && LookIs("'BB"))
        Mark = {3, 4, u"\\'bb"};
      else if (Ch == 187)
        Mark = {3, 1, u"\u00BB"};
      else
        return false;
      return true;
    case 4:
      if (Ch != '"') return false;
      Mark = {4, 1, u"\""};
      return true;
    case 6:
      if (Ch != '`') return false;
      Mark = {6, 1, u"`"};
      return true;
    case 7:
      if (Ch != '~') return false;
      Mark = {7, 1, u"~"};
      return true;
    default:
      return false;
  }
}

// --- Scanning ----------------------------------------------------------------

void TQvBaseRTFReport::WriteTextUpTo(int32_t Pos) {
  // The last record's position sits 4 bytes into it; its start is the
  // back-link in the stream's last 4 bytes.
  const std::string& bytes = FCm.Bytes();
  if (bytes.size() < 8) return;
  auto int32At = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<int32_t>(v);
  };
  const int32_t start = int32At(bytes.size() - 4);
  if (start < 0 || static_cast<size_t>(start) + 8 > bytes.size()) return;
  if (int32At(static_cast<size_t>(start) + 4) >= Pos) return;
  const int32_t saved = Fpnt;
  Fpnt = Pos;
  FCm.WriteText();
  Fpnt = saved;
}

std::u16string TQvBaseRTFReport::NextKeyword() {
  while (!AtTemplateEnd()) {
    const uint8_t c = ReadTemplateByte();
    if (c == '{') {
      FillLookAhead();
      const bool font = !FIsFontTable && LookWord("\\FONTTBL");
      const bool color = !font && !FIsColorTable && LookWord("\\COLORTBL");
      const bool style = !font && !color && !FIsStyle && LookWord("\\STYLESHEET");
      const bool info = !font && !color && !style && !FIsDocInfo && LookWord("\\INFO");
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
        continue;
      }
      if (AtWholeGroup()) {
        SkipTemplateGroup();
        FCm.WriteGroupText();
        continue;
      }
      FUcStack.Push(FUnicodeSkipCount);
      FCm.WriteText();
      continue;
    }
    if (c == '}') {
      FUnicodeSkipCount = FUcStack.Pop();
      FCm.WriteText();
      continue;
    }
    if (c != '\\') {
      FCm.WriteText();
      continue;
    }

    FillLookAhead();
    if (AtBreakWord()) FLastBoundaryPnt = Fpnt - 1;
    // An escaped brace is text: it neither opens nor closes a group.
    if (Fpnt <= Flent && (FPFile[Fpnt - 1] == '{' || FPFile[Fpnt - 1] == '}')) {
      ++Fpnt;
      FCm.WriteText();
      continue;
    }
    if (LookIs("UC") && LookDigit(2)) {
      int32_t n = 2;
      while (LookDigit(n)) ++n;
      FUnicodeSkipCount = StrToInt(std::u16string_view(FLook.data() + 2, n - 2));
    }
    if (LookWord("TROWD")) {
      --Fpnt;
      WriteTextUpTo(Fpnt);
      FCm.WriteTableStart();
      FInTable = true;
      FTableRowOpen = true;
      ++Fpnt;
      FCm.WriteText();
    } else if (LookWord("ROW")) {
      Fpnt += 3;
      FCm.WriteText();
      FCm.WriteTableEnd();
      FInTable = false;
      FTableRowOpen = false;
    } else if (LookIs("INTBL")) {
      --Fpnt;
      WriteTextUpTo(Fpnt);
      FCm.WriteTableStart();
      FInTable = true;
      ++Fpnt;
      FCm.WriteText();
    } else if (LookIs("PARD") && FInTable && !FTableRowOpen) {
      Fpnt += 4;
      FCm.WriteText();
      FCm.WriteTableEnd();
      FInTable = false;
    } else if (AtDelimiter()) {
      FKwdPnt = Fpnt - 1;
      WriteTextUpTo(FKwdPnt);
      return ReadKeywordText();
    } else {
      FCm.WriteText();
    }
  }
  return {};
}

// The second half of NextKeyword, right after the opening delimiter's first
// byte: the raw text up to the closing delimiter. Quoted strings may hold
// typed backslashes and breaks; outside them a break, a whole group, the
// unit limit or the template's end abandons the keyword.
std::u16string TQvBaseRTFReport::ReadKeywordText() {
  if (ReadTemplateByte() == '\'') {
    ReadTemplateByte();
    ReadTemplateByte();
  }
  const int32_t afterDelimiter = Fpnt;
  std::u16string raw;
  int32_t units = 0;
  bool closed = false;
  FQuoteIndex = 0;
  TQuoteMark mark{};
  auto takeMark = [&] {
    raw += mark.Text;
    for (int32_t i = 1; i < mark.Bytes; ++i) ReadTemplateByte();
    units += mark.Bytes;
  };
  auto takeEscape = [&](uint8_t next) {
    // "\'hh" or "\~", as typed.
    raw += u'\\';
    raw += ByteChar(ReadTemplateByte());
    units += 2;
    if (next == '\'') {
      raw += ByteChar(ReadTemplateByte());
      raw += ByteChar(ReadTemplateByte());
      units += 2;
    }
  };

  while (units < kKeywordLimit && !AtTemplateEnd()) {
    const uint8_t c = ReadTemplateByte();
    if (c == '\\' || c == '{') FillLookAhead();
    if (FQuoteIndex == 0 && OpensQuote(c, mark)) {
      takeMark();
      FQuoteIndex = mark.Group;
      FQuoteSkip = mark.Bytes;
      FQuoteStr = mark.Text;
      continue;
    }
    if (FQuoteIndex != 0 && ClosesQuote(c, mark)) {
      takeMark();
      if ((FQuoteIndex == 2 || FQuoteIndex == 8) && Fpnt <= Flent && FPFile[Fpnt - 1] == ' ') {
        ++Fpnt;
        raw += u' ';
        ++units;
      }
      FQuoteIndex = FQuoteSkip = 0;
      FQuoteStr.clear();
      continue;
    }
    const bool bs = c == '\\';
    if (bs && AtDelimiter()) {
      if (FQuoteIndex == 0) {
        closed = true;
        break;
      }
      // A typed backslash inside a string is part of the string.
      raw += u'\\';
      if (ReadTemplateByte() == '\'') {
        ReadTemplateByte();
        raw += u"'5";
        raw += ByteChar(ReadTemplateByte());
        units += 4;
      } else {
        raw += u'\\';
        units += 2;
      }
      continue;
    }
    if (bs && (FLook[0] == u'\'' || FLook[0] == u'~')) {
      takeEscape(static_cast<uint8_t>(FLook[0]));
      continue;
    }
    raw += ByteChar(c);
    if (FQuoteIndex == 0 && ((bs && AtBreakWord()) || (c == '{' && AtWholeGroup()))) break;
    ++units;
  }

  FQuoteIndex = FQuoteSkip = 0;
  FQuoteStr.clear();
  if (closed) {
    if (ReadTemplateByte() == '\'') {
      ReadTemplateByte();
      ReadTemplateByte();
    }
    return raw;
  }
  // Abandoned: the opening delimiter stays as text and the scan resumes
  // right after it.
  Fpnt = afterDelimiter;
  FCm.WriteText();
  return {};
}

void TQvBaseRTFReport::SkipTemplateGroup() {
  int32_t depth = 1;
  while (Fpnt <= Flent) {
    const char b = FPFile[Fpnt - 1];
    ++Fpnt;
    if (b == '\\') {
      // "\binN " and N data bytes are passed over whole; any other escaped
      // character (an escaped brace above all) does not count.
      if (Fpnt + 3 <= Flent && (FPFile[Fpnt - 1] | 0x20) == 'b' && (FPFile[Fpnt] | 0x20) == 'i' &&
          (FPFile[Fpnt + 1] | 0x20) == 'n' &&
          IsDigitChar(static_cast<unsigned char>(FPFile[Fpnt + 2]))) {
        Fpnt += 3;
        int64_t n = 0;
        while (Fpnt <= Flent && IsDigitChar(static_cast<unsigned char>(FPFile[Fpnt - 1]))) {
          if (n <= Flent) n = n * 10 + (FPFile[Fpnt - 1] - '0');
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

std::u16string TQvBaseRTFReport::AbsorbKeywordParagraph() {
  const int32_t saved = Fpnt;
  // The cleaning below re-reads bytes the scan has counted already (before
  // the keyword) or will count again (when nothing is absorbed): only an
  // absorbed stretch may leave its braces on the skip-count stack.
  const int32_t savedSkip = FUnicodeSkipCount;
  const TQvIntStack savedStack = FUcStack;
  auto restore = [&] {
    FUnicodeSkipCount = savedSkip;
    FUcStack = savedStack;
  };
  std::u16string text, codes;

  bool alone = true;
  if (FLastBoundaryPnt >= 0 && FLastBoundaryPnt < FKwdPnt) {
    Fpnt = FLastBoundaryPnt;
    std::u16string before;
    while (Fpnt < FKwdPnt) {
      const uint8_t c = ReadTemplateByte();
      if (Fpnt - 1 >= FKwdPnt) break;
      before += ByteChar(c);
    }
    CleanKeyword(before, text, codes);
    alone = text.empty();
    restore();
  }
  Fpnt = saved;
  if (!alone) return {};

  std::u16string after;
  int32_t parPnt = 0;
  while (!AtTemplateEnd()) {
    const uint8_t c = ReadTemplateByte();
    if (c == '\\') {
      FillLookAhead();
      if (LookIs("PAR") && !LookLetter(3) && !LookDigit(3)) {
        parPnt = Fpnt - 1;
        break;
      }
    }
    after += ByteChar(c);
  }
  if (parPnt > 0) {
    CleanKeyword(after, text, codes);
    if (text.empty()) {
      FLastBoundaryPnt = parPnt;
      Fpnt = parPnt + 4;
      if (Fpnt <= Flent && FPFile[Fpnt - 1] == ' ') ++Fpnt;
      return after;
    }
    restore();
  }
  Fpnt = saved;
  return {};
}

}  // namespace rtfreport
