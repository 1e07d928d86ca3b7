// ASCII letters and digits, for the readers whose tokens (picture letters,
// RTF control words, keyword names) are ASCII whatever the locale.
#pragma once

namespace rtfreport {

inline char16_t AsciiUpper(char16_t ch) {
  return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 32) : ch;
}

inline bool IsAsciiLetter(char16_t ch) {
  return AsciiUpper(ch) >= u'A' && AsciiUpper(ch) <= u'Z';
}

inline bool IsAsciiDigit(char16_t ch) {
  return ch >= u'0' && ch <= u'9';
}

}  // namespace rtfreport
