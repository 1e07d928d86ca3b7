/*
 * Turns bytes into UTF-16 text of equal length.
 */
#include "fuzz_target.h"

namespace rtfreport::fuzz {

std::u16string Widen(std::string_view Bytes) {
  std::u16string out(Bytes.size(), u'\0');
  // Without the unsigned cast, a signed char 0xE9 would become U+FFE9.
  for (size_t i = 0; i < Bytes.size(); ++i) out[i] = static_cast<unsigned char>(Bytes[i]);
  return out;
}

}  // namespace rtfreport::fuzz
