// Record layouts follow the published metafile formats: an EMF is its
// header record, EMR_STRETCHDIBITS and EMR_EOF; a WMF its 18-byte header,
// META_SETMAPMODE, META_SETWINDOWORG, META_SETWINDOWEXT, META_STRETCHDIB
// and META_EOF. Sizes are written as the records are laid out, so that the
// DIB's bytes are copied once.
#include <initializer_list>

#include <rtfreport/platform/metafile_writer.h>
#include <rtfreport/platform/picture_decoders.h>

namespace rtfreport {

using namespace picture_detail;

namespace {

constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kDibRgbColors = 0;

class TRecordWriter {
 public:
  explicit TRecordWriter(std::string& out) : FOut(out) {}
  void U16(uint32_t v) {
    FOut += static_cast<char>(v);
    FOut += static_cast<char>(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Bytes(std::string_view b) { FOut.append(b); }

 private:
  std::string& FOut;
};

// --- Enhanced metafile ------------------------------------------------------------

constexpr uint32_t kEmrHeader = 1, kEmrEof = 14, kEmrStretchDIBits = 81;
constexpr uint32_t kEmfHeaderSize = 108, kStretchFixedSize = 80, kEofSize = 20;

void EmfHeader(TRecordWriter& w, int32_t width, int32_t height, int32_t mmw, int32_t mmh,
               int32_t ppi, uint32_t totalBytes) {
  w.U32(kEmrHeader);
  w.U32(kEmfHeaderSize);
  for (int32_t v : {0, 0, width - 1, height - 1}) w.I32(v);  // bounds, inclusive pixels
  for (int32_t v : {0, 0, mmw, mmh}) w.I32(v);               // frame, 0.01 mm
  w.U32(0x464D4520);                                         // " EMF"
  w.U32(0x10000);
  w.U32(totalBytes);
  w.U32(3);  // records
  w.U16(1);  // handles: the reserved one
  w.U16(0);
  w.U32(0);  // description
  w.U32(0);
  w.U32(0);  // palette entries
  // The reference device: a tenth of a metre square at the resolution.
  w.I32(ppi * 10);
  w.I32(ppi * 10);
  w.I32(254);
  w.I32(254);
  w.U32(0);  // pixel format
  w.U32(0);
  w.U32(0);  // OpenGL
  w.U32(254000);
  w.U32(254000);
}

// --- Windows metafile ---------------------------------------------------------------

constexpr int32_t kMaxWmfCoordinate = 32767;
constexpr uint32_t kMetaSetMapMode = 0x0103, kMetaSetWindowOrg = 0x020B, kMetaSetWindowExt = 0x020C,
                   kMetaStretchDib = 0x0F43;
constexpr uint32_t kMmAnisotropic = 8;

void WmfRecord(TRecordWriter& w, uint32_t function, std::initializer_list<int32_t> params) {
  w.U32(static_cast<uint32_t>(3 + params.size()));
  w.U16(function);
  for (int32_t p : params) w.U16(static_cast<uint32_t>(p));
}

}  // namespace

std::string EnhMetafileFromDib(const TDib& Dib, int32_t Width, int32_t Height, int32_t MMWidth,
                               int32_t MMHeight, int32_t PixelsPerInch) {
  const auto info = static_cast<uint32_t>(Dib.Info.size());
  const auto bits = static_cast<uint32_t>(Dib.Bits.size());
  const uint32_t pad = (4 - bits % 4) % 4;  // records keep to four-byte units
  const uint32_t stretch = kStretchFixedSize + info + bits + pad;
  const uint32_t total = kEmfHeaderSize + stretch + kEofSize;
  std::string out;
  out.reserve(total);
  TRecordWriter w(out);
  EmfHeader(w, Width, Height, MMWidth, MMHeight, PixelsPerInch, total);
  w.U32(kEmrStretchDIBits);
  w.U32(stretch);
  for (int32_t v : {0, 0, Width - 1, Height - 1}) w.I32(v);
  for (int32_t v : {0, 0, 0, 0, Dib.Width, Dib.Height}) w.I32(v);  // dest x y, src x y cx cy
  w.U32(kStretchFixedSize);
  w.U32(info);
  w.U32(kStretchFixedSize + info);
  w.U32(bits);
  w.U32(kDibRgbColors);
  w.U32(kSrcCopy);
  w.I32(Width);
  w.I32(Height);
  w.Bytes(Dib.Info);
  w.Bytes(Dib.Bits);
  out.append(pad, '\0');
  w.U32(kEmrEof);
  w.U32(kEofSize);
  w.U32(0);
  w.U32(16);
  w.U32(kEofSize);
  return out;
}

std::string WinMetafileFromDib(const TDib& Dib, int32_t Width, int32_t Height) {
  for (int32_t side : {Width, Height, Dib.Width, Dib.Height})
    if (side > kMaxWmfCoordinate) Invalid(u"Picture too large for a Windows metafile");
  const size_t dibBytes = Dib.Info.size() + Dib.Bits.size();
  const uint32_t stretchWords = static_cast<uint32_t>((28 + dibBytes + 1) / 2);
  const uint32_t totalWords = 9 + 4 + 5 + 5 + stretchWords + 3;
  std::string out;
  out.reserve(size_t{totalWords} * 2);
  TRecordWriter w(out);
  w.U16(1);  // in memory
  w.U16(9);
  w.U16(0x0300);
  w.U32(totalWords);
  w.U16(0);  // objects
  w.U32(stretchWords);
  w.U16(0);
  WmfRecord(w, kMetaSetMapMode, {static_cast<int32_t>(kMmAnisotropic)});
  WmfRecord(w, kMetaSetWindowOrg, {0, 0});
  WmfRecord(w, kMetaSetWindowExt, {Height, Width});  // y before x
  w.U32(stretchWords);
  w.U16(kMetaStretchDib);
  w.U32(kSrcCopy);
  w.U16(kDibRgbColors);
  // Source height, width, y, x; destination height, width, y, x.
  for (int32_t v : {Dib.Height, Dib.Width, 0, 0, Height, Width, 0, 0})
    w.U16(static_cast<uint32_t>(v));
  w.Bytes(Dib.Info);
  w.Bytes(Dib.Bits);
  if (dibBytes % 2 != 0) out += '\0';
  WmfRecord(w, 0, {});
  return out;
}

std::string EnhMetafileWithFrame(std::string_view Emf, int32_t MMWidth, int32_t MMHeight) {
  std::string out(Emf);
  if (out.size() >= 40) {
    PutU32(out, 32, static_cast<uint32_t>(I32(out, 24) + MMWidth));
    PutU32(out, 36, static_cast<uint32_t>(I32(out, 28) + MMHeight));
  }
  return out;
}

}  // namespace rtfreport
