// JPEG to DIB with libjpeg-turbo. The library reports errors through
// longjmp: the decoding runs in a function that owns nothing with a
// destructor across the jump, and the message is turned into
// EInvalidGraphic after it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <rtfreport/platform/picture_decoders.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport::picture_detail {

namespace {

struct TJpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* err = reinterpret_cast<TJpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

// A truncated file is an error, not a picture with a grey bottom.
void OnJpegWarning(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) OnJpegError(info);
}

// Adobe writes CMYK inverted.
void CmykRowToBgr(const JSAMPLE* cmyk, uint8_t* bgr, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned k = cmyk[3];
    bgr[0] = static_cast<uint8_t>(cmyk[2] * k / 255);
    bgr[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
    bgr[2] = static_cast<uint8_t>(cmyk[0] * k / 255);
  }
}

// Decodes into `dib`, which the caller has sized from the header it read
// first (`probe`). Returns false with `err.message` set on failure.
bool Decode(jpeg_decompress_struct& cinfo, TJpegError& err, std::string_view bytes, TDib* dib,
            JSAMPLE* cmykRow) {
  if (setjmp(err.jump) != 0) return false;
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  if (dib == nullptr) return true;  // header only
  jpeg_start_decompress(&cinfo);
  const int64_t stride = DibStride(dib->Width, 24);
  while (cinfo.output_scanline < cinfo.output_height) {
    auto* row = reinterpret_cast<JSAMPLE*>(dib->Bits.data() +
                                           (dib->Height - 1 - cinfo.output_scanline) * stride);
    JSAMPROW target = cmyk ? cmykRow : row;
    jpeg_read_scanlines(&cinfo, &target, 1);
    if (cmyk) CmykRowToBgr(cmykRow, row, cinfo.output_width);
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

TDib DecodeJpeg(std::string_view Bytes) {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.emit_message = OnJpegWarning;
  err.message[0] = '\0';
  jpeg_create_decompress(&cinfo);
  TDib dib;
  std::string cmykRow;
  bool ok = Decode(cinfo, err, Bytes, nullptr, nullptr);
  if (ok) {
    try {
      dib = NewDib24(static_cast<int32_t>(cinfo.image_width),
                     static_cast<int32_t>(cinfo.image_height));
      cmykRow.assign(static_cast<size_t>(cinfo.image_width) * 4, '\0');
    } catch (...) {
      jpeg_destroy_decompress(&cinfo);
      throw;
    }
    jpeg_abort_decompress(&cinfo);
    ok = Decode(cinfo, err, Bytes, &dib, reinterpret_cast<JSAMPLE*>(cmykRow.data()));
  }
  jpeg_destroy_decompress(&cinfo);
  if (!ok) Invalid(u"JPEG image is not valid: " + FromUtf8(err.message));
  return dib;
}

}  // namespace rtfreport::picture_detail
