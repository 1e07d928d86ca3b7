// The single-byte (ANSI) code page in which template bytes are read and the
// report is written. One object per page holds both directions as tables,
// built once from ICU's converter so that no mapping is typed by hand.
//
// Bytes the page leaves undefined (0x81 in 1252, for instance) decode to the
// code point of the same number, so any byte string survives a decode and an
// encode unchanged. A character the page lacks encodes as "?".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtfreport {

class TCodePage {
 public:
  // A Windows single-byte page: 874 or 1250 to 1258. Anything else raises
  // Exception "Unsupported code page: N".
  explicit TCodePage(int32_t Number = 1252);

  // The number as RTF's \ansicpg states it.
  int32_t Number() const { return FNumber; }

  char16_t ToUnicode(uint8_t Byte) const { return FToUnicode[Byte]; }
  // False when the page has no byte for `Ch` (any surrogate included).
  bool FromUnicode(char16_t Ch, uint8_t& Byte) const {
    const uint16_t v = FPages[FPageOf[Ch >> 8] * 256 + (Ch & 0xFF)];
    Byte = static_cast<uint8_t>(v);
    return v != kNone;
  }

  std::u16string Decode(std::string_view Bytes) const;
  std::string Encode(std::u16string_view Text) const;
  // Encode appending to `Out`; a surrogate pair is one character and gives
  // one "?".
  void EncodeAppend(std::u16string_view Text, std::string& Out) const;

  static bool IsSupported(int32_t Number);

  // The RTF font charset (\fcharsetN) whose text is written in this page:
  // 0 ANSI for 1252, 238 for 1250, 204 for 1251, and so on.
  uint8_t FontCharset() const;

 private:
  static constexpr uint16_t kNone = 0xFFFF;

  int32_t FNumber;
  std::array<char16_t, 256> FToUnicode{};
  // Two-level reverse table: the high byte of a code unit selects a page of
  // 256 entries (page 0 is all kNone), the low byte the entry in it.
  std::array<uint8_t, 256> FPageOf{};
  std::vector<uint16_t> FPages;
};

// The shared Western European page, 1252.
const TCodePage& CodePage1252();

}  // namespace rtfreport
