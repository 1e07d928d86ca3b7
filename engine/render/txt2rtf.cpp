#include "engine/render/txt2rtf.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/qvbasertfreport.h"
#include "platform/codepage.h"

namespace rtfreport {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, uint8_t byte) {
  const char escape[4] = {'\\', '\'', kHex[byte >> 4], kHex[byte & 0x0F]};
  out.append(escape, 4);
}

void AppendDecimal(std::string& out, uint32_t value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

// The characters RTF reads as syntax, and the typed control characters that
// have a control word of their own.
const char* Escape(char16_t c) {
  switch (c) {
    case 9:
      return "\\tab ";
    case 11:
      return "\\line ";
    case 12:
      return "\\page ";
    case 13:
      return "\\par ";
    case u'\\':
      return "\\\\";
    case u'{':
      return "\\{";
    case u'}':
      return "\\}";
    default:
      return nullptr;
  }
}

// Printable ASCII other than the three RTF escapes: copied as it is.
bool IsPlain(char16_t c) {
  return c >= 32 && c < 128 && c != u'\\' && c != u'{' && c != u'}';
}

// The index after the run of plain characters starting at `i`.
size_t PlainRunEnd(std::u16string_view text, size_t i) {
  const char16_t* s = text.data();
  const size_t n = text.size();
#if defined(__SSE2__)
  // Eight characters at a time: names and addresses are mostly plain.
  const __m128i space = _mm_set1_epi16(0x20);
  const __m128i ascii = _mm_set1_epi16(0x7F);
  const __m128i backslash = _mm_set1_epi16('\\');
  const __m128i open = _mm_set1_epi16('{');
  const __m128i close = _mm_set1_epi16('}');
  while (i + 8 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // Signed compares: codes from 0x8000 on are negative, so below 0x20.
    __m128i bad = _mm_or_si128(_mm_cmplt_epi16(v, space), _mm_cmpgt_epi16(v, ascii));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, backslash));
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpeq_epi16(v, open), _mm_cmpeq_epi16(v, close)));
    const int mask = _mm_movemask_epi8(bad);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    i += 8;
  }
#endif
  while (i < n && IsPlain(s[i])) ++i;
  return i;
}

// Appends the run of plain characters starting at `i` in one step and
// returns the index after it.
size_t AppendPlainRun(std::string& out, std::u16string_view text, size_t i) {
  const size_t end = PlainRunEnd(text, i);
  if (end > i) {
    const size_t at = out.size();
    out.resize(at + (end - i));
    char* p = out.data() + at;
    for (size_t k = i; k < end; ++k) *p++ = static_cast<char>(text[k]);
  }
  return end;
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

void AppendTxt2Rtf(std::string& Out, std::u16string_view Text, const TCodePage& Page,
                   bool UnicodeByDefault) {
  const size_t start = Out.size();
  // Under 1252 a code from 128 to 255 is its own byte (bar 128..159, kept as
  // the code for compatibility); under another page the same code would name
  // another letter, so the letter's byte in that page is written instead.
  const bool latin1 = Page.Number() == 1252;
  bool wroteUnicode = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    i = AppendPlainRun(Out, Text, i);
    if (i == Text.size()) break;
    const char16_t c = Text[i];
    if (const char* escape = Escape(c)) {
      Out += escape;
      continue;
    }
    if (c < 128) {
      Out += static_cast<char>(c);
      continue;
    }
    if (latin1 && c <= 255) {
      AppendHexByte(Out, static_cast<uint8_t>(c));
      continue;
    }
    uint8_t byte = 0;
    const bool inPage = Page.FromUnicode(c, byte);
    if (c <= 255 && (latin1 || inPage)) {
      AppendHexByte(Out, latin1 ? static_cast<uint8_t>(c) : byte);
      continue;
    }
    if (UnicodeByDefault) {
      Out += "\\u";
      AppendDecimal(Out, c);
      Out += ' ';
      AppendHexByte(Out, inPage ? byte : static_cast<uint8_t>('?'));
      wroteUnicode = true;
      continue;
    }
    // As the output writer would convert it: the page's byte, or one "?"
    // for a letter it lacks (a surrogate pair is one letter).
    if (!inPage && IsHighSurrogate(c) && i + 1 < Text.size() && IsLowSurrogate(Text[i + 1])) ++i;
    Out += inPage ? static_cast<char>(byte) : '?';
  }
  if (wroteUnicode) {
    Out.insert(start, "{\\uc1 ");
    Out += '}';
  }
}

std::string txt2rtf(const TQvBaseRTFReport& Report, std::u16string_view Text) {
  std::string out;
  AppendTxt2Rtf(out, Text, Report.CodePage(), Report.UnicodeByDefault());
  return out;
}

}  // namespace rtfreport
