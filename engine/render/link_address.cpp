#include <rtfreport/engine/render/link_address.h>
#include <rtfreport/platform/ascii_case.h>

namespace rtfreport {

namespace {

bool IsBlank(char16_t c) {
  return c <= u' ';
}

std::u16string_view TrimView(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// "www." in any case.
bool StartsWithWww(std::u16string_view s) {
  if (s.size() < 4 || s[3] != u'.') return false;
  for (size_t i = 0; i < 3; ++i)
    if (s[i] != u'w' && s[i] != u'W') return false;
  return true;
}

// A scheme: a letter, then letters, digits, "+", "-" or ".", then ":". One
// letter before the colon is a drive ("C:\reports"), not a scheme.
bool HasScheme(std::u16string_view s) {
  if (s.empty() || !IsAsciiLetter(s[0])) return false;
  for (size_t i = 1; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u':') return i >= 2;
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.') return false;
  }
  return false;
}

// name@domain.tld and nothing more: one "@" with text before it, a dot
// inside the domain, no path, no port, no blank.
bool IsMailAddress(std::u16string_view s) {
  const size_t at = s.find(u'@');
  if (at == 0 || at == std::u16string_view::npos || s.find(u'@', at + 1) != s.npos) return false;
  const std::u16string_view domain = s.substr(at + 1);
  const size_t dot = domain.find(u'.');
  if (dot == 0 || dot == domain.npos || domain.back() == u'.') return false;
  for (char16_t c : s)
    if (IsBlank(c) || c == u'/' || c == u'\\' || c == u':') return false;
  return true;
}

void AppendPercent(std::u16string& out, uint32_t byte) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  out += u'%';
  out += kHex[(byte >> 4) & 0xF];
  out += kHex[byte & 0xF];
}

// One code point as its UTF-8 bytes, each percent-encoded.
void AppendEncoded(std::u16string& out, uint32_t cp) {
  if (cp < 0x80) {
    AppendPercent(out, cp);
  } else if (cp < 0x800) {
    AppendPercent(out, 0xC0 | (cp >> 6));
    AppendPercent(out, 0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    AppendPercent(out, 0xE0 | (cp >> 12));
    AppendPercent(out, 0x80 | ((cp >> 6) & 0x3F));
    AppendPercent(out, 0x80 | (cp & 0x3F));
  } else {
    AppendPercent(out, 0xF0 | (cp >> 18));
    AppendPercent(out, 0x80 | ((cp >> 12) & 0x3F));
    AppendPercent(out, 0x80 | ((cp >> 6) & 0x3F));
    AppendPercent(out, 0x80 | (cp & 0x3F));
  }
}

bool NeedsEncoding(char16_t c) {
  return c <= u' ' || c == u'"' || c >= 0x7F;
}

}  // namespace

std::u16string LinkAddress(std::u16string_view Typed) {
  const std::u16string_view address = TrimView(Typed);
  std::u16string out;
  out.reserve(address.size() + 8);
  if (StartsWithWww(address))
    out = u"https://";
  else if (!HasScheme(address) && IsMailAddress(address))
    out = u"mailto:";
  for (size_t i = 0; i < address.size(); ++i) {
    const char16_t c = address[i];
    if (!NeedsEncoding(c)) {
      out += c;
      continue;
    }
    uint32_t cp = c;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < address.size() && address[i + 1] >= 0xDC00 &&
        address[i + 1] < 0xE000) {
      cp = 0x10000 + ((c - 0xD800u) << 10) + (address[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      cp = 0xFFFD;  // half a pair stands for no letter
    }
    AppendEncoded(out, cp);
  }
  return out;
}

}  // namespace rtfreport
