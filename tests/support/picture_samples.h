// Small pictures made by the tests themselves, with the same libraries the
// engine decodes with: a gradient of W x H pixels (red across, green down)
// in each format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rtfreport::test {

// 24-bit, bottom-up, uncompressed.
std::string MakeBmp(int32_t w, int32_t h);
// RGB, or RGBA with the left half fully transparent.
std::string MakePng(int32_t w, int32_t h, bool alpha = false);
// Baseline; with `jfif` false, without the JFIF marker (as cameras write).
std::string MakeJpeg(int32_t w, int32_t h, bool jfif = true);
// The JPEG of `Rgb`, w x h pixels of three bytes each, row by row from the
// top, at `Quality` (1 to 100).
std::string EncodeJpeg(const std::vector<uint8_t>& Rgb, int32_t w, int32_t h, int Quality,
                       bool jfif = true);
// A 4-colour palette picture.
std::string MakeGif(int32_t w, int32_t h);
// A one-image icon holding a 32-bit DIB.
std::string MakeIcon(int32_t side);

// The colour a decoded 24-bit DIB holds at (x, y) counted from the top, as
// 0xRRGGBB.
uint32_t DibPixel(const std::string& info, const std::string& bits, int32_t x, int32_t y);

}  // namespace rtfreport::test
