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

#include "engine/core/qvbasertfreport.h"
#include "platform/ustring.h"

namespace rtfreport {

namespace {

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigitChar(char16_t c) {
  return c >= u'0' && c <= u'9';
}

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
  if (j + 1 < s.size() && s[j] == u'-' && IsDigitChar(s[j + 1])) ++j;
  while (j < s.size() && IsDigitChar(s[j])) ++j;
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

}  // namespace

void TQvBaseRTFReport::CleanKeyword(std::u16string_view RawText, std::u16string& KeywordText,
                                    std::u16string& KeywordCodes) {
  const std::u16string_view s = RawText;
  std::u16string plain;
  KeywordCodes.clear();
  int32_t skip = 0;  // fallback units of the last Unicode character still to pass over
  auto emit = [&](char16_t c) {
    if (skip > 0) {
      --skip;
    } else {
      plain += c;
    }
  };
  auto at = [&](size_t k) -> char16_t { return k < s.size() ? s[k] : u' '; };

  size_t i = 0;
  while (i < s.size()) {
    const char16_t c = s[i];
    if (c == u'{') {
      FUcStack.Push(FUnicodeSkipCount);
      // Legacy paragraph numbering inside a keyword goes to the codes whole.
      if (at(i + 1) == u'\\' && at(i + 2) == u'*' && at(i + 3) == u'\\' &&
          SameLetters(s.substr(i + 4, 2), u"pn") &&
          (at(i + 6) == u' ' || IsAsciiLetter(at(i + 6)))) {
        bool closed = false;
        const size_t end = GroupEnd(s, i, closed);
        KeywordCodes.append(s.substr(i, end - i));
        if (closed) FUnicodeSkipCount = FUcStack.Pop();
        i = end;
        continue;
      }
      KeywordCodes += c;
      ++i;
      continue;
    }
    if (c == u'}') {
      KeywordCodes += c;
      FUnicodeSkipCount = FUcStack.Pop();
      ++i;
      continue;
    }
    if (c != u'\\') {
      if (IsKeywordChar(c)) {
        emit(c);
      } else {
        KeywordCodes += c;
      }
      ++i;
      continue;
    }

    const char16_t next = at(i + 1);
    if (next == u'\\' || next == u'{' || next == u'}' || next == u'~') {
      emit(next == u'~' ? u' ' : next);
      i += 2;
      continue;
    }
    if (next == u'\'') {
      const int hi = HexValue(at(i + 2));
      const int lo = HexValue(at(i + 3));
      const int value = hi < 0 || lo < 0 ? 0 : hi * 16 + lo;
      if (value > 0) emit(CodePage().ToUnicode(static_cast<uint8_t>(value)));
      i += 4;
      continue;
    }
    if (!IsAsciiLetter(next)) {
      // A control symbol: the backslash and one character.
      KeywordCodes.append(s.substr(i, i + 1 < s.size() ? 2 : 1));
      i += 2;
      continue;
    }
    const TControlWord w = ReadControlWord(s, i);
    const std::u16string_view word = s.substr(i, w.End - i);
    i = w.End;
    if (SameLetters(w.Letters, u"u") && !w.Digits.empty()) {
      const int64_t n = StrToInt(w.Digits);
      emit(static_cast<char16_t>(n & 0xFFFF));
      skip = FUnicodeSkipCount;
      continue;
    }
    if (w.Digits.empty() &&
        (SameLetters(w.Letters, u"lquote") || SameLetters(w.Letters, u"rquote"))) {
      emit(u'\'');
      continue;
    }
    if (w.Digits.empty() && SameLetters(w.Letters, u"ldblquote")) {
      emit(u'\u201C');
      continue;
    }
    if (w.Digits.empty() && SameLetters(w.Letters, u"rdblquote")) {
      emit(u'\u201D');
      continue;
    }
    if (SameLetters(w.Letters, u"uc") && !w.Digits.empty()) FUnicodeSkipCount = StrToInt(w.Digits);
    KeywordCodes.append(word);
  }

  KeywordText = DropKeywordSpaces(plain);
}

// Second pass of the cleaning: spaces go, except inside quoted strings and
// square brackets; the brackets go too.
std::u16string TQvBaseRTFReport::DropKeywordSpaces(std::u16string_view Text) const {
  const std::u16string trimmed = Trim(Text);
  std::u16string out;
  out.reserve(trimmed.size());
  bool dropSpaces = true;
  for (size_t k = 0; k < trimmed.size(); ++k) {
    const char16_t c = trimmed[k];
    if (IsQuoteChar(c)) {
      size_t m = k + 1;
      while (m < trimmed.size() && !IsClosingQuote(c, trimmed[m])) ++m;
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
