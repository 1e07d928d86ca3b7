#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <rtfreport/engine/render/txt2rtf.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/platform/codepage.h>

namespace rtfreport {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// What an ASCII code becomes: the characters RTF reads as syntax and the
// typed control characters with a control word of their own are escaped,
// everything else is itself.
struct TAsciiRtf {
  uint8_t Length;
  char Bytes[7];
};

constexpr std::array<TAsciiRtf, 128> kAsciiRtf = [] {
  std::array<TAsciiRtf, 128> table{};
  for (int c = 0; c < 128; ++c) table[c] = {1, {static_cast<char>(c)}};
  auto set = [&table](int c, const char* text) {
    uint8_t n = 0;
    while (text[n] != 0) {
      table[c].Bytes[n] = text[n];
      ++n;
    }
    table[c].Length = n;
  };
  set(9, "\\tab ");
  set(11, "\\line ");
  set(12, "\\page ");
  set(13, "\\par ");
  set('\\', "\\\\");
  set('{', "\\{");
  set('}', "\\}");
  return table;
}();

char* PutHexByte(char* p, uint8_t byte) {
  p[0] = '\\';
  p[1] = '\'';
  p[2] = kHex[byte >> 4];
  p[3] = kHex[byte & 0x0F];
  return p + 4;
}

char* PutDecimal(char* p, uint32_t value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

#if defined(__SSE2__)
// Names and addresses are mostly plain (printable ASCII but \ { }): copies
// the plain units from s[i] on to p eight at a time, and moves i and p past
// them, up to the first unit that needs more than its own byte or the end.
inline void CopyPlainUnits(const char16_t* s, size_t n, size_t& i, char*& p) {
  const __m128i space = _mm_set1_epi16(0x20);
  const __m128i ascii = _mm_set1_epi16(0x7F);
  const __m128i backslash = _mm_set1_epi16('\\');
  const __m128i open = _mm_set1_epi16('{');
  const __m128i close = _mm_set1_epi16('}');
  // Stores the eight units' bytes at p; the number of plain units first. The
  // eight bytes stored always fit, as eight units have room for far more.
  auto plainUnits = [&](__m128i v) {
    // Signed compares: codes from 0x8000 on are negative, so below 0x20.
    __m128i bad = _mm_or_si128(_mm_cmplt_epi16(v, space), _mm_cmpgt_epi16(v, ascii));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, backslash));
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpeq_epi16(v, open), _mm_cmpeq_epi16(v, close)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(bad));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
    return mask == 0 ? size_t{8} : static_cast<size_t>(__builtin_ctz(mask)) / 2;
  };
  size_t plain = 8;
  while (i + 8 <= n && plain == 8) {
    plain = plainUnits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    p += plain;
    i += plain;
  }
  if (i < n && i + 8 > n && plain == 8) {
    // The last few units (most values are shorter than eight), padded with
    // spaces, which are plain: the text itself may end at a page's end.
    char16_t tail[8] = {u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' '};
    const size_t rest = n - i;
    for (size_t k = 0; k < rest; ++k) tail[k] = s[i + k];
    plain = std::min(plainUnits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tail))), rest);
    p += plain;
    i += plain;
  }
}
#endif

// How the letters from 128 on are written (see AppendTxt2Rtf).
struct TNonAsciiMode {
  bool Latin1;      // 128..255 are their own bytes (code page 1252)
  bool Unicode;     // a \u escape where the page's bytes would do too
  bool AllUnicode;  // a \u escape for every one of them
};

// Writes the letter `c` (128 or above) at p and returns the end of what was
// written; sets WroteUnicode when that is a \u escape, which the caller's
// group must then follow with a skip count.
inline char* PutNonAscii(char* p, char16_t c, const TCodePage& Page, TNonAsciiMode Mode,
                         bool& WroteUnicode) {
  if (Mode.Latin1 && c <= 255) return PutHexByte(p, static_cast<uint8_t>(c));
  char bytes[2] = {'?', '?'};
  const int32_t count = Page.EncodeChar(c, bytes);
  const bool inPage = count == 1;
  const auto byte = static_cast<uint8_t>(bytes[0]);
  if (c <= 255 && inPage && !Mode.AllUnicode) return PutHexByte(p, byte);
  if (count == 2 && !Mode.Unicode) {
    // A double-byte character as two escapes, never as raw bytes: its
    // trail byte may be a backslash or a brace.
    p = PutHexByte(p, byte);
    return PutHexByte(p, static_cast<uint8_t>(bytes[1]));
  }
  if (count == 2) {
    // Its fallback is two bytes: the skip count says so for this one.
    std::memcpy(p, "\\uc2\\u", 6);
    p = PutDecimal(p + 6, c);
    *p++ = ' ';
    p = PutHexByte(p, byte);
    p = PutHexByte(p, static_cast<uint8_t>(bytes[1]));
    std::memcpy(p, "\\uc1 ", 5);
    WroteUnicode = true;
    return p + 5;
  }
  // A letter the page lacks is never lost: a \u escape with "?" for
  // readers that do not know one.
  if (Mode.Unicode || !inPage) {
    *p++ = '\\';
    *p++ = 'u';
    p = PutDecimal(p, c);
    *p++ = ' ';
    WroteUnicode = true;
    return PutHexByte(p, byte);
  }
  *p++ = static_cast<char>(byte);  // as the output writer converts it
  return p;
}

}  // namespace

char* Txt2RtfInto(char* Out, std::u16string_view Text, const TCodePage& Page, bool UnicodeByDefault,
                  bool AllUnicode) {
  // Under 1252 a code from 128 to 255 is its own byte (bar 128..159, kept as
  // the code for compatibility); under another page the same code would name
  // another letter, so the letter's byte in that page is written instead.
  const TNonAsciiMode mode{Page.Number() == 1252 && !AllUnicode, UnicodeByDefault || AllUnicode,
                           AllUnicode};
  char* p = Out;
  const char16_t* s = Text.data();
  const size_t n = Text.size();
  bool wroteUnicode = false;
  size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    CopyPlainUnits(s, n, i, p);
    if (i == n) break;
#endif
    const char16_t c = s[i++];
    if (c == u'\n' && (i < 2 || s[i - 2] != u'\r')) {
      // A line feed of its own ends a line as a CR LF pair does.
      std::memcpy(p, "\\par \n", 6);
      p += 6;
    } else if (c < 128) {
      const TAsciiRtf& rtf = kAsciiRtf[c];
      std::memcpy(p, rtf.Bytes, sizeof rtf.Bytes);
      p += rtf.Length;
    } else {
      p = PutNonAscii(p, c, Page, mode, wroteUnicode);
    }
  }
  if (wroteUnicode) {
    constexpr char kGroup[] = "{\\uc1 ";
    constexpr size_t kGroupSize = sizeof kGroup - 1;
    std::memmove(Out + kGroupSize, Out, static_cast<size_t>(p - Out));
    std::memcpy(Out, kGroup, kGroupSize);
    p += kGroupSize;
    *p++ = '}';
  }
  return p;
}

void AppendTxt2Rtf(std::string& Out, std::u16string_view Text, const TCodePage& Page,
                   bool UnicodeByDefault, bool AllUnicode) {
  const size_t start = Out.size();
  // Room for the worst case, written through a pointer and cut back after.
  Out.resize(start + Txt2RtfRoom(Text.size()));
  char* end = Txt2RtfInto(Out.data() + start, Text, Page, UnicodeByDefault, AllUnicode);
  Out.resize(static_cast<size_t>(end - Out.data()));
}

std::string txt2rtf(const TQvRunContext& Report, std::u16string_view Text) {
  std::string out;
  AppendTxt2Rtf(out, Text, Report.CodePage(), Report.UnicodeByDefault(), Report.ValuesInUnicode());
  return out;
}

}  // namespace rtfreport
