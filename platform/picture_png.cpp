// PNG to DIB with libpng's simplified interface, which reports errors by
// its return value and composites transparency onto the background given.
#include <png.h>

#include <rtfreport/platform/picture_decoders.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport::picture_detail {

TDib DecodePng(std::string_view Bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, Bytes.data(), Bytes.size()))
    Invalid(u"PNG image is not valid: " + FromUtf8(image.message));
  TDib dib;
  try {
    dib = NewDib24(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height));
  } catch (...) {
    png_image_free(&image);
    throw;
  }
  image.format = PNG_FORMAT_BGR;
  const png_color white{255, 255, 255};
  // A negative stride fills the rows from the last one up: the DIB's order.
  const auto stride = static_cast<png_int_32>(DibStride(dib.Width, 24));
  if (!png_image_finish_read(&image, &white, dib.Bits.data(), -stride, nullptr))
    Invalid(u"PNG image is not valid: " + FromUtf8(image.message));
  return dib;
}

}  // namespace rtfreport::picture_detail
