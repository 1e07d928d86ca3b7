// Loading a picture: its kind from the file extension or the first bytes,
// its size from its header. Nothing is decoded here; a header that is cut
// or claims the impossible raises EInvalidGraphic.
#include <cmath>

#include <rtfreport/platform/picture.h>
#include <rtfreport/platform/picture_decoders.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/platform/whole_file.h>

namespace rtfreport {

using namespace picture_detail;

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"

// Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundToInt(double v) {
  return static_cast<int32_t>(std::nearbyint(v));
}

// substr clamps to the data's length, so input shorter than the prefix compares unequal and needs
// no size check.
bool StartsWith(std::string_view b, std::string_view prefix) {
  return b.substr(0, prefix.size()) == prefix;
}

// Tests for the 18-byte header at offset `at`: type 1 (memory) or 2 (disk), a header length of 9
// words and one of two versions. The size test comes first because the reads below rely on it.
bool IsWmfHeader(std::string_view b, size_t at) {
  if (b.size() < at + 18) return false;
  const uint16_t type = U16(b, at);
  return (type == 1 || type == 2) && U16(b, at + 2) == 9 &&
         (U16(b, at + 4) == 0x0300 || U16(b, at + 4) == 0x0100);
}

// --- Sizes from the headers -------------------------------------------------

void BitmapSize(std::string_view b, int32_t& w, int32_t& h) {
  // 14 bytes of file header plus the first 16 of the info header cover both sides. An info header
  // under 40 bytes is refused, as the old 12-byte form keeps its sides in 16 bits at other
  // offsets.
  if (b.size() < 14 + 16 || U32(b, 14) < 40) Invalid(u"Bitmap image is not valid");
  const int64_t width = I32(b, 18);
  // A negative height marks rows stored top-down. Taking the absolute value in 64 bits keeps even
  // the lowest 32-bit value representable.
  const int64_t height = std::llabs(I32(b, 22));
  CheckSides(width, height);
  w = static_cast<int32_t>(width);
  h = static_cast<int32_t>(height);
}

void IconSize(std::string_view b, int32_t& w, int32_t& h) {
  const std::string_view entry = IconEntry(b);
  if (StartsWith(entry, "\x89PNG")) {
    if (entry.size() < 24) Invalid(u"Icon image is not valid");
    // A side of 2^31 or more turns negative in this cast, and CheckSides below then refuses it.
    w = static_cast<int32_t>(U32BE(entry, 16));
    h = static_cast<int32_t>(U32BE(entry, 20));
  } else {
    if (entry.size() < 16 || U32(entry, 0) < 40) Invalid(u"Icon image is not valid");
    w = I32(entry, 4);
    // An icon's bitmap header counts the colour rows and the mask rows together, so a 32 x 32 icon
    // stores a height of 64.
    h = I32(entry, 8) / 2;
  }
  CheckSides(w, h);
}

// Walks the segments from just after the two-byte start marker to the first frame header. Leaving
// the loop by any other way, through cut data or a byte that is no marker, ends in the exception
// at the bottom.
void JpegSize(std::string_view b, int32_t& w, int32_t& h) {
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<uint8_t>(b[at]) != 0xFF) break;
    const uint8_t marker = static_cast<uint8_t>(b[at + 1]);
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    // These markers stand alone without a length field, so reading one here would take the
    // following bytes for a size.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    // C4, C8 and CC lie within the range of frame markers but hold Huffman tables, a reserved
    // extension and arithmetic coding conditions.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > b.size()) break;
      h = U16BE(b, at + 5);
      w = U16BE(b, at + 7);
      CheckSides(w, h);
      return;
    }
    // The length counts its own two bytes but not the marker: a length of 16 moves on by 18. Even
    // a length of 0 advances by 2, so the loop ends.
    at += 2 + U16BE(b, at + 2);
  }
  Invalid(u"JPEG image is not valid: no frame header");
}

void PngSize(std::string_view b, int32_t& w, int32_t& h) {
  // After the 8-byte signature and a 4-byte chunk length, the first chunk's type stands at 12 and
  // its sides at 16 and 20.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") Invalid(u"PNG image is not valid: no header");
  const int64_t width = U32BE(b, 16), height = U32BE(b, 20);
  CheckSides(width, height);
  w = static_cast<int32_t>(width);
  h = static_cast<int32_t>(height);
}

void GifSize(std::string_view b, int32_t& w, int32_t& h) {
  if (b.size() < 13) Invalid(u"GIF image is not valid: no screen descriptor");
  w = U16(b, 6);
  h = U16(b, 8);
  CheckSides(w, h);
}

// An enhanced metafile's frame, in 0.01 mm, gives its physical size.
void EmfSize(std::string_view b, int32_t& mmw, int32_t& mmh) {
  if (b.size() < 88 || U32(b, 0) != 1 || U32(b, 40) != kEmfSignature)
    Invalid(u"Metafile is not valid");
  // The frame is stored as left, top, right, bottom from offset 24. Equal edges give a size of 0,
  // which is accepted; reversed ones are refused below.
  mmw = I32(b, 32) - I32(b, 24);
  mmh = I32(b, 36) - I32(b, 28);
  if (mmw < 0 || mmh < 0) Invalid(u"Metafile is not valid");
}

// An old-style metafile's size: the placeable header's box, else the window
// extent its records set, taken as pixels at 96 per inch.
void WmfSize(std::string_view b, size_t records, int32_t& mmw, int32_t& mmh) {
  // The offset of the records also tells which case applies: it is 22 only when ReadHeader found a
  // placeable header.
  if (records == kPlaceableSize) {
    const int32_t inch = U16(b, 14);
    if (inch == 0) Invalid(u"Metafile is not valid");
    // The box is in units of which `inch` make one inch: 1440 units at 1440 per inch give 2540, or
    // 25.4 mm.
    mmw = RoundToInt((I16(b, 10) - I16(b, 6)) * 2540.0 / inch);
    mmh = RoundToInt((I16(b, 12) - I16(b, 8)) * 2540.0 / inch);
    if (mmw < 0 || mmh < 0) Invalid(u"Metafile is not valid");
    return;
  }
  // The header states its own length in 16-bit words; IsWmfHeader has already required 9, so the
  // first record starts 18 bytes on.
  size_t at = records + 2 * size_t{U16(b, records + 2)};
  while (at + 6 <= b.size()) {
    const uint32_t words = U32(b, at);
    const uint16_t function = U16(b, at + 4);
    if (function == 0x020C && at + 10 <= b.size()) {  // META_SETWINDOWEXT: y, x
      // An extent may be negative to flip an axis, hence the absolute value. An extent of 96 gives
      // 2540.
      mmw = RoundToInt(std::abs(I16(b, at + 8)) * 2540.0 / 96);
      mmh = RoundToInt(std::abs(I16(b, at + 6)) * 2540.0 / 96);
      return;
    }
    // Function 0 ends the records. Size and function alone take 3 words, so a smaller count is
    // malformed, and a count of 0 would keep the loop in place forever.
    if (function == 0 || words < 3) break;
    at += 2 * size_t{words};
  }
  Invalid(u"Metafile is not valid");
}

}  // namespace

namespace picture_detail {

[[noreturn]] void Invalid(std::u16string Message) {
  throw EInvalidGraphic(std::move(Message));
}

// Takes 64-bit sides so that callers can check unsigned header values before narrowing them. Zero
// passes: such a picture loads but reports Empty, and NewDib24 refuses it separately.
void CheckSides(int64_t Width, int64_t Height) {
  const std::u16string size = IntToStr(Width) + u" x " + IntToStr(Height) + u" pixels";
  if (Width < 0 || Height < 0) Invalid(u"Picture size is not valid: " + size);
  if (Width > kMaxPictureSide || Height > kMaxPictureSide) Invalid(u"Picture too large: " + size);
}

TDib NewDib24(int32_t Width, int32_t Height) {
  CheckSides(Width, Height);
  if (Width == 0 || Height == 0) Invalid(u"A picture without pixels cannot be drawn");
  const int64_t stride = DibStride(Width, 24);
  // Both sides can pass CheckSides and still be too much together: 65535 x 65535 at 24 bits needs
  // about 12.9 billion bytes. The product is formed in 64 bits, so it cannot wrap.
  if (stride * Height > kMaxDibBytes)
    Invalid(u"Picture too large: " + IntToStr(Width) + u" x " + IntToStr(Height) + u" pixels");
  TDib dib;
  dib.Width = Width;
  dib.Height = Height;
  // Fields left at zero mean no compression and no colour table; the positive height written below
  // declares the rows bottom-up.
  dib.Info.assign(40, '\0');
  PutU32(dib.Info, 0, 40);
  PutU32(dib.Info, 4, static_cast<uint32_t>(Width));
  PutU32(dib.Info, 8, static_cast<uint32_t>(Height));
  PutU16(dib.Info, 12, 1);
  PutU16(dib.Info, 14, 24);
  // Every byte at FF makes the bitmap white from the start.
  dib.Bits.assign(static_cast<size_t>(stride * Height), '\xFF');
  return dib;
}

}  // namespace picture_detail

TGraphicKind GraphicKindFromExtension(std::u16string_view Extension) {
  if (!Extension.empty() && Extension.front() == u'.') Extension.remove_prefix(1);
  struct Row {
    const char16_t* ext;
    TGraphicKind kind;
  };
  static constexpr Row kRows[] = {
      {u"bmp", TGraphicKind::gkBitmap},      {u"dib", TGraphicKind::gkBitmap},
      {u"ico", TGraphicKind::gkIcon},        {u"wmf", TGraphicKind::gkMetafile},
      {u"emf", TGraphicKind::gkEnhMetafile}, {u"jpg", TGraphicKind::gkJpeg},
      {u"jpeg", TGraphicKind::gkJpeg},       {u"jpe", TGraphicKind::gkJpeg},
      {u"jfif", TGraphicKind::gkJpeg},       {u"png", TGraphicKind::gkPng},
      {u"gif", TGraphicKind::gkGif},
  };
  for (const Row& row : kRows)
    if (SameText(Extension, row.ext)) return row.kind;
  return TGraphicKind::gkNone;
}

// Each test checks the length before reading at an offset, so data of any size, even empty, can be
// passed in.
TGraphicKind GraphicKindFromSignature(std::string_view b) {
  if (StartsWith(b, "BM") && b.size() >= 18) return TGraphicKind::gkBitmap;
  if (StartsWith(b, "\xFF\xD8\xFF")) return TGraphicKind::gkJpeg;
  if (StartsWith(b, "\x89PNG\r\n\x1A\n")) return TGraphicKind::gkPng;
  if (StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a")) return TGraphicKind::gkGif;
  // Icons have no magic text: a reserved zero, type 1 and a count of at least one image must do.
  // Cursors carry type 2 and do not match.
  if (b.size() >= 6 && U16(b, 0) == 0 && U16(b, 2) == 1 && U16(b, 4) > 0)
    return TGraphicKind::gkIcon;
  if (b.size() >= 44 && U32(b, 0) == 1 && U32(b, 40) == kEmfSignature)
    return TGraphicKind::gkEnhMetafile;
  if ((b.size() >= 4 && U32(b, 0) == kPlaceableKey) || IsWmfHeader(b, 0))
    return TGraphicKind::gkMetafile;
  return TGraphicKind::gkNone;
}

void TPicture::Clear() {
  FKind = TGraphicKind::gkNone;
  FData.clear();
  FWidth = FHeight = FMMWidth = FMMHeight = 0;
  FMetafileOffset = 0;
}

void TPicture::LoadFromFile(const std::u16string& FileName) {
  // Clearing before the read means that a file that cannot be opened also leaves the picture
  // empty.
  Clear();
  const std::string bytes = ReadWholeFile(ToUtf8(FileName));
  // Looking for the slash as well keeps a dot in a folder name from counting: "a.b/logo" has no
  // extension.
  const size_t dot = FileName.find_last_of(u"./");
  const std::u16string_view ext = dot != std::u16string::npos && FileName[dot] == u'.'
                                      ? std::u16string_view(FileName).substr(dot)
                                      : std::u16string_view();
  TGraphicKind kind = GraphicKindFromExtension(ext);
  // A file named for one kind and holding another (a PNG saved as .jpg) is
  // read as what it holds.
  const TGraphicKind held = GraphicKindFromSignature(bytes);
  // Recognised content wins over the extension. When the content is not recognised, the
  // extension's kind stands and ReadHeader decides whether the bytes fit it.
  if (kind == TGraphicKind::gkNone || (held != TGraphicKind::gkNone && held != kind)) kind = held;
  if (kind == TGraphicKind::gkNone)
    Invalid(u"Unknown picture file extension (" + std::u16string(ext) + u")");
  LoadFromBytes(std::move(bytes), kind);
}

void TPicture::LoadFromStoredGraphic(std::string Bytes) {
  Clear();
  const TGraphicKind kind = GraphicKindFromSignature(Bytes);
  if (kind == TGraphicKind::gkNone) Invalid(u"Unknown picture format");
  LoadFromBytes(std::move(Bytes), kind);
}

void TPicture::LoadFromBytes(std::string Bytes, TGraphicKind Kind) {
  Clear();
  FData = std::move(Bytes);
  FKind = Kind;
  try {
    // ReadHeader works on FData and FKind, so both are set first; the handler wipes them and any
    // size already written before passing the exception on.
    ReadHeader();
  } catch (...) {
    Clear();
    throw;
  }
}

// Pixel formats return from inside the switch with their size set. Both metafile kinds break out
// instead, with only the physical size known, and get their pixels from it at the end.
void TPicture::ReadHeader() {
  const std::string_view b = FData;
  switch (FKind) {
    case TGraphicKind::gkNone:
      return;
    case TGraphicKind::gkBitmap:
      if (!StartsWith(b, "BM")) Invalid(u"Bitmap image is not valid");
      return BitmapSize(b, FWidth, FHeight);
    case TGraphicKind::gkIcon:
      return IconSize(b, FWidth, FHeight);
    case TGraphicKind::gkJpeg:
      if (!StartsWith(b, "\xFF\xD8")) Invalid(u"JPEG image is not valid: no start of image");
      return JpegSize(b, FWidth, FHeight);
    case TGraphicKind::gkPng:
      return PngSize(b, FWidth, FHeight);
    case TGraphicKind::gkGif:
      if (!StartsWith(b, "GIF8")) Invalid(u"GIF image is not valid: no signature");
      return GifSize(b, FWidth, FHeight);
    case TGraphicKind::gkEnhMetafile:
      EmfSize(b, FMMWidth, FMMHeight);
      break;
    case TGraphicKind::gkMetafile:
      // Set before the calls below, which read from this offset, as MetafileBytes does later.
      FMetafileOffset = b.size() >= 4 && U32(b, 0) == kPlaceableKey ? kPlaceableSize : 0;
      if (!IsWmfHeader(b, FMetafileOffset)) Invalid(u"Metafile is not valid");
      WmfSize(b, FMetafileOffset, FMMWidth, FMMHeight);
      break;
  }
  // 2540 hundredths of a millimetre are one inch, so a width of 2540 becomes 96 pixels.
  FWidth = RoundToInt(FMMWidth * 96.0 / 2540);
  FHeight = RoundToInt(FMMHeight * 96.0 / 2540);
  if (FWidth > kMaxPictureSide || FHeight > kMaxPictureSide) CheckSides(FWidth, FHeight);
}

// The view points into FData, so it is valid only until the picture is cleared, reloaded or
// destroyed.
std::string_view TPicture::MetafileBytes() const {
  return std::string_view(FData).substr(FMetafileOffset);
}

TDib TPicture::DecodeDib() const {
  switch (FKind) {
    case TGraphicKind::gkBitmap:
      return DecodeBmp(FData);
    case TGraphicKind::gkIcon:
      return DecodeIcon(FData);
    case TGraphicKind::gkJpeg:
      return DecodeJpeg(FData);
    case TGraphicKind::gkPng:
      return DecodePng(FData);
    case TGraphicKind::gkGif:
      return DecodeGif(FData);
    // An empty picture, of kind gkNone, ends here too. Invalid does not return, so no value is
    // needed after the switch.
    default:
      Invalid(u"A metafile has no bitmap to decode");
  }
}

}  // namespace rtfreport
