// Pictures as the report reads them: a file or a stored graphic is taken
// whole and its kind and size are read from its header; pixels are decoded
// only when a bitmap has to be drawn into a metafile (DecodeDib).
//
// Kinds: Windows bitmaps and icons, Windows metafiles (with or without the
// placeable header) and enhanced metafiles, JPEG, PNG and GIF. A header
// that does not read, a size beyond 65535 pixels and a bitmap that would
// not fit the memory limit raise EInvalidGraphic; nothing here crashes on
// cut or forged input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rtfreport/platform/exception.h>

namespace rtfreport {

// A picture that cannot be read or drawn.
RTFREPORT_EXCEPTION_CLASS(EInvalidGraphic, Exception);

enum class TGraphicKind : uint8_t {
  gkNone,
  gkBitmap,
  gkIcon,
  gkMetafile,     // Windows metafile, old style
  gkEnhMetafile,  // enhanced metafile
  gkJpeg,
  gkPng,
  gkGif,
};

// A device-independent bitmap as a metafile's StretchDIBits record holds it:
// the BITMAPINFO (header, masks, colour table) and the rows, bottom-up, each
// padded to four bytes.
struct TDib {
  std::string Info;
  std::string Bits;
  int32_t Width = 0;
  int32_t Height = 0;
};

// The largest side a picture may have: the report keeps sizes in 16 bits.
inline constexpr int32_t kMaxPictureSide = 65535;
// The most bytes a decoded bitmap may take.
inline constexpr int64_t kMaxDibBytes = int64_t{512} << 20;

class TPicture {
 public:
  // By the file's extension; a file whose extension names no picture kind,
  // or whose content is not of that kind, by its content. EFOpenError when
  // the file cannot be read, EInvalidGraphic when it is no picture.
  void LoadFromFile(const std::u16string& FileName);
  // A stored graphic (a picture field's bytes): by its content.
  void LoadFromStoredGraphic(std::string Bytes);
  // Bytes of a known kind. A load that fails leaves the picture empty.
  void LoadFromBytes(std::string Bytes, TGraphicKind Kind);
  void Clear();

  // No picture, or one without pixels.
  bool Empty() const { return FKind == TGraphicKind::gkNone || FWidth == 0 || FHeight == 0; }
  TGraphicKind Kind() const { return FKind; }
  bool IsMetafile() const {
    return FKind == TGraphicKind::gkMetafile || FKind == TGraphicKind::gkEnhMetafile;
  }
  // Pixels; for a metafile, its physical size at 96 pixels per inch.
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // A metafile's physical size in 0.01 mm.
  int32_t MMWidth() const { return FMMWidth; }
  int32_t MMHeight() const { return FMMHeight; }
  // The bytes as loaded.
  const std::string& Data() const { return FData; }
  // A metafile's records without a placeable header (old style) or whole
  // (enhanced).
  std::string_view MetafileBytes() const;

  // The pixels of a picture that is not a metafile, composited onto white
  // where they are transparent. EInvalidGraphic when they do not decode.
  TDib DecodeDib() const;

 private:
  void ReadHeader();

  TGraphicKind FKind = TGraphicKind::gkNone;
  std::string FData;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FMMWidth = 0;
  int32_t FMMHeight = 0;
  size_t FMetafileOffset = 0;  // after a placeable header
};

// The kind a file extension (".jpg", with or without the dot, any case)
// names; gkNone for others.
TGraphicKind GraphicKindFromExtension(std::u16string_view Extension);
// The kind the first bytes announce; gkNone when none does.
TGraphicKind GraphicKindFromSignature(std::string_view Bytes);

}  // namespace rtfreport
