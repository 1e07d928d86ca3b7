// What the picture loader shares with its decoders (one file per format):
// little-endian readers over a byte span, the bitmap a decoder fills, and
// the decoders themselves. Internal to platform/picture*.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rtfreport/platform/picture.h>

namespace rtfreport::picture_detail {

inline uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t U32(std::string_view b, size_t at) {
  return uint32_t{U16(b, at)} | uint32_t{U16(b, at + 2)} << 16;
}
inline int32_t I32(std::string_view b, size_t at) {
  return static_cast<int32_t>(U32(b, at));
}
inline int16_t I16(std::string_view b, size_t at) {
  return static_cast<int16_t>(U16(b, at));
}
inline uint16_t U16BE(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) << 8 | static_cast<uint8_t>(b[at + 1]));
}
inline uint32_t U32BE(std::string_view b, size_t at) {
  return uint32_t{U16BE(b, at)} << 16 | U16BE(b, at + 2);
}

inline void PutU16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}
inline void PutU32(std::string& b, size_t at, uint32_t v) {
  PutU16(b, at, v);
  PutU16(b, at + 2, v >> 16);
}

// Bytes per row of a DIB of `Width` pixels at `BitCount` bits.
inline int64_t DibStride(int64_t Width, int32_t BitCount) {
  return (Width * BitCount + 31) / 32 * 4;
}

// EInvalidGraphic "Picture too large: W x H pixels" for a side beyond
// kMaxPictureSide, "Picture size is not valid: ..." for a negative one.
void CheckSides(int64_t Width, int64_t Height);
// A 24-bit DIB of that size, rows white; EInvalidGraphic when it would take
// more than kMaxDibBytes.
TDib NewDib24(int32_t Width, int32_t Height);

[[noreturn]] void Invalid(std::u16string Message);

TDib DecodeBmp(std::string_view Bytes);
TDib DecodeIcon(std::string_view Bytes);
TDib DecodeJpeg(std::string_view Bytes);
TDib DecodePng(std::string_view Bytes);
TDib DecodeGif(std::string_view Bytes);

// The image an icon is drawn from: the largest entry's bytes.
std::string_view IconEntry(std::string_view Bytes);

}  // namespace rtfreport::picture_detail
