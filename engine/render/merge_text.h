// Byte-string helpers shared by the fragment merge and its tables: runs of
// digits and their values, read as the platform reads integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rtfreport {

inline bool IsDigitByte(char c) {
  return c >= '0' && c <= '9';
}

// The end of the run of digits that starts at `At`.
inline size_t DigitsEnd(std::string_view S, size_t At) {
  while (At < S.size() && IsDigitByte(S[At])) ++At;
  return At;
}

// `Text` (an optional "-" and digits) as a 32-bit integer; anything else,
// the empty text included, raises EConvertError "'TEXT' is not a valid
// integer value".
int32_t ByteStrToInt(std::string_view Text);

// Appends `Value` in decimal.
void AppendInt(std::string& Out, int32_t Value);

}  // namespace rtfreport
