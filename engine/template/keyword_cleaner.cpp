// Cleaning a keyword: its raw RTF text becomes the keyword text (plain
// characters, the formatting dropped, spaces removed outside quotes and
// brackets) and the keyword codes (the control words and braces that stood
// inside it, in order), which the report writes in the keyword's place so
// that the document's groups stay balanced. A keyword typed with part of it
// in bold thus reads the same as without.
//
// Control words end as RTF says they do (letters, an optional signed number,
// one optional space), so text right after a control symbol such as "\-"
// stays text. A negative "\u" number is the code unit plus 65536, as RTF
// writers store characters above U+7FFF.
#include <string>

#include <rtfreport/engine/template/template_reader.h>
#include <rtfreport/platform/ascii_case.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool SameLetters(std::u16string_view a, std::u16string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != lower[i]) return false;
  return true;
}

// Characters that stand for themselves in a keyword; the rest of the
// printable range ("\", "{", "}" and "^") is markup or dropped.
bool IsKeywordChar(char16_t c) {
  return c >= 32 && c != u'\\' && c != u'{' && c != u'}' && c != u'^';
}

// One control word: "\" letters [-]digits [space].
struct TControlWord {
  size_t End;  // index after the word (and its space)
  std::u16string_view Letters;
  std::u16string_view Digits;  // with the sign
};

TControlWord ReadControlWord(std::u16string_view s, size_t at) {
  size_t j = at + 1;
  while (j < s.size() && IsAsciiLetter(s[j])) ++j;
  const size_t digits = j;
  if (j + 1 < s.size() && s[j] == u'-' && IsAsciiDigit(s[j + 1])) ++j;
  while (j < s.size() && IsAsciiDigit(s[j])) ++j;
  TControlWord w{j, s.substr(at + 1, digits - at - 1), s.substr(digits, j - digits)};
  if (w.End < s.size() && s[w.End] == u' ') ++w.End;
  return w;
}

// Index after the group that starts at `at` (a "{"), or the text's end.
size_t GroupEnd(std::u16string_view s, size_t at, bool& closed) {
  int depth = 0;
  for (size_t j = at; j < s.size(); ++j) {
    if (s[j] == u'\\') {
      ++j;
    } else if (s[j] == u'{') {
      ++depth;
    } else if (s[j] == u'}' && --depth == 0) {
      closed = true;
      return j + 1;
    }
  }
  closed = false;
  return s.size();
}

// Control symbols that stand for a character of the keyword.
struct TSymbolRow {
  char16_t Symbol;
  char16_t Emits;
};
constexpr TSymbolRow kTextSymbols[] = {{u'\\', u'\\'}, {u'{', u'{'}, {u'}', u'}'}, {u'~', u' '}};

// Control words the cleaning acts on; every other word goes to the codes.
enum class TWordAction : uint8_t {
  waUnicode,    // \uN: the character N, then fallback units skipped
  waEmit,       // a quotation mark typed as a word
  waSkipCount,  // \ucN: the fallback units from here on (the word stays in the codes)
};
struct TWordRow {
  std::u16string_view Letters;  // lower case
  bool Number;                  // with a number after it (else without one)
  TWordAction Action;
  char16_t Emits;
};
constexpr TWordRow kActionWords[] = {
    {u"u", true, TWordAction::waUnicode, 0},
    {u"lquote", false, TWordAction::waEmit, u'\''},
    {u"rquote", false, TWordAction::waEmit, u'\''},
    {u"ldblquote", false, TWordAction::waEmit, u'\u201C'},
    {u"rdblquote", false, TWordAction::waEmit, u'\u201D'},
    {u"uc", true, TWordAction::waSkipCount, 0},
};

const TWordRow* FindActionWord(const TControlWord& w) {
  for (const TWordRow& row : kActionWords)
    if (row.Number == !w.Digits.empty() && SameLetters(w.Letters, row.Letters)) return &row;
  return nullptr;
}

// Legacy paragraph numbering, "{\*\pn ...}", inside a keyword.
bool OpensNumberingGroup(std::u16string_view s, size_t i) {
  auto at = [&](size_t k) -> char16_t { return k < s.size() ? s[k] : u' '; };
  return at(i + 1) == u'\\' && at(i + 2) == u'*' && at(i + 3) == u'\\' &&
         SameLetters(s.substr(std::min(i + 4, s.size()), 2), u"pn") &&
         (at(i + 6) == u' ' || IsAsciiLetter(at(i + 6)));
}

}  // namespace

// The state of one cleaning: the text and codes being built and the
// fallback units of the last Unicode character still to pass over.
struct TQvTemplateReader::TCleaning {
  std::u16string_view Raw;
  std::u16string Plain;
  std::u16string& Codes;
  int32_t Skip = 0;

  void Emit(char16_t c) {
    if (Skip > 0)
      --Skip;
    else
      Plain += c;
  }
  char16_t At(size_t k) const { return k < Raw.size() ? Raw[k] : u' '; }
};

void TQvTemplateReader::CleanKeyword(std::u16string_view RawText, std::u16string& KeywordText,
                                     std::u16string& KeywordCodes) {
  KeywordCodes.clear();
  TCleaning c{RawText, {}, KeywordCodes};
  const std::u16string_view s = RawText;
  size_t i = 0;
  while (i < s.size()) {
    const char16_t ch = s[i];
    if (ch == u'{') {
      FUcStack.Push(FUnicodeSkipCount);
      if (OpensNumberingGroup(s, i)) {
        // The whole group goes to the codes.
        bool closed = false;
        const size_t end = GroupEnd(s, i, closed);
        KeywordCodes.append(s.substr(i, end - i));
        if (closed) FUnicodeSkipCount = FUcStack.Pop();
        i = end;
      } else {
        KeywordCodes += ch;
        ++i;
      }
    } else if (ch == u'}') {
      KeywordCodes += ch;
      FUnicodeSkipCount = FUcStack.Pop();
      ++i;
    } else if (ch != u'\\') {
      if (IsKeywordChar(ch))
        c.Emit(ch);
      else
        KeywordCodes += ch;
      ++i;
    } else {
      i = CleanControl(c, i);
    }
  }
  KeywordText = DropKeywordSpaces(FSettings, c.Plain);
}

// A backslash at `i`: a control symbol or word. Returns the index after it.
size_t TQvTemplateReader::CleanControl(TCleaning& c, size_t i) {
  const std::u16string_view s = c.Raw;
  const char16_t next = c.At(i + 1);
  for (const TSymbolRow& row : kTextSymbols) {
    if (next != row.Symbol) continue;
    c.Emit(row.Emits);
    return i + 2;
  }
  if (next == u'\'') {
    const int hi = HexValue(c.At(i + 2));
    const int lo = HexValue(c.At(i + 3));
    const int value = hi < 0 || lo < 0 ? 0 : hi * 16 + lo;
    if (value == 0) return i + 4;
    const TCodePage& page = FSettings.CodePage();
    const auto lead = static_cast<uint8_t>(value);
    // A lead byte's escape and its trail byte's are one character.
    if (page.IsDoubleByte() && page.IsLeadByte(lead) && c.At(i + 4) == u'\\' &&
        c.At(i + 5) == u'\'') {
      const int thi = HexValue(c.At(i + 6)), tlo = HexValue(c.At(i + 7));
      if (thi >= 0 && tlo >= 0) {
        const char16_t ch = page.ToUnicode(lead, static_cast<uint8_t>(thi * 16 + tlo));
        if (ch != page.ToUnicode(lead)) {
          c.Emit(ch);
          return i + 8;
        }
      }
    }
    c.Emit(page.ToUnicode(lead));
    return i + 4;
  }
  if (!IsAsciiLetter(next)) {
    // A control symbol: the backslash and one character.
    c.Codes.append(s.substr(i, i + 1 < s.size() ? 2 : 1));
    return i + 2;
  }
  const TControlWord w = ReadControlWord(s, i);
  const TWordRow* row = FindActionWord(w);
  switch (row != nullptr ? row->Action : TWordAction::waSkipCount) {
    case TWordAction::waUnicode:
      c.Emit(static_cast<char16_t>(StrToInt(w.Digits) & 0xFFFF));
      c.Skip = FUnicodeSkipCount;
      break;
    case TWordAction::waEmit:
      c.Emit(row->Emits);
      break;
    case TWordAction::waSkipCount:
      if (row != nullptr) FUnicodeSkipCount = StrToInt(w.Digits);
      c.Codes.append(s.substr(i, w.End - i));
      break;
  }
  return w.End;
}

// Second pass of the cleaning: spaces go, except inside quoted strings and
// square brackets; the brackets go too.
std::u16string DropKeywordSpaces(const TQvRunContext& Settings, std::u16string_view Text) {
  const std::u16string trimmed = Trim(Text);
  std::u16string out;
  out.reserve(trimmed.size());
  bool dropSpaces = true;
  for (size_t k = 0; k < trimmed.size(); ++k) {
    const char16_t c = trimmed[k];
    if (Settings.IsQuoteChar(c)) {
      size_t m = k + 1;
      while (m < trimmed.size() && !Settings.IsClosingQuote(c, trimmed[m])) ++m;
      out.append(trimmed, k, m < trimmed.size() ? m - k + 1 : m - k);
      k = m;
    } else if (c == u'[') {
      dropSpaces = false;
    } else if (c == u']') {
      dropSpaces = true;
    } else if (c != u' ' || !dropSpaces) {
      out += c;
    }
  }
  return Trim(out);
}

}  // namespace rtfreport
