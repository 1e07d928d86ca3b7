// Windows bitmaps and icons to the DIB a metafile draws. A bitmap is passed
// on as it is stored (any depth, palette and run-length compression a
// StretchDIBits record takes), with its header reduced to the common
// 40-byte form and its rows turned bottom-up; what is checked is that
// every byte the header promises is there. An icon gives its largest image.
#include <algorithm>
#include <cstring>

#include <rtfreport/platform/picture_decoders.h>

namespace rtfreport::picture_detail {

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

// Turns `Height` rows of `Stride` bytes upside down, in place.
void FlipRows(std::string& Bits, int64_t Stride, int64_t Height) {
  std::string row(static_cast<size_t>(Stride), '\0');
  for (int64_t top = 0, bottom = Height - 1; top < bottom; ++top, --bottom) {
    char* a = Bits.data() + top * Stride;
    char* z = Bits.data() + bottom * Stride;
    std::memcpy(row.data(), a, row.size());
    std::memcpy(a, z, row.size());
    std::memcpy(z, row.data(), row.size());
  }
}

// The DIB of a BITMAPINFOHEADER at `dib` (colour table after it), whose rows
// start at `bits`. `heightDivisor` is 2 for an icon, whose header counts its
// mask rows too.
TDib ReadDib(std::string_view b, size_t dib, size_t bits, int32_t heightDivisor,
             const char16_t* invalid) {
  if (b.size() < dib + 40) Invalid(invalid);
  const uint32_t headerSize = U32(b, dib);
  const int32_t width = I32(b, dib + 4);
  const int32_t rawHeight = I32(b, dib + 8) / heightDivisor;
  const uint16_t bitCount = U16(b, dib + 14);
  const uint32_t compression = U32(b, dib + 16);
  const uint32_t colorsUsed = U32(b, dib + 32);
  CheckSides(width, std::abs(int64_t{rawHeight}));
  const bool depthOk = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                       bitCount == 24 || bitCount == 32;
  const bool rle = compression == kBiRle8 || compression == kBiRle4;
  if (headerSize < 40 || U16(b, dib + 12) != 1 || !depthOk || compression > kBiBitfields ||
      (compression == kBiRle8 && bitCount != 8) || (compression == kBiRle4 && bitCount != 4) ||
      (rle && rawHeight < 0) || colorsUsed > 256)
    Invalid(invalid);

  // Header, masks, colour table.
  const size_t masks = compression == kBiBitfields ? 12 : 0;
  const size_t colors =
      bitCount <= 8 ? (colorsUsed != 0 ? colorsUsed : 1u << bitCount) : colorsUsed;
  const size_t tableAt = dib + std::max<size_t>(headerSize, 40 + masks);
  if (b.size() < tableAt + colors * 4) Invalid(invalid);
  TDib out;
  out.Width = width;
  out.Height = std::abs(rawHeight);
  out.Info.assign(b.substr(dib, 40));
  out.Info.append(b.substr(dib + 40, masks));
  out.Info.append(b.substr(tableAt, colors * 4));
  PutU32(out.Info, 0, 40);
  PutU32(out.Info, 8, static_cast<uint32_t>(out.Height));
  PutU32(out.Info, 32, static_cast<uint32_t>(colors));
  if (bits == 0) bits = tableAt + colors * 4;
  if (bits > b.size()) Invalid(invalid);

  if (rle) {
    const size_t size = U32(b, dib + 20) != 0 ? U32(b, dib + 20) : b.size() - bits;
    if (size > b.size() - bits) Invalid(invalid);
    out.Bits.assign(b.substr(bits, size));
    return out;
  }
  const int64_t stride = DibStride(width, bitCount);
  const int64_t size = stride * out.Height;
  if (size > kMaxDibBytes || size > static_cast<int64_t>(b.size() - bits)) Invalid(invalid);
  PutU32(out.Info, 20, 0);
  out.Bits.assign(b.substr(bits, static_cast<size_t>(size)));
  if (rawHeight < 0) FlipRows(out.Bits, stride, out.Height);  // the common form is bottom-up
  return out;
}

// A 32-bit icon image keeps its transparency in its alpha channel, which a
// metafile does not draw: it is laid onto white here.
TDib FlattenAlpha(const TDib& dib) {
  TDib out = NewDib24(dib.Width, dib.Height);
  const int64_t from = DibStride(dib.Width, 32), to = DibStride(dib.Width, 24);
  for (int32_t y = 0; y < dib.Height; ++y) {
    const auto* s = reinterpret_cast<const uint8_t*>(dib.Bits.data() + y * from);
    auto* d = reinterpret_cast<uint8_t*>(out.Bits.data() + y * to);
    for (int32_t x = 0; x < dib.Width; ++x, s += 4, d += 3) {
      const unsigned a = s[3];
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + 255 * (255 - a)) / 255);
    }
  }
  return out;
}

}  // namespace

TDib DecodeBmp(std::string_view Bytes) {
  if (Bytes.size() < 14) Invalid(u"Bitmap image is not valid");
  return ReadDib(Bytes, 14, U32(Bytes, 10), 1, u"Bitmap image is not valid");
}

std::string_view IconEntry(std::string_view b) {
  if (b.size() < 6) Invalid(u"Icon image is not valid");
  const size_t count = U16(b, 4);
  if (count == 0 || b.size() < 6 + 16 * count) Invalid(u"Icon image is not valid");
  size_t best = 0;
  int64_t bestArea = -1;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = 6 + 16 * i;
    const int64_t w = static_cast<uint8_t>(b[e]) == 0 ? 256 : static_cast<uint8_t>(b[e]);
    const int64_t h = static_cast<uint8_t>(b[e + 1]) == 0 ? 256 : static_cast<uint8_t>(b[e + 1]);
    const int64_t area = w * h * 64 + U16(b, e + 6);  // the deeper of equal sizes
    if (area > bestArea) bestArea = area, best = e;
  }
  const size_t size = U32(b, best + 8), offset = U32(b, best + 12);
  if (offset > b.size() || size > b.size() - offset) Invalid(u"Icon image is not valid");
  return b.substr(offset, size);
}

TDib DecodeIcon(std::string_view Bytes) {
  const std::string_view entry = IconEntry(Bytes);
  if (entry.substr(0, 4) == "\x89PNG") return DecodePng(entry);
  TDib dib = ReadDib(entry, 0, 0, 2, u"Icon image is not valid");
  return U16(dib.Info, 14) == 32 && U32(dib.Info, 16) == kBiRgb ? FlattenAlpha(dib) : dib;
}

}  // namespace rtfreport::picture_detail
