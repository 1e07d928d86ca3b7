// GIF to DIB with giflib: the first frame on the logical screen, with the
// transparent colour and whatever the frame leaves uncovered white.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <rtfreport/platform/picture_decoders.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport::picture_detail {

namespace {

struct TGifInput {
  std::string_view bytes;
  size_t at = 0;
};

int ReadGif(GifFileType* gif, GifByteType* buffer, int count) {
  auto* in = static_cast<TGifInput*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), in->bytes.size() - in->at);
  std::memcpy(buffer, in->bytes.data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

struct TGifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

[[noreturn]] void GifInvalid(int error) {
  const char* text = GifErrorString(error);
  Invalid(u"GIF image is not valid: " + FromUtf8(text != nullptr ? text : "unknown error"));
}

// Reads up to the first frame's descriptor, keeping the transparent colour
// of a graphic control extension met on the way; false at the end of the
// file.
bool ReadToFirstFrame(GifFileType* gif, int& transparent) {
  GifRecordType type;
  do {
    if (DGifGetRecordType(gif, &type) != GIF_OK) GifInvalid(gif->Error);
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) GifInvalid(gif->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
          transparent = gcb.TransparentColor;
      }
      while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) GifInvalid(gif->Error);
    }
  } while (type != IMAGE_DESC_RECORD_TYPE && type != TERMINATE_RECORD_TYPE);
  if (type == TERMINATE_RECORD_TYPE) return false;
  if (DGifGetImageDesc(gif) != GIF_OK) GifInvalid(gif->Error);
  return true;
}

}  // namespace

// Only the first frame is read, line by line, so that a frame descriptor
// claiming more than the screen costs nothing.
TDib DecodeGif(std::string_view Bytes) {
  TGifInput input{Bytes};
  int error = 0;
  std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&input, ReadGif, &error));
  if (!gif) GifInvalid(error);
  TDib dib = NewDib24(gif->SWidth, gif->SHeight);
  int transparent = NO_TRANSPARENT_COLOR;
  if (!ReadToFirstFrame(gif.get(), transparent)) Invalid(u"GIF image is not valid: no image");
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
  if (map == nullptr) Invalid(u"GIF image is not valid: no colour map");
  if (d.Width < 1 || d.Height < 1 || d.Left + d.Width > dib.Width || d.Top + d.Height > dib.Height)
    Invalid(u"GIF image is not valid: frame outside the screen");
  const int64_t stride = DibStride(dib.Width, 24);
  std::string line(static_cast<size_t>(d.Width), '\0');
  // Interlaced frames store every 8th row from 0, every 8th from 4, every
  // 4th from 2, every 2nd from 1.
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int step = d.Interlace ? kStep[pass] : 1;
    for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height; y += step) {
      auto* pixels = reinterpret_cast<GifPixelType*>(line.data());
      if (DGifGetLine(gif.get(), pixels, d.Width) != GIF_OK) GifInvalid(gif->Error);
      auto* row =
          reinterpret_cast<uint8_t*>(dib.Bits.data() + (dib.Height - 1 - d.Top - y) * stride);
      for (int x = 0; x < d.Width; ++x) {
        const int index = pixels[x];
        if (index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        uint8_t* px = row + (d.Left + x) * 3;
        px[0] = c.Blue;
        px[1] = c.Green;
        px[2] = c.Red;
      }
    }
  }
  return dib;
}

}  // namespace rtfreport::picture_detail
