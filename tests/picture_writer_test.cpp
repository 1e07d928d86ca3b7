/*
 * Runs small report templates that print pictures or hyperlinks and inspects the RTF that comes
 * out. A template body goes through Run, which returns the whole report as a string; FindPict then
 * cuts a picture group out of it and turns its data back into metafile bytes, whose header fields
 * are read at fixed offsets. One fixture supplies pictures as files named by report variables, the
 * other adds a data set whose fields hold picture bytes or file names. The report object keeps
 * handlers, variables and resolution between the runs of a test, so some tests reset them midway.
 */
#include <memory>
#include <optional>

#include "support/picture_samples.h"
#include "support/test_support.h"
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/render/picture_writer.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/metafile_writer.h>
#include <rtfreport/platform/picture.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

// Bytes are taken as unsigned before shifting, since a negative char would set the higher bits
// too. The caller must make sure that four bytes from at exist.
uint32_t U32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                               static_cast<uint8_t>(b[at + 2]) << 16 |
                               static_cast<uint8_t>(b[at + 3]) << 24);
}

// Two digits make a byte, so "0A" gives 10; an odd last digit is left out, and std::stoi throws on
// a pair that does not start with a hex digit.
std::string Unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// One picture group of a report: its header (up to the data) and the
// metafile's bytes, read back from hex or \bin.
struct Pict {
  std::string header;
  std::string bytes;
  bool binary = false;
};

// Gives the first group at or after from, or nothing. Its checks are EXPECT ones because the
// ASSERT macros need a function that returns void.
std::optional<Pict> FindPict(const std::string& rtf, size_t from = 0) {
  const size_t at = rtf.find("{\\pict", from);
  if (at == std::string::npos) return std::nullopt;
  Pict p;
  const size_t bin = rtf.find("\\bin", at), space = rtf.find(' ', at);
  // The header is taken to have no blank in it, so the first one ends it. A \bin before that blank
  // belongs to this group; one after it comes from further on, and the group is read as hex.
  if (bin != std::string::npos && bin < space) {
    p.binary = true;
    p.header = rtf.substr(at, bin - at);
    // Skips the four characters of \bin and reads the byte count. The count, not a search, must
    // end the data, because binary bytes can hold a CR or a brace.
    const size_t n = std::stoul(rtf.substr(bin + 4));
    const size_t data = rtf.find(' ', bin) + 1;
    p.bytes = rtf.substr(data, n);
    EXPECT_EQ(rtf.substr(data + n, 2), "\r}");
  } else {
    p.header = rtf.substr(at, space - at);
    // Hex digits hold no CR, so the first one marks the end; the digits are expected in one
    // unbroken upper-case run.
    const size_t end = rtf.find('\r', space);
    EXPECT_EQ(rtf.substr(end, 2), "\r}");
    const std::string hex = rtf.substr(space + 1, end - space - 1);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    p.bytes = Unhex(hex);
  }
  return p;
}

class PictureReport : public ::testing::Test {
 protected:
  PictureReport() {
    report.SetLang(1033);
    WriteFile(dir / "wide.bmp", test::MakeBmp(200, 100));
  }
  static void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    test::WriteFile(p, bytes);
  }
  std::u16string Path(const char* name) const { return FromUtf8((dir / name).string()); }

  // Runs `body` ("|" for the keyword delimiter) and gives the whole report.
  std::string Run(const std::string& body, VUdOROOptions options = {},
                  std::vector<TDataSet*> dataSets = {}) {
    // Options are set on each run, so a call without them goes back to the default set.
    report.SetOptions(options);
    report.SetTemplateBuffer(test::PipeTemplate(body));
    TMemoryStream out;
    report.ExecuteStream(dataSets, out);
    return out.Bytes();
  }
  std::string PictHeader(const std::string& body, VUdOROOptions options = {}) {
    report.ClearVars();
    report.CreateVar(u"pic", Path("wide.bmp"));
    const std::optional<Pict> p = FindPict(Run(body, options));
    return p ? p->header : "(no picture)";
  }

  test::ScratchDir dir;
  VUdORO report;
};

const std::string kHead =
    "{\\pict\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0";

TEST_F(PictureReport, HeaderOfA200By100BitmapInBothVariants) {
  // At 96 pixels per inch a pixel is 15 twips, so 200 x 100 gives 3000 x 1500. The compatible
  // variant writes \picw and \pich in 0.01 mm instead: 200 * 2540 / 96 is 5291.7, rounded to 5292,
  // and 100 gives 2646.
  EXPECT_EQ(PictHeader("|FIMG(pic)|"),
            kHead + "\\picw3000\\pich1500\\emfblip\\picwgoal3000\\pichgoal1500");
  EXPECT_EQ(PictHeader("|FIMG(pic)|", {qoGraphicsWmfCompatible}),
            kHead + "\\picw5292\\pich2646\\wmetafile8\\picwgoal3000\\pichgoal1500");
}

TEST_F(PictureReport, HandlerScalesAndBorders) {
  std::vector<int32_t> indexes;
  report.SetOnImageFormat([&](int32_t index, TQvImageFormat& f) {
    indexes.push_back(index);
    // Just the X scale is set, and \picscaley is expected to follow it.
    f.SetScaleX(50);
  });
  const std::string half =
      "{\\pict\\picscalex50\\picscaley50\\piccropl0\\piccropr0\\piccropt0\\piccropb0";
  EXPECT_EQ(PictHeader("|FIMG(pic, 7)|"),
            half + "\\picw1500\\pich750\\emfblip\\picwgoal3000\\pichgoal1500");
  // The old style keeps scale 100 and halves the size words.
  EXPECT_EQ(PictHeader("|FIMG(pic)|", {qoGraphicsWmfCompatible}),
            kHead + "\\picw2646\\pich1323\\wmetafile8\\picwgoal1500\\pichgoal750");
  EXPECT_EQ(indexes, (std::vector<int32_t>{7, 0}));

  struct Case {
    uint8_t type;
    float width;
    uint16_t color;
    const char* words;
    const char* entry;
  } cases[] = {
      {1, 1, 12, "\\brdrs\\brdrw20\\brdrcf1", "\\red128\\green0\\blue0;"},
      {3, 0, 5, "", "\\red255\\green0\\blue0;"},
      {6, 9, 16, "\\brdrhair\\brdrw70\\brdrcf1", "\\red0\\green0\\blue0;"},
      {2, 0.02f, 3, "", "\\red0\\green255\\blue0;"},
  };
  // A width of 1 gives \brdrw20, so 9 would be 180, but the expected word stops at 70. Widths 0
  // and 0.02 come to 0 and 0.4 and leave no border words. The colour still enters the table, whose
  // empty first entry makes the added one number 1.
  for (const Case& c : cases) {
    report.SetOnImageFormat(
        [&](int32_t, TQvImageFormat& f) { f.SetBorderType(c.type, c.width, c.color); });
    report.CreateVar(u"pic2", Path("wide.bmp"));
    // A colour table comes along with the font table.
    const std::string rtf = Run("{\\fonttbl{\\f0 Arial;}}|FIMG(pic2)|");
    const std::optional<Pict> p = FindPict(rtf);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->header,
              kHead + "\\picw3000\\pich1500\\emfblip\\picwgoal3000\\pichgoal1500" + c.words);
    // Every picture brings its palette colour into the colour table.
    EXPECT_NE(rtf.find(std::string("{\\colortbl;") + c.entry + "}"), std::string::npos)
        << rtf.substr(0, 100);
    report.FreeVar(u"pic2");
  }
}

TEST_F(PictureReport, PictureFunctionsReachTheHandlerWithTheirFormatIndex) {
  TQvUDFList list;
  TQvUDF& f = list.Functions().Add();
  f.SetName(u"Photo");
  f.SetResultType(udfrTPicture);
  // The report hands over an existing picture through the result variant; the function fills that
  // object and returns nothing.
  f.SetOnCalculate([&](TObject*, const TQvUDFArgs&, int32_t, TQvUDFArg result) {
    std::get<TPicture*>(result)->LoadFromFile(Path("wide.bmp"));
  });
  report.SetUDFList(&list);
  std::vector<int32_t> indexes;
  report.SetOnImageFormat([&](int32_t index, TQvImageFormat&) { indexes.push_back(index); });
  const std::string rtf = Run("a|Photo()|b|FIMG(Photo())|c|FIMG(Photo(),2)|d");
  // The bare call reports 18, while FIMG around it reports its own index, 0 when none is given.
  EXPECT_EQ(indexes, (std::vector<int32_t>{18, 0, 2}));
  const std::optional<Pict> p = FindPict(rtf);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->header, kHead + "\\picw3000\\pich1500\\emfblip\\picwgoal3000\\pichgoal1500");
  // The list is a local and the report outlives it, so the pointer is taken back before the list
  // is destroyed.
  report.SetUDFList(nullptr);
}

// The data as hex and \bin: the same enhanced metafile, framed at the
// picture's size and drawing the bitmap's own rows.
TEST_F(PictureReport, DataFormsHoldTheMetafile) {
  report.CreateVar(u"pic", Path("wide.bmp"));
  const std::optional<Pict> hex = FindPict(Run("|FIMG(pic)|"));
  const std::optional<Pict> bin = FindPict(Run("|FIMG(pic)|", {qoGraphicsBinary}));
  ASSERT_TRUE(hex && bin);
  EXPECT_FALSE(hex->binary);
  EXPECT_TRUE(bin->binary);
  EXPECT_EQ(hex->bytes, bin->bytes);
  const std::string& emf = hex->bytes;
  ASSERT_GT(emf.size(), 108u);
  // Fields of the enhanced metafile header: record type 1 at offset 0, the signature at 40, the
  // total length in bytes at 48.
  EXPECT_EQ(U32(emf, 0), 1u);
  EXPECT_EQ(emf.substr(40, 4), " EMF");
  EXPECT_EQ(U32(emf, 48), emf.size());
  EXPECT_EQ(U32(emf, 32), 5292u);  // frame in 0.01 mm
  EXPECT_EQ(U32(emf, 36), 2646u);
  const std::string bmp = test::MakeBmp(200, 100);
  EXPECT_NE(emf.find(bmp.substr(54)), std::string::npos);
  // Halved by the scale words, the frame stays at the unscaled size, as
  // the goal words do; word processors apply the scale to it.
  report.SetOnImageFormat([](int32_t, TQvImageFormat& f) { f.SetScaleX(50); });
  const std::optional<Pict> half = FindPict(Run("|FIMG(pic)|"));
  ASSERT_TRUE(half);
  EXPECT_EQ(U32(half->bytes, 32), 5292u);
  report.SetOnImageFormat(nullptr);
  // On a screen of 120 pixels per inch the metafile draws 250 x 125 of its
  // pixels; the picture keeps its size.
  report.SetPixelsPerInch(120);
  const std::optional<Pict> dense = FindPict(Run("|FIMG(pic)|"));
  ASSERT_TRUE(dense);
  EXPECT_EQ(dense->header, kHead + "\\picw3000\\pich1500\\emfblip\\picwgoal3000\\pichgoal1500");
  // 200 * 120 / 96 is 250 device pixels, so the last one is 249; the frame, a physical size, stays
  // 5292.
  EXPECT_EQ(U32(dense->bytes, 16), 249u);  // bounds, inclusive
  EXPECT_EQ(U32(dense->bytes, 20), 124u);
  EXPECT_EQ(U32(dense->bytes, 32), 5292u);
  // The resolution would otherwise stay at 120 for the run below.
  report.SetPixelsPerInch(96);

  const std::optional<Pict> wmf = FindPict(Run("|FIMG(pic)|", {qoGraphicsWmfCompatible}));
  ASSERT_TRUE(wmf);
  EXPECT_EQ(wmf->bytes.substr(0, 6), std::string("\1\0\x09\0\0\3", 6));
  // A Windows metafile states its size in 16-bit words, hence the doubling.
  EXPECT_EQ(U32(wmf->bytes, 6) * 2, wmf->bytes.size());
  EXPECT_NE(wmf->bytes.find(bmp.substr(54)), std::string::npos);
}

TEST_F(PictureReport, EveryFormatBecomesAPicture) {
  WriteFile(dir / "a.jpg", test::MakeJpeg(30, 20));
  WriteFile(dir / "a.png", test::MakePng(30, 20, true));
  WriteFile(dir / "a.gif", test::MakeGif(30, 20));
  WriteFile(dir / "a.ico", test::MakeIcon(30));
  for (const char* name : {"a.jpg", "a.png", "a.gif", "a.ico"}) {
    report.ClearVars();
    report.CreateVar(u"pic", Path(name));
    for (VUdOROOptions o : {VUdOROOptions{}, VUdOROOptions{qoGraphicsWmfCompatible}}) {
      const std::optional<Pict> p = FindPict(Run("|FIMG(pic)|", o));
      ASSERT_TRUE(p) << name;
      // At 15 twips a pixel, 30 x 20 gives 450 x 300. The icon is square, so only its width is
      // compared.
      EXPECT_NE(p->header.find(std::string(name) == "a.ico" ? "\\picwgoal450"
                                                            : "\\picwgoal450\\pichgoal300"),
                std::string::npos)
          << name << " " << p->header;
    }
  }
}

// A metafile is kept as the records it holds, in its own form whatever
// the variant; an enhanced one gets the frame of the size written.
TEST_F(PictureReport, MetafilesStayMetafiles) {
  TPicture bmp;
  bmp.LoadFromStoredGraphic(test::MakeBmp(200, 100));
  const TDib dib = bmp.DecodeDib();
  const std::string emf = EnhMetafileFromDib(dib, 200, 100, 1000, 500, 96);  // framed 10 x 5 mm
  const std::string wmf = WinMetafileFromDib(dib, 200, 100);
  // Placeable header: a box of 2 x 1 inches at 1440 per inch.
  std::string placeable("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\x40\x0B\xA0\x05\xA0\x05\0\0\0\0\0\0", 22);
  WriteFile(dir / "m.emf", emf);
  WriteFile(dir / "m.wmf", placeable + wmf);
  for (VUdOROOptions o : {VUdOROOptions{}, VUdOROOptions{qoGraphicsWmfCompatible}}) {
    report.ClearVars();
    report.CreateVar(u"e", Path("m.emf"));
    report.CreateVar(u"w", Path("m.wmf"));
    const std::string rtf = Run("|FIMG(e)||FIMG(w)|", o);
    const std::optional<Pict> e = FindPict(rtf);
    ASSERT_TRUE(e);
    // 10 x 5 mm at 96 per inch is 38 x 19 pixels, of 0.2646 mm each.
    EXPECT_EQ(e->header, kHead + "\\picw570\\pich285\\emfblip\\picwgoal570\\pichgoal285");
    // The first 40 bytes hold the bounds and the frame, which is rewritten for the size printed;
    // from there on the records must be the file's own.
    EXPECT_EQ(e->bytes.substr(40), emf.substr(40));
    // 38 * 2540 / 96 is 1005.4, so the frame follows the whole pixels and not the 1000 it was made
    // with.
    EXPECT_EQ(U32(e->bytes, 32), 1005u);
    const std::optional<Pict> w = FindPict(rtf, rtf.find("{\\pict") + 1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->header, kHead + "\\picw5080\\pich2540\\wmetafile8\\picwgoal2880\\pichgoal1440");
    EXPECT_EQ(w->bytes, wmf);
  }
}

TEST_F(PictureReport, FilesThatDoNotLoadAreNamedAndTheRunGoesOn) {
  const std::string jpeg = test::MakeJpeg(64, 64);
  WriteFile(dir / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
  WriteFile(dir / "text.png", "no picture at all");
  for (const char* name : {"missing{1}.png", "cut.jpg", "text.png"}) {
    report.ClearVars();
    report.CreateVar(u"pic", Path(name));
    const std::string rtf = Run("a|FIMG(pic)|b");
    EXPECT_TRUE(report.ExecuteSuccessful());
    std::string escaped = (dir / name).string();
    // Stepping by 2 passes the inserted backslash and the brace it precedes; by 1 the same brace
    // would be found again without end.
    for (size_t at = 0; (at = escaped.find_first_of("{}", at)) != std::string::npos; at += 2)
      escaped.insert(at, "\\");
    EXPECT_NE(rtf.find("a#Can't load file " + escaped + "b"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\pict"), std::string::npos);
  }
}

class BlobReport : public PictureReport {
 protected:
  BlobReport() { Reset(); }
  // The order of the AddField calls fixes the numbers 0, 1 and 2 that Add uses; a field added by a
  // test gets 3.
  void Reset() {
    photos = std::make_unique<TMemoryDataSet>();
    photos->SetName(u"P");
    photos->AddField(u"Photo", TFieldType::ftGraphic);
    photos->AddField(u"Data", TFieldType::ftBlob);
    photos->AddField(u"Name", TFieldType::ftString);
  }
  void Add(std::optional<std::string> photo, std::optional<std::string> data = std::nullopt) {
    photos->Append();
    if (photo) photos->SetBytes(0, *photo);
    if (data) photos->SetBytes(1, *data);
    photos->SetString(2, u"x.bmp");
  }
  // Goes back to the first record, then prints the body once for each record of P.
  std::string RunScan(const std::string& body) {
    photos->First();
    return Run("|SCAN(P)|" + body + "|ENDSCAN|", {}, {photos.get()});
  }
  int CountPicts(const std::string& rtf) {
    int n = 0;
    for (size_t at = 0; (at = rtf.find("{\\pict", at)) != std::string::npos; ++at) ++n;
    return n;
  }
  std::unique_ptr<TMemoryDataSet> photos;
};

TEST_F(BlobReport, GraphicFieldsPrintAsPictures) {
  Add(test::MakeBmp(200, 100), test::MakeJpeg(200, 100, false));  // no "JFIF"
  Add(test::MakeGif(200, 100), test::MakePng(200, 100));
  Add(std::nullopt, std::string(20, 'x'));  // null and tiny: trailing only
  std::vector<int32_t> indexes;
  report.SetOnImageFormat([&](int32_t index, TQvImageFormat&) { indexes.push_back(index); });
  const std::string rtf = RunScan("[|P.Photo|][|FIMG(P.Data, 3)|]");
  EXPECT_EQ(CountPicts(rtf), 4);
  // Each of the first two records calls the handler once for the bare field, with 0, and once for
  // FIMG, with 3. The null field and the 20-byte value in the third print nothing, so that record
  // ends up as [][].
  EXPECT_EQ(indexes, (std::vector<int32_t>{0, 3, 0, 3}));
  EXPECT_NE(rtf.find("][]"), std::string::npos);
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const std::optional<Pict> p = FindPict(rtf, at);
    ASSERT_TRUE(p);
    EXPECT_NE(p->header.find("\\picw3000\\pich1500\\emfblip"), std::string::npos);
    at = rtf.find("{\\pict", at) + 1;
  }
}

TEST_F(BlobReport, BlobsThatAreNoPicturesFailTheRun) {
  const std::string jpeg = test::MakeJpeg(64, 64), png = test::MakePng(64, 64),
                    gif = test::MakeGif(64, 64);
  std::string huge = test::MakeBmp(64, 64);
  huge.replace(18, 8, std::string("\xA0\x86\x01\0\xA0\x86\x01\0", 8));
  for (const std::string& bad : {jpeg.substr(0, jpeg.size() / 2), png.substr(0, png.size() / 2),
                                 gif.substr(0, gif.size() / 2), huge, std::string(100, 'x')}) {
    Reset();
    Add(bad);
    // Unlike a file that does not load, a bad picture in a field ends the run with an exception.
    // Even 100 bytes of x do, where the 20 in the test above print nothing.
    EXPECT_THROW(RunScan("|P.Photo|"), EInvalidGraphic);
    EXPECT_FALSE(report.ExecuteSuccessful());
  }
}

// FIMG on a text field (a CSV or JSON value, a text column, a memo) prints
// the picture file the text names, as FIMG on a variable does; a picture
// field stays a picture's bytes, even when they spell a file name.
TEST_F(BlobReport, TextFieldsNamePictureFiles) {
  WriteFile(dir / "badge.png", test::MakePng(200, 100));
  const std::string path = (dir / "badge.png").string();
  struct Case {
    std::string name;   // the text field's value
    std::string shown;  // what stands between the brackets, "" for a picture
    bool picture;
  };
  const Case cases[] = {
      {path, "", true},
      {"  " + path + "\t ", "", true},  // blanks around a name are no part of it
      {(dir / "gone{1}.png").string(),
       "#Can't load file " + dir.path().string() + "/gone\\{1\\}.png", false},
      {"", "", false},     // no file named: nothing at all
      {"   ", "", false},  // the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    photos->AddField(u"Memo", TFieldType::ftMemo);
    Add(std::nullopt);
    photos->SetString(2, FromUtf8(c.name));
    photos->SetString(3, FromUtf8(c.name));
    const std::string rtf = RunScan("[|FIMG(P.Name)|][|FIMG(P.Memo, 2)|]");
    EXPECT_TRUE(report.ExecuteSuccessful());
    EXPECT_EQ(CountPicts(rtf), c.picture ? 2 : 0);
    if (c.picture) {
      const std::optional<Pict> p = FindPict(rtf);
      ASSERT_TRUE(p);
      EXPECT_NE(p->header.find("\\picw3000\\pich1500\\emfblip"), std::string::npos);
    } else {
      EXPECT_NE(rtf.find("[" + c.shown + "][" + c.shown + "]"), std::string::npos) << rtf;
    }
  }
  // A picture field holding a file's name is no picture.
  Reset();
  // The blanks make the value longer than the 20 bytes that print nothing in an earlier test, so
  // it is treated as picture data and raises.
  Add(path + std::string(20, ' '));
  EXPECT_THROW(RunScan("|FIMG(P.Photo)|"), EInvalidGraphic);
  // Nor is a number the name of one.
  Reset();
  photos->AddField(u"Count", TFieldType::ftInteger);
  Add(std::nullopt);
  photos->SetInteger(3, 7);
  EXPECT_THROW_MSG(RunScan("|FIMG(P.Count)|"), EInvalidCast, "Invalid class typecast");
}

TEST_F(PictureReport, Hyperlinks) {
  struct Case {
    const char16_t* value;
    const char* address;
    const char* text;
  } cases[] = {
      {u"https://example.org/a", "https://example.org/a", "https://example.org/a"},
      {u"https://example.org|Example", "https://example.org", "Example"},
      {u"https://example.org|", "https://example.org", "https://example.org"},
      {u"|Example", "", ""},
      {u"C:\\docs\\{x}.doc|Doc", "C:\\\\docs\\\\\\{x\\}.doc", "Doc"},
  };
  for (const Case& c : cases) {
    report.ClearVars();
    // A bar in the value splits the address from the text shown. Without a text the address is
    // shown, and without an address both stay empty, even for "|Example". In the address each
    // backslash is doubled and each brace gets one in front, since both are RTF syntax.
    report.CreateVar(u"link", c.value);
    const std::string rtf = Run("a|FLNK(link)|b");
    const std::string want = std::string("a{\\field{\\*\\fldinst {\\lang1033 HYPERLINK \"") +
                             c.address + "\" }}{\\fldrslt \\lang1033 " + c.text + "}}b";
    EXPECT_NE(rtf.find(want), std::string::npos) << rtf;
  }
}

}  // namespace
}  // namespace rtfreport
