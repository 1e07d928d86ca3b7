// ASCII letters for the picture readers, whose tokens are ASCII letters in
// either case whatever the locale.
#pragma once

namespace rtfreport {

inline char16_t AsciiUpper(char16_t ch) {
  return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 32) : ch;
}

inline bool IsAsciiLetter(char16_t ch) {
  return AsciiUpper(ch) >= u'A' && AsciiUpper(ch) <= u'Z';
}

}  // namespace rtfreport
