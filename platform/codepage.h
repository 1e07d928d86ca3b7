// The Windows (ANSI) code page in which template bytes are read and the
// report is written. One object per page holds both directions as tables,
// built once from ICU's converter so that no mapping is typed by hand.
//
// In a single-byte page, bytes the page leaves undefined (0x81 in 1252, for
// instance) decode to the code point of the same number.
//
// In a double-byte page a lead byte and the trail byte after it are one
// character when the page defines the pair. The same-number rule would not
// be safe there (U+00E9 is a two-byte character of 936), so a lead byte
// without a trail the page pairs it with, and a byte the page leaves
// undefined, decode instead to the private-use stand-in kStandIn + byte,
// which encodes back to that byte.
//
// So any byte string survives a decode and an encode unchanged, bar one kind
// of pair: one the page reads as a character for which Windows writes other
// bytes (the NEC and IBM duplicates of 932, a few box-drawing signs and two
// ideographs of 950). It decodes to its character, as Windows reads it, and
// that encodes to the bytes Windows writes. A character the page lacks
// encodes as "?".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtfreport {

class TCodePage {
 public:
  // What a byte that is no character of its own decodes to in a double-byte
  // page: kStandIn + byte, from U+F850 for 0x80 to U+F8CF for 0xFF (ASCII
  // bytes are all characters). None of the four pages maps a character
  // there; 950 maps its user-defined area up to U+F848.
  static constexpr char16_t kStandIn = u'\uF7D0';

  // A Windows single-byte page, 874 or 1250 to 1258, a double-byte one,
  // 932, 936, 949 or 950, or one of the pages IsDocumentCharsetPage names.
  // Anything else raises Exception "Unsupported code page: N".
  explicit TCodePage(int32_t Number = 1252);

  // The number as RTF's \ansicpg states it.
  int32_t Number() const { return FNumber; }

  bool IsDoubleByte() const { return FDoubleByte; }
  // Whether `Byte` may start a two-byte character: the byte after it (even
  // a "\", "{" or "}") belongs to it unless ToUnicode(Byte, Trail) is the
  // stand-in ToUnicode(Byte). False for every byte of a single-byte page.
  bool IsLeadByte(uint8_t Byte) const { return FRowOf[Byte] != 0; }

  // The byte's character; for a lead byte its stand-in.
  char16_t ToUnicode(uint8_t Byte) const { return FToUnicode[Byte]; }
  // The character of a lead byte followed by a trail byte. When the page
  // does not define the pair (or `Lead` is no lead byte), ToUnicode(Lead):
  // the trail is then no part of the character and must be read as a byte
  // of its own.
  char16_t ToUnicode(uint8_t Lead, uint8_t Trail) const {
    const uint8_t row = FRowOf[Lead];
    if (row == 0) return FToUnicode[Lead];
    const char16_t ch = FPairs[(row - 1) * 256 + Trail];
    return ch == kNoPair ? FToUnicode[Lead] : ch;
  }

  // False when the page has no single byte for `Ch` (any surrogate included,
  // and a character that takes two bytes).
  bool FromUnicode(char16_t Ch, uint8_t& Byte) const {
    const uint16_t v = Lookup(Ch);
    Byte = static_cast<uint8_t>(v);
    return v <= 0xFF;
  }
  // The page's bytes for `Ch` in `Bytes`, and how many there are: 1 or 2, or
  // 0 when the page lacks `Ch`. A single byte is the one FromUnicode gives.
  int32_t EncodeChar(char16_t Ch, char (&Bytes)[2]) const {
    const uint16_t v = Lookup(Ch);
    if (v <= 0xFF) {
      Bytes[0] = static_cast<char>(v);
      return 1;
    }
    if (v == kNone) return 0;
    Bytes[0] = static_cast<char>(v >> 8);
    Bytes[1] = static_cast<char>(v & 0xFF);
    return 2;
  }

  std::u16string Decode(std::string_view Bytes) const;
  std::string Encode(std::u16string_view Text) const;
  // Encode appending to `Out`; a surrogate pair is one character and gives
  // one "?".
  void EncodeAppend(std::u16string_view Text, std::string& Out) const;

  // The pages a report and its template may be written in (the Windows
  // pages above).
  static bool IsSupported(int32_t Number);
  // The pages of the character sets an RTF document declares in place of
  // \ansi: 10000 (Mac Roman) for \mac, 437 for \pc and 850 for \pca. Only
  // read, as the text of a merged fragment; no report is written in them.
  static bool IsDocumentCharsetPage(int32_t Number);

  // The RTF font charset (\fcharsetN) whose text is written in this page:
  // 0 ANSI for 1252, 238 for 1250, 204 for 1251, 128 Shift-JIS for 932, and
  // so on.
  uint8_t FontCharset() const { return FontCharsetOf(FNumber); }
  // The same for the page numbered `Number`, supported or not: 0 when no
  // charset is known for it.
  static uint8_t FontCharsetOf(int32_t Number);
  // The page in which a font of the charset is written, the other way round
  // from FontCharset; 0 for a charset no supported page writes (2 symbol,
  // 77 Mac, 1 default, 255 OEM, ...).
  static int32_t FromFontCharset(uint8_t Charset);

 private:
  static constexpr uint16_t kNone = 0xFFFF;
  // A noncharacter, so never the character of a pair.
  static constexpr char16_t kNoPair = u'\uFFFF';

  // What the page writes for `Ch`: a byte (0 to 0xFF), a lead byte and a
  // trail byte (lead * 256 + trail; leads are 0x81 and up) or kNone.
  uint16_t Lookup(char16_t Ch) const { return FPages[FPageOf[Ch >> 8] * 256 + (Ch & 0xFF)]; }

  int32_t FNumber;
  bool FDoubleByte = false;
  std::array<char16_t, 256> FToUnicode{};
  // The row of FPairs that a lead byte's trails index, counted from 1; 0
  // for a byte that leads nothing.
  std::array<uint8_t, 256> FRowOf{};
  std::vector<char16_t> FPairs;
  // Two-level reverse table: the high byte of a code unit selects a page of
  // 256 entries (page 0 is all kNone), the low byte the entry in it.
  std::array<uint8_t, 256> FPageOf{};
  std::vector<uint16_t> FPages;
};

// The shared Western European page, 1252.
const TCodePage& CodePage1252();

}  // namespace rtfreport
