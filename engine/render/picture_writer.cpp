#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include <rtfreport/engine/core/image_format.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/render/picture_writer.h>
#include <rtfreport/platform/metafile_writer.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {

namespace {

int32_t Round(double v) {
  return static_cast<int32_t>(std::nearbyint(v));
}

constexpr const char* kBorderWords[] = {"",         "\\brdrs",   "\\brdrdb",  "\\brdrth",
                                        "\\brdrsh", "\\brdrdot", "\\brdrhair"};

// Twips per millimetre.
constexpr double kTwipsPerMm = 1440 / 25.4;

// A metafile that came as one keeps its own form whatever the variant: the
// records are not converted from one form into the other.
bool WritesOldStyle(const TQvRunContext& Report, const TPicture& Picture) {
  if (Picture.Kind() == TGraphicKind::gkMetafile) return true;
  if (Picture.Kind() == TGraphicKind::gkEnhMetafile) return false;
  return Report.Options().Contains(qoGraphicsWmfCompatible);
}

// The picture's size in pixels of the screen.
void ScreenSize(const TPicture& Picture, int32_t ppi, int32_t& w, int32_t& h) {
  if (Picture.IsMetafile()) {
    w = Round(Picture.MMWidth() * static_cast<double>(ppi) / 2540);
    h = Round(Picture.MMHeight() * static_cast<double>(ppi) / 2540);
  } else {
    w = Picture.Width();
    h = Picture.Height();
  }
}

std::string MetafileBytes(const TQvRecordedPicture& r, int32_t mmw, int32_t mmh, int32_t ppi) {
  const TPicture& picture = *r.Picture;
  if (picture.Kind() == TGraphicKind::gkMetafile) return std::string(picture.MetafileBytes());
  if (picture.Kind() == TGraphicKind::gkEnhMetafile)
    return EnhMetafileWithFrame(picture.MetafileBytes(), mmw, mmh);
  if (r.OldStyle) return WinMetafileFromDib(r.Dib, r.Width, r.Height);
  return EnhMetafileFromDib(r.Dib, r.Width, r.Height, mmw, mmh, ppi);
}

void Append(std::string& s, const char* word, int64_t n) {
  s += word;
  s += std::to_string(n);
}

}  // namespace

TQvRecordedPicture RecordPicture(const TQvRunContext& Report, const TPicture& Picture) {
  TQvRecordedPicture r;
  r.Picture = &Picture;
  r.OldStyle = WritesOldStyle(Report, Picture);
  const int32_t ppi = Report.PixelsPerInch();
  int32_t w = 0, h = 0;
  ScreenSize(Picture, ppi, w, h);
  if (Picture.Kind() == TGraphicKind::gkEnhMetafile) {
    r.Width = w;
    r.Height = h;
  } else {
    r.Width = Round(w * static_cast<double>(ppi) / 96);
    r.Height = Round(h * static_cast<double>(ppi) / 96);
  }
  if (!Picture.IsMetafile()) r.Dib = Picture.DecodeDib();
  return r;
}

std::string BuildPictHeader(TQvRunContext& Report, const TQvRecordedPicture& Recorded,
                            const TQvFieldFormat& Format, int32_t& MMWidth, int32_t& MMHeight) {
  const TPicture& picture = *Recorded.Picture;
  const int32_t ppi = Report.PixelsPerInch();
  int32_t w = 0, h = 0;
  ScreenSize(picture, ppi, w, h);
  if (picture.Kind() == TGraphicKind::gkMetafile) {
    w = Round(w * 96.0 / ppi);
    h = Round(h * 96.0 / ppi);
  }
  TQvImageFormat fmt(RoundWord(w), RoundWord(h));
  Report.ImageFormat(Format.ImgFmt, fmt);
  if (fmt.Border().ColorIndex > Report.ColorCount() - 1)
    fmt.SetBorderType(fmt.Border().BrType, fmt.Border().Width, 0);
  int32_t picw, pich, scalex, scaley;
  if (Recorded.OldStyle) {
    picw = Round(fmt.SizeX() * 26.4596930676);
    pich = Round(fmt.SizeY() * 26.4596930676);
    scalex = scaley = 100;
  } else {
    picw = Round(5669 * fmt.SizeXmm() / 100);
    pich = Round(5669 * fmt.SizeYmm() / 100);
    scalex = fmt.ScaleX();
    scaley = fmt.ScaleY();
  }
  // The metafile is framed at the size before the scale words apply, like
  // the goal words: a frame already scaled would be scaled twice.
  MMWidth = Round(fmt.SizeXmm() * 100 * 100 / std::max(scalex, 1));
  MMHeight = Round(fmt.SizeYmm() * 100 * 100 / std::max(scaley, 1));
  std::string s = "{\\pict";
  Append(s, "\\picscalex", scalex);
  Append(s, "\\picscaley", scaley);
  s += "\\piccropl0\\piccropr0\\piccropt0\\piccropb0";
  Append(s, "\\picw", picw);
  Append(s, "\\pich", pich);
  s += Recorded.OldStyle ? "\\wmetafile8" : "\\emfblip";
  // Word processors take the shown size from the goal words (twips) scaled
  // by the scale words; \picw and \pich alone are read as hundredths of a
  // millimetre and would show the picture at the wrong size.
  Append(s, "\\picwgoal", Round(fmt.SizeXmm() * kTwipsPerMm * 100 / std::max(scalex, 1)));
  Append(s, "\\pichgoal", Round(fmt.SizeYmm() * kTwipsPerMm * 100 / std::max(scaley, 1)));
  const TQvImageBorder& border = fmt.Border();
  if (border.BrType < std::size(kBorderWords)) s += kBorderWords[border.BrType];
  const int32_t color = Report.UsePaletteColor(border.ColorIndex);
  if (border.BrType != 0) {
    Append(s, "\\brdrw", fmt.BorderTwips());
    Append(s, "\\brdrcf", color);
  }
  return s;
}

void WritePictData(TQvRunContext& Report, TStream& Out, std::string_view Bytes) {
  if (Report.Options().Contains(qoGraphicsBinary)) {
    const std::string head = "\\bin" + std::to_string(Bytes.size()) + " ";
    Out.WriteBytes(head);
    Out.WriteBytes(Bytes);
    Out.WriteBytes("\r}");
    return;
  }
  // Two digits per byte from one table, into one buffer written once: the
  // cost stays that of copying the bytes.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  static const auto kPairs = [] {
    std::array<char, 512> pairs{};
    for (int i = 0; i < 256; ++i) {
      pairs[2 * i] = kDigits[i >> 4];
      pairs[2 * i + 1] = kDigits[i & 15];
    }
    return pairs;
  }();
  std::string text(2 * Bytes.size() + 3, '\0');
  char* p = text.data();
  *p++ = ' ';
  for (unsigned char c : Bytes) {
    std::memcpy(p, &kPairs[2 * c], 2);
    p += 2;
  }
  *p++ = '\r';
  *p = '}';
  Out.WriteBytes(text);
}

void WriteRecordedPicture(TQvRunContext& Report, TStream& Out, const TQvRecordedPicture& Recorded,
                          const TQvFieldFormat& Format) {
  int32_t mmw = 0, mmh = 0;
  const std::string header = BuildPictHeader(Report, Recorded, Format, mmw, mmh);
  const std::string bytes = MetafileBytes(Recorded, mmw, mmh, Report.PixelsPerInch());
  Out.WriteBytes(header);
  WritePictData(Report, Out, bytes);
}

void WritePicture(TQvRunContext& Report, TStream& Out, const TPicture& Picture,
                  const TQvFieldFormat& Format) {
  if (Picture.Empty()) return;
  WriteRecordedPicture(Report, Out, RecordPicture(Report, Picture), Format);
}

}  // namespace rtfreport
