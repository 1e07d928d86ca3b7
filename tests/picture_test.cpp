/*
 * Loads images built in memory, or written to a scratch folder, into TPicture and checks the kind,
 * the size and the pixels of the bitmap that DecodeDib returns. The samples have known corner
 * colours, so a few pixels show whether rows, columns and colour channels are in place. The last
 * tests feed cut, oversized and randomly changed bytes, where EInvalidGraphic is the one error
 * accepted, whether it comes from loading or from decoding.
 */
#include "support/picture_samples.h"
#include "support/test_support.h"
#include <rtfreport/platform/picture.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

using test::DibPixel;

struct Sample {
  const char* name;
  std::string bytes;
  TGraphicKind kind;
};

std::vector<Sample> Samples(int32_t w, int32_t h) {
  return {{"bmp", test::MakeBmp(w, h), TGraphicKind::gkBitmap},
          {"png", test::MakePng(w, h), TGraphicKind::gkPng},
          {"jpg", test::MakeJpeg(w, h), TGraphicKind::gkJpeg},
          {"gif", test::MakeGif(w, h), TGraphicKind::gkGif}};
}

TEST(Picture, EveryFormatGivesItsKindSizeAndPixels) {
  for (const Sample& s : Samples(41, 23)) {
    SCOPED_TRACE(s.name);
    TPicture p;
    p.LoadFromStoredGraphic(s.bytes);
    EXPECT_EQ(p.Kind(), s.kind);
    EXPECT_EQ(p.Width(), 41);
    EXPECT_EQ(p.Height(), 23);
    EXPECT_FALSE(p.Empty());
    const TDib dib = p.DecodeDib();
    EXPECT_EQ(dib.Width, 41);
    EXPECT_EQ(dib.Height, 23);
    if (s.kind == TGraphicKind::gkGif) {
      // A GIF keeps its palette colours without loss, so the corners are compared exactly; pixels
      // read as 0xRRGGBB.
      EXPECT_EQ(DibPixel(dib.Info, dib.Bits, 0, 0), 0xFF0000u);
      EXPECT_EQ(DibPixel(dib.Info, dib.Bits, 40, 0), 0x00FF00u);
      EXPECT_EQ(DibPixel(dib.Info, dib.Bits, 0, 22), 0x0000FFu);
    } else if (s.kind != TGraphicKind::gkBitmap) {
      // Top left dark red-free, top right red, bottom left green (lossy
      // JPEG within a few levels).
      const uint32_t tl = DibPixel(dib.Info, dib.Bits, 0, 0);
      const uint32_t tr = DibPixel(dib.Info, dib.Bits, 40, 0);
      const uint32_t bl = DibPixel(dib.Info, dib.Bits, 0, 22);
      EXPECT_LT(tl >> 16, 10u);
      EXPECT_GT(tr >> 16, 245u);
      EXPECT_GT((bl >> 8) & 0xFF, 245u);
    } else {
      EXPECT_EQ(DibPixel(dib.Info, dib.Bits, 40, 22), 0xFFFF80u);
    }
  }
}

// A bitmap may store its rows top-down (a negative height); it decodes to
// the same bottom-up DIB as its twin. Odd and even heights: the middle row
// of an odd one stays where it is.
TEST(Picture, ATopDownBitmapDecodesAsItsBottomUpTwin) {
  for (const auto& [w, h] : {std::pair{5, 3}, std::pair{5, 4}, std::pair{2, 1}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const std::string bottomUp = test::MakeBmp(w, h);
    // Rows of 24-bit pixels are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a
    // stride of 16. The pixels start after 54 bytes, a 14-byte file header and a 40-byte info
    // header.
    const size_t stride = static_cast<size_t>((w * 3 + 3) / 4 * 4), pixels = 54;
    std::string topDown = bottomUp.substr(0, pixels);
    for (int row = h - 1; row >= 0; --row)
      topDown += bottomUp.substr(pixels + static_cast<size_t>(row) * stride, stride);
    // The height is a signed field at offset 22, low byte first; -3 is stored as FD FF FF FF.
    const uint32_t negative = static_cast<uint32_t>(-h);
    for (int i = 0; i < 4; ++i) topDown[22 + i] = static_cast<char>(negative >> (8 * i));

    TPicture expected, got;
    expected.LoadFromStoredGraphic(bottomUp);
    got.LoadFromStoredGraphic(topDown);
    EXPECT_EQ(got.Height(), h);
    const TDib want = expected.DecodeDib(), dib = got.DecodeDib();
    EXPECT_EQ(dib.Height, h);
    EXPECT_EQ(dib.Bits, want.Bits);
    // Equal rows could still sit under a different header, so one pixel is also read through Info.
    EXPECT_EQ(DibPixel(dib.Info, dib.Bits, w - 1, h - 1),
              DibPixel(want.Info, want.Bits, w - 1, h - 1));
  }
}

TEST(Picture, TransparencyIsLaidOntoWhite) {
  TPicture png;
  png.LoadFromStoredGraphic(test::MakePng(10, 4, true));
  TDib dib = png.DecodeDib();
  EXPECT_EQ(DibPixel(dib.Info, dib.Bits, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(DibPixel(dib.Info, dib.Bits, 9, 0) >> 16, 255u);
  TPicture icon;
  icon.LoadFromStoredGraphic(test::MakeIcon(16));
  EXPECT_EQ(icon.Kind(), TGraphicKind::gkIcon);
  EXPECT_EQ(icon.Width(), 16);
  dib = icon.DecodeDib();
  // An icon image stored as a bitmap has a header height that counts colour and mask rows
  // together; the decoded height has to be that of the image alone, 16.
  EXPECT_EQ(dib.Height, 16);
  EXPECT_EQ(DibPixel(dib.Info, dib.Bits, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(DibPixel(dib.Info, dib.Bits, 15, 0) >> 16, 255u);
}

TEST(Picture, FilesGoByExtensionThenByContent) {
  test::ScratchDir dir;
  test::WriteFile(dir / "a.jpg", test::MakePng(5, 6));  // a PNG named .jpg
  test::WriteFile(dir / "b.picture", test::MakeGif(7, 8));
  test::WriteFile(dir / "c.txt", "hello, no picture");
  TPicture p;
  p.LoadFromFile(FromUtf8((dir / "a.jpg").string()));
  EXPECT_EQ(p.Kind(), TGraphicKind::gkPng);
  p.LoadFromFile(FromUtf8((dir / "b.picture").string()));
  EXPECT_EQ(p.Kind(), TGraphicKind::gkGif);
  EXPECT_EQ(p.Width(), 7);
  EXPECT_THROW_MSG(p.LoadFromFile(FromUtf8((dir / "c.txt").string())), EInvalidGraphic,
                   "Unknown picture file extension (.txt)");
  // The object held the GIF from the load before, so a failed load must drop the old picture.
  EXPECT_TRUE(p.Empty());
  EXPECT_THROW(p.LoadFromFile(FromUtf8((dir / "none.png").string())), EFOpenError);
}

TEST(Picture, MetafilesReportTheirPhysicalSize) {
  // A placeable WMF of 2 x 1 inches at 1440 units per inch, and an EMF
  // framed at 50.8 x 25.4 mm: 192 x 96 pixels at 96 per inch each.
  std::string wmf = "\xD7\xCD\xC6\x9A";
  // The lengths are given because the literals contain zero bytes, at which a plain C string would
  // end.
  wmf += std::string("\0\0\0\0\0\0\x40\x0B\xA0\x05\xA0\x05\0\0\0\0\0\0", 18);
  wmf += std::string("\1\0\x09\0\0\3\x0C\0\0\0\0\0\3\0\0\0\0\0\3\0\0\0\0\0", 24);
  TPicture p;
  p.LoadFromStoredGraphic(wmf);
  EXPECT_EQ(p.Kind(), TGraphicKind::gkMetafile);
  // MMWidth counts hundredths of a millimetre: 2 inches are 50.8 mm, so 5080.
  EXPECT_EQ(p.MMWidth(), 5080);
  EXPECT_EQ(p.Width(), 192);
  EXPECT_EQ(p.Height(), 96);
  // The 22 bytes in front, 4 and 18, are dropped and the 24 after them kept.
  EXPECT_EQ(p.MetafileBytes().size(), 24u);
  EXPECT_THROW_MSG(p.DecodeDib(), EInvalidGraphic, "A metafile has no bitmap to decode");
}

TEST(Picture, BrokenPicturesRaiseAndNeverCrash) {
  const std::string jpeg = test::MakeJpeg(64, 64), png = test::MakePng(64, 64),
                    gif = test::MakeGif(64, 64), bmp = test::MakeBmp(64, 64);
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // A bitmap whose header claims 100,000 x 100,000 pixels.
  std::string huge = bmp;
  // Width sits at offset 18 and height at 22, low byte first: A0 86 01 00 is 0x186A0, or 100,000.
  huge[18] = '\xA0', huge[19] = '\x86', huge[20] = '\x01', huge[21] = 0;
  huge[22] = '\xA0', huge[23] = '\x86', huge[24] = '\x01', huge[25] = 0;
  // One that claims 60,000 x 60,000: a legal size without its bytes.
  std::string big = bmp;
  big[18] = '\x60', big[19] = '\xEA', big[20] = 0;
  big[22] = '\x60', big[23] = '\xEA', big[24] = 0;
  const Case cases[] = {
      {"cut jpeg", jpeg.substr(0, jpeg.size() / 2), "JPEG image is not valid: "},
      {"jpeg header only", jpeg.substr(0, 200), "JPEG image is not valid"},
      {"cut png", png.substr(0, png.size() / 2), "PNG image is not valid: "},
      {"cut gif", gif.substr(0, gif.size() / 2), "GIF image is not valid: "},
      {"cut bmp", bmp.substr(0, bmp.size() - 10), "Bitmap image is not valid"},
      {"huge bmp", huge, "Picture too large: 100000 x 100000 pixels"},
      {"big bmp", big, "Bitmap image is not valid"},
      {"not a picture", std::string(64, 'x'), "Unknown picture format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TPicture p;
      p.LoadFromStoredGraphic(c.bytes);
      p.DecodeDib();
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& e) {
      // A backward search from position 0 can match only at the start, so message is a prefix and
      // further detail may follow it.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

// Damaged pictures (bytes changed anywhere, ends cut) either decode or
// raise EInvalidGraphic; under the sanitizers this also shows that no
// decoder reads outside its input.
TEST(Picture, DamagedPicturesDecodeOrRaise) {
  std::vector<Sample> samples = Samples(37, 21);
  samples.push_back({"ico", test::MakeIcon(16), TGraphicKind::gkIcon});
  uint32_t seed = 12345;
  // The fixed seed repeats the same damage on each run. The low 8 bits are dropped because the low
  // bits of such a generator repeat after few steps.
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, seed >> 8; };
  for (const Sample& s : samples) {
    for (int round = 0; round < 150; ++round) {
      std::string bytes = s.bytes;
      for (int n = 1 + next() % 4; n > 0; --n)
        bytes[next() % bytes.size()] = static_cast<char>(next());
      // Every third round also cuts the end, to a length from 0 to one less than the full size. At
      // 0 there may be nothing to decode, hence the Empty test below.
      if (round % 3 == 0) bytes.resize(next() % bytes.size());
      try {
        TPicture p;
        p.LoadFromBytes(bytes, s.kind);
        if (!p.Empty()) p.DecodeDib();
      } catch (const EInvalidGraphic&) {
      }
    }
  }
}

}  // namespace
}  // namespace rtfreport
