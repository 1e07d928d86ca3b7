/*
 * Builds BMP, PNG, JPEG, GIF and icon files in memory and returns each as a byte string. BMP, PNG
 * and JPEG share one RGB gradient laid out from the top row down; the icon computes the same
 * colours pixel by pixel, and the GIF holds flat quadrants instead. BMP and icon bytes are put
 * together by hand, low byte first, while libpng, libjpeg and giflib write the rest. DibPixel goes
 * the other way and reads one pixel out of a 24-bit DIB.
 */
#include "support/picture_samples.h"

#include <gif_lib.h>
#include <png.h>

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace rtfreport::test {

namespace {

// The casts keep the low 8 bits, so anything above 16 bits is dropped: 0x1234 is stored as 34 12.
// Put32 relies on this to pass its whole value for the low half.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v);
  Put16(s, v >> 16);
}

// Spreads the columns over 0 to 255, rounding down: w = 4 gives 0, 85, 170, 255. The divisor 1
// keeps a one-pixel width from dividing by zero.
uint8_t Red(int32_t x, int32_t w) {
  return static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
}
uint8_t Green(int32_t y, int32_t h) {
  return static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
}

std::vector<uint8_t> Rgb(int32_t w, int32_t h) {
  std::vector<uint8_t> px;
  px.reserve(static_cast<size_t>(w) * h * 3);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      px.push_back(Red(x, w));
      px.push_back(Green(y, h));
      px.push_back(128);
    }
  return px;
}

// A 40-byte BITMAPINFOHEADER that starts with its own size; the 1 is the plane count. The six
// zeros include the compression field, where 0 means uncompressed.
void InfoHeader(std::string& s, int32_t w, int32_t h, uint16_t bits) {
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(w));
  Put32(s, static_cast<uint32_t>(h));
  Put16(s, 1);
  Put16(s, bits);
  for (int i = 0; i < 6; ++i) Put32(s, 0);
}

}  // namespace

std::string MakeBmp(int32_t w, int32_t h) {
  // BMP rows are padded to a multiple of four bytes: w = 3 needs 9 bytes and takes 12.
  const int32_t stride = (w * 3 + 3) / 4 * 4;
  std::string s = "BM";
  Put32(s, static_cast<uint32_t>(54 + stride * h));
  Put32(s, 0);
  // The pixels start right after the 14-byte file header and the 40-byte info header, as 24-bit
  // colour has no palette.
  Put32(s, 54);
  InfoHeader(s, w, h, 24);
  const std::vector<uint8_t> px = Rgb(w, h);
  // A positive height in the header means the bottom row is stored first.
  for (int32_t y = h - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(stride), '\0');
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      // BMP wants blue, green, red, the reverse of the order in px.
      row[x * 3] = static_cast<char>(p[2]);
      row[x * 3 + 1] = static_cast<char>(p[1]);
      row[x * 3 + 2] = static_cast<char>(p[0]);
    }
    s += row;
  }
  return s;
}

std::string MakePng(int32_t w, int32_t h, bool alpha) {
  std::vector<uint8_t> px = Rgb(w, h);
  if (alpha) {
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < px.size(); i += 3) {
      // i / 3 is the pixel's number and the remainder its column; with w = 5, columns 0 and 1
      // become transparent.
      const bool left = static_cast<int32_t>((i / 3) % w) < w / 2;
      rgba.insert(rgba.end(), {px[i], px[i + 1], px[i + 2], static_cast<uint8_t>(left ? 0 : 255)});
    }
    px = rgba;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only works out the size needed. The second call writes the picture and
  // sets size to the bytes used, to which the string is then cut.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  out.resize(size);
  return out;
}

std::string EncodeJpeg(const std::vector<uint8_t>& Rgb, int32_t w, int32_t h, int Quality,
                       bool jfif) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error handler must be in place before jpeg_create_compress, which may already report
  // through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. They also reset the
  // quality and the JFIF flag, so both are set afterwards.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, Quality, TRUE);
  c.write_JFIF_header = jfif ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // libjpeg takes rows as non-const but only reads them here; each call to jpeg_write_scanlines
    // moves next_scanline on.
    JSAMPROW row = const_cast<JSAMPROW>(&Rgb[static_cast<size_t>(c.next_scanline) * w * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<char*>(buffer), size);
  // jpeg_mem_dest allocated this buffer, and destroying the compressor does not release it.
  free(buffer);
  return out;
}

std::string MakeJpeg(int32_t w, int32_t h, bool jfif) {
  return EncodeJpeg(Rgb(w, h), w, h, 90, jfif);
}

namespace {
// giflib's output callback: UserData is the string handed to EGifOpen, and returning count reports
// that everything was written.
int WriteGif(GifFileType* gif, const GifByteType* bytes, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
  return count;
}
}  // namespace

std::string MakeGif(int32_t w, int32_t h) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteGif, &error);
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // The number of colours must be a power of two, or giflib makes no map.
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifPutScreenDesc(gif, w, h, 2, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    // Quadrants: red, green above; blue, white below.
    for (int32_t x = 0; x < w; ++x)
      line[x] = static_cast<GifPixelType>((y >= h / 2) * 2 + (x >= w / 2));
    EGifPutLine(gif, line.data(), w);
  }
  // Closing writes the GIF's end marker, so the string is complete only after this. giflib keeps
  // its own copy of the colour map, hence the separate release of ours.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

std::string MakeIcon(int32_t side) {
  std::string dib;
  // An icon's header gives twice the height, counting the colour rows and the AND mask together.
  InfoHeader(dib, side, side * 2, 32);
  for (int32_t y = side - 1; y >= 0; --y)
    for (int32_t x = 0; x < side; ++x) {
      dib += static_cast<char>(128);
      dib += static_cast<char>(Green(y, side));
      dib += static_cast<char>(Red(x, side));
      dib += static_cast<char>(x < side / 2 ? 0 : 255);  // left half transparent
    }
  // One bit per pixel, each row padded to 32 bits: side = 16 takes 4 bytes a row, 64 in all.
  dib.append(static_cast<size_t>((side + 31) / 32 * 4 * side), '\0');  // AND mask
  std::string s;
  Put16(s, 0);
  Put16(s, 1);
  Put16(s, 1);
  // Width and height have one byte each; a side of 256 becomes 0, which is how the format writes
  // 256.
  s += static_cast<char>(side);
  s += static_cast<char>(side);
  s += '\0';
  s += '\0';
  Put16(s, 1);
  Put16(s, 32);
  Put32(s, static_cast<uint32_t>(dib.size()));
  // The DIB follows the 6-byte directory and its single 16-byte entry.
  Put32(s, 22);
  return s + dib;
}

// `info` starts at the info header, without a file header. The height must be positive and (x, y)
// inside the picture, as nothing here checks them.
uint32_t DibPixel(const std::string& info, const std::string& bits, int32_t x, int32_t y) {
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(
        static_cast<uint8_t>(info[at]) | static_cast<uint8_t>(info[at + 1]) << 8 |
        static_cast<uint8_t>(info[at + 2]) << 16 | static_cast<uint8_t>(info[at + 3]) << 24);
  };
  const int32_t w = static_cast<int32_t>(u32(4)), h = static_cast<int32_t>(u32(8));
  const int32_t stride = (w * 3 + 3) / 4 * 4;
  // Rows are stored from the bottom up: with h = 4, y = 0 is stored row 3.
  const auto* p = reinterpret_cast<const uint8_t*>(bits.data()) +
                  static_cast<size_t>(h - 1 - y) * stride + x * 3;
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

}  // namespace rtfreport::test
