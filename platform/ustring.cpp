/*
 * Converts between UTF-8 and UTF-16, compares and changes case, trims, and turns integers into
 * text and back. Malformed text becomes U+FFFD instead of raising, whereas the StrToInt functions
 * raise EConvertError. Case work goes one UTF-16 unit at a time, with a short path for ASCII and
 * ICU for the rest, so it never changes a text's length.
 */
#include <unicode/uchar.h>

#include <algorithm>

#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

std::u16string FromUtf8(std::string_view s) {
  std::u16string out;
  // Enough for any input: no UTF-8 sequence yields more UTF-16 units than it has bytes.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int extra;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // A sequence cut off by the end of the input becomes one U+FFFD, and decoding stops there.
    if (i + extra >= s.size()) {
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Only the lead byte is skipped, and decoding resumes at the next one. The encoded surrogate
    // ED A0 80 therefore gives three U+FFFD.
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += extra + 1;
    // Above U+FFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper and
    // lower ten bits give D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form, so it does not survive a round trip
      // through FromUtf8.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Surrogates are returned unchanged, so characters above U+FFFF compare with regard to case.
char16_t FoldCase(char16_t ch) {
  if (ch < 0x80) return (ch >= 'A' && ch <= 'Z') ? static_cast<char16_t>(ch + 32) : ch;
  if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
  UChar32 f = u_foldCase(ch, U_FOLD_CASE_DEFAULT);
  return f <= 0xFFFF ? static_cast<char16_t>(f) : ch;
}

// Orders by folded code unit, not by a language's rules; when one text is a prefix of the other,
// the shorter comes first.
int CompareText(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::u16string_view a, std::u16string_view b) {
  // Folding maps one unit to one unit, so texts of different length cannot be equal and need no
  // comparison.
  return a.size() == b.size() && CompareText(a, b) == 0;
}

std::u16string UpperCase(std::u16string_view text) {
  std::u16string out(text);
  for (auto& ch : out) {
    if (ch < 0x80) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char16_t>(ch - 32);
    } else if (ch < 0xD800 || ch > 0xDFFF) {
      // The single-character mapping cannot expand: "ß" stays as it is and does not become "SS".
      UChar32 u = u_toupper(ch);
      if (u <= 0xFFFF) ch = static_cast<char16_t>(u);
    }
  }
  return out;
}

std::u16string LowerCase(std::u16string_view text) {
  std::u16string out(text);
  for (auto& ch : out) {
    if (ch < 0x80) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char16_t>(ch + 32);
    } else if (ch < 0xD800 || ch > 0xDFFF) {
      UChar32 u = u_tolower(ch);
      if (u <= 0xFFFF) ch = static_cast<char16_t>(u);
    }
  }
  return out;
}

// Everything up to code 32 is trimmed, tabs and line breaks included; a no-break space (160) is
// kept.
std::u16string TrimLeft(std::u16string_view t) {
  size_t b = 0;
  while (b < t.size() && t[b] <= 32) ++b;
  return std::u16string(t.substr(b));
}

std::u16string TrimRight(std::u16string_view t) {
  size_t e = t.size();
  while (e > 0 && t[e - 1] <= 32) --e;
  return std::u16string(t.substr(0, e));
}

std::u16string Trim(std::u16string_view t) {
  size_t b = 0, e = t.size();
  while (b < e && t[b] <= 32) ++b;
  while (e > b && t[e - 1] <= 32) --e;
  return std::u16string(t.substr(b, e - b));
}

bool IsBlank(std::u16string_view t) {
  for (char16_t c : t)
    if (c > 32) return false;
  return true;
}

std::u16string IntToStr(int64_t value) {
  char buf[24];
  int n = 0;
  // Negated as unsigned, because the lowest int64_t has no positive counterpart.
  uint64_t u = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Runs at least once, so 0 gives "0". Digits come out last first and are copied back in reverse.
  do {
    buf[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  std::u16string out;
  out.reserve(n + 1);
  if (value < 0) out.push_back(u'-');
  while (n) out.push_back(static_cast<char16_t>(buf[--n]));
  return out;
}

// `digits` is a minimum width: 10 with 4 digits gives "000A", while 0xABC with 2 still gives
// "ABC".
std::u16string IntToHex(uint64_t value, int digits) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  do {
    out.insert(out.begin(), kHex[value & 15]);
    value >>= 4;
  } while (value);
  while (static_cast<int>(out.size()) < digits) out.insert(out.begin(), u'0');
  return out;
}

// Accepts an optional sign, then decimal digits or hexadecimal ones after "$" or "0x": "-$10" is
// -16. Blanks are not skipped, and `value` is left untouched on failure.
bool TryStrToInt64(std::u16string_view t, int64_t& value) {
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
    neg = t[i] == u'-';
    ++i;
  }
  int base = 10;
  if (i < t.size() && t[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return false;
  uint64_t acc = 0;
  // The negative range reaches one further. Hexadecimal follows the same limits, so
  // "$FFFFFFFFFFFFFFFF" is refused, not read as -1.
  const uint64_t limit = neg ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
  for (; i < t.size(); ++i) {
    char16_t c = t[i];
    unsigned d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    // Tested before multiplying, so acc cannot overflow. After 922337203685477580 a final 8 is
    // refused for a positive number but accepted for a negative one.
    if (acc > (limit - d) / base) return false;
    acc = acc * base + d;
  }
  value = neg ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
  return true;
}

int64_t StrToInt64(std::u16string_view text) {
  int64_t v;
  if (!TryStrToInt64(text, v))
    throw EConvertError(u"'" + std::u16string(text) + u"' is not a valid integer value");
  return v;
}

// A valid number outside 32 bits raises the same error as malformed text, for example "$FFFFFFFF".
int32_t StrToInt(std::u16string_view text) {
  int64_t v;
  if (!TryStrToInt64(text, v) || v < INT32_MIN || v > INT32_MAX)
    throw EConvertError(u"'" + std::u16string(text) + u"' is not a valid integer value");
  return static_cast<int32_t>(v);
}

// Widens each byte to one unit without decoding. The cast to unsigned char keeps bytes from 0x80
// up at U+0080 to U+00FF where char is signed.
std::u16string Ascii(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  return out;
}

}  // namespace rtfreport
