/*
 * Converts bytes to base64 text and back. Decoding classifies each character through a table built
 * at compile time from the alphabet that encoding indexes, so the two directions agree. Both
 * gather bits in a 32-bit group, four sextets to three bytes, and handle a short last group after
 * the loop.
 */
#include <array>
#include <cstdint>

#include <rtfreport/sources/base64.h>

namespace rtfreport {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for the alphabet, kSkip for blanks, kPad for "=", kBad otherwise.
constexpr uint8_t kSkip = 0xFE, kPad = 0xFD, kBad = 0xFF;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> table{};
  // Zero is the value of "A", so other characters must be marked bad before the real entries go
  // in.
  for (auto& v : table) v = kBad;
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  for (char c : {' ', '\t', '\r', '\n'}) table[static_cast<uint8_t>(c)] = kSkip;
  table['='] = kPad;
  return table;
}

constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

// On false, `out` may still hold the groups decoded so far.
bool DecodeBase64(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t group = 0;
  int filled = 0;  // sextets in `group`
  int pads = 0;
  for (char ch : text) {
    uint8_t v = kDecode[static_cast<uint8_t>(ch)];
    if (v == kSkip) continue;
    if (v == kBad) return false;
    if (v == kPad) {
      ++pads;
      continue;
    }
    if (pads > 0) return false;  // data after padding
    group = (group << 6) | v;
    if (++filled == 4) {
      out.push_back(static_cast<char>(group >> 16));
      out.push_back(static_cast<char>(group >> 8));
      out.push_back(static_cast<char>(group));
      group = 0;
      filled = 0;
    }
  }
  // A final group of two or three sextets holds one or two bytes; padding,
  // when present, must complete it to four.
  if (filled == 1) return false;
  // "QQ==" passes as 2 + 2; "QQ=" fails, as does "QUJD=", whose last group is already full.
  if (pads > 0 && (filled == 0 || filled + pads != 4)) return false;
  // Two sextets make 12 bits, of which the low 4 are dropped: "QQ" gives 1040, and 1040 >> 4 is
  // 65, "A".
  if (filled == 2) out.push_back(static_cast<char>(group >> 4));
  if (filled == 3) {
    out.push_back(static_cast<char>(group >> 10));
    out.push_back(static_cast<char>(group >> 2));
  }
  return true;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Without the unsigned casts, a byte of 0x80 or more could spread sign bits over its
    // neighbours.
    uint32_t g = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                 static_cast<uint8_t>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(g >> s) & 63]);
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t g = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) g |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(g >> 18) & 63]);
    out.push_back(kAlphabet[(g >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(g >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

}  // namespace rtfreport
