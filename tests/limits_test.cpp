// The explicit limits: what a template, a fragment, a picture or a data
// file may hold at most, and the clear failure beyond it; and sizes the
// engine takes as they come but must not trust (binary counts, nesting).
#include <sys/mman.h>

#include "support/picture_samples.h"
#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/picture.h>
#include <rtfreport/sources/cell_values.h>
#include <rtfreport/sources/csv_source.h>
#include <rtfreport/sources/json_source.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {
namespace {

using test::PipeTemplate;

std::string Report(VUdORO& report, const std::string& templ, std::span<TDataSet* const> data = {}) {
  report.SetTemplateBuffer(templ);
  TMemoryStream out;
  report.ExecuteStream(data, out);
  return out.Bytes();
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One block past the limit fails as a misuse of its keyword, whether the
// blocks follow one another or nest; the report runs again afterwards.
TEST(Limits, BlocksBeyondTheLimitFailAsMisuseOfTheirKeyword) {
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->SetName(u"D");
  ds->AddField(u"N", TFieldType::ftInteger);
  ds->Append();
  ds->SetInteger(0, 1);
  std::vector<TDataSet*> data{ds.get()};
  const std::string message = "Too many scan and branch blocks in template (limit is 32767)";
  VUdORO report;
  struct Case {
    const char* name;
    std::string body;
    bool scan;
  } cases[] = {
      {"IFs in a row", Repeat("|IF(1=1)|Q|ENDIF| ", kMaxBlocks + 1), false},
      {"IF, ELSIF and ELSE parts", Repeat("|IF(1=0)|Q|ELSIF(1=1)|b|ELSE|c|ENDIF| ", 10923), false},
      {"scans in a row", Repeat("|SCAN(D)||D.N||ENDSCAN| ", kMaxBlocks + 1), true},
      {"nested IFs", Repeat("|IF(1=1)|Q", kMaxBlocks + 1) + Repeat("|ENDIF|", kMaxBlocks + 1),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.scan) {
      EXPECT_THROW_MSG(Report(report, PipeTemplate(c.body), data), EIllegalScanUse, message);
    } else {
      EXPECT_THROW_MSG(Report(report, PipeTemplate(c.body), data), EIllegalIFUse, message);
    }
    EXPECT_EQ(report.LastErrMsg(), FromUtf8(message));
  }
  // The limit itself is allowed.
  const std::string most = Report(report, PipeTemplate(Repeat("|IF(1=1)|Q|ENDIF|", kMaxBlocks)));
  EXPECT_EQ(std::count(most.begin(), most.end(), 'Q'), kMaxBlocks);
  EXPECT_NE(Report(report, PipeTemplate("|SCAN(D)|<|D.N|>|ENDSCAN|"), data).find("<\\lang0 1>"),
            std::string::npos);
}

// A template file beyond 2 GiB (a sparse file: no disk space, no reading)
// is refused before anything is allocated for it.
TEST(Limits, TemplateFileBeyondTheLimit) {
  test::ScratchDir dir;
  const std::filesystem::path big = dir / "big.rtf";
  test::WriteFile(big, "{\\rtf1 ");
  std::filesystem::resize_file(big, uint64_t{3} << 30);
  VUdORO report;
  report.SetInFile(FromUtf8(big.string()));
  report.SetOutFile(FromUtf8((dir / "out.doc").string()));
  EXPECT_THROW_MSG(report.Execute({}), EIOError,
                   "Template too large: " + big.string() + " (limit is 2147483647 bytes)");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.doc"));
}

// A fragment nested a million groups deep, and binary counts far beyond the
// bytes that follow them, in a fragment and in a template: the merge and
// the reader take what is there, neither crash nor reserve what the counts
// claim, and the report stays balanced.
TEST(Limits, DeepFragmentsAndBinaryCountsPastTheEnd) {
  const std::string deep =
      "{\\rtf1\\ansi " + std::string(1000000, '{') + "deep" + std::string(1000000, '}') + "}";
  const std::string pastEnd[] = {
      "{\\rtf1\\ansi {\\pict\\bin99999999999999999999999 abc}tail}",
      "{\\rtf1\\ansi {\\pict\\bin2147483647 abc}tail}",
      "{\\rtf1\\ansi before\\bin100000 ab{c",
  };
  VUdORO report;
  VUdOROOptions options = report.Options();
  options.Include(qoKeepFrtfPar);
  report.SetOptions(options);
  for (const std::string& fragment :
       std::vector<std::string>{deep, pastEnd[0], pastEnd[1], pastEnd[2]}) {
    SCOPED_TRACE(fragment.substr(0, 40));
    report.ClearVars();
    report.CreateVar(u"v", FromUtf8(fragment));
    const std::string out = Report(report, PipeTemplate("x|FRTF(v)|y"));
    int depth = 0, lowest = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\\' && out.compare(i + 1, 3, "bin") == 0) break;  // data follows
      if (out[i] == '\\')
        ++i;
      else if (out[i] == '{')
        ++depth;
      else if (out[i] == '}')
        lowest = std::min(lowest, --depth);
    }
    EXPECT_GE(lowest, 0);
    EXPECT_NE(out.find('y'), std::string::npos);
    if (fragment == deep) {
      EXPECT_NE(out.find("deep"), std::string::npos);
    }
  }
  // In the template's own header group, a count past the end takes the
  // rest of the template with it: the groups it opened never close, and
  // the run says so instead of writing half a document.
  const char* open[] = {"2 groups", "2 groups", "1 group"};
  for (size_t i = 0; i < std::size(pastEnd); ++i) {
    SCOPED_TRACE(pastEnd[i]);
    EXPECT_THROW_MSG(
        Report(report, pastEnd[i]), EBadRtfFormat,
        std::string("Unbalanced report: the template leaves ") + open[i] + " open at its end");
  }
}

// The CRC a PNG chunk ends with, over its type and data.
uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// A picture whose header claims more pixels than the decoded bitmap may
// hold fails cleanly instead of allocating it: from a graphic field the
// run fails, from a file the report says it cannot load it.
TEST(Limits, PicturesClaimingHugeSizes) {
  std::string png = test::MakePng(4, 4);
  for (int at : {16, 20}) png[at] = 0, png[at + 1] = 0, png[at + 2] = '\xFF', png[at + 3] = '\xFF';
  const uint32_t crc = Crc32(std::string_view(png).substr(12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  std::string bmp = test::MakeBmp(4, 4);
  for (int at : {18, 22}) bmp[at] = '\xA0', bmp[at + 1] = '\x86', bmp[at + 2] = 1, bmp[at + 3] = 0;
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {{png, "Picture too large: 65535 x 65535 pixels"},
               {bmp, "Picture too large: 100000 x 100000 pixels"}};
  test::ScratchDir dir;
  VUdORO report;
  for (const auto& c : cases) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->SetName(u"P");
    ds->AddField(u"Photo", TFieldType::ftGraphic);
    ds->Append();
    ds->SetBytes(0, c.bytes);
    std::vector<TDataSet*> data{ds.get()};
    EXPECT_THROW_MSG(Report(report, PipeTemplate("|FIMG(P.Photo)|"), data), EInvalidGraphic,
                     c.message);
    test::WriteFile(dir / "huge.png", c.bytes);
    report.ClearVars();
    report.CreateVar(u"file", FromUtf8((dir / "huge.png").string()));
    EXPECT_NE(Report(report, PipeTemplate("|FIMG(file)|")).find("#Can't load file "),
              std::string::npos);
  }
}

// Bytes of `size` whose start is `head`: the rest reads as zeros from
// pages the system shares, so a cell of hundreds of megabytes costs no
// memory of its own until something copies it.
class ZeroTail {
 public:
  ZeroTail(const std::string& head, size_t size) : FSize(size) {
    FData = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
    if (FData != MAP_FAILED) std::memcpy(FData, head.data(), head.size());
  }
  ~ZeroTail() {
    if (FData != MAP_FAILED) munmap(FData, FSize);
  }
  bool ok() const { return FData != MAP_FAILED; }
  std::string_view bytes() const { return {static_cast<const char*>(FData), FSize}; }

 private:
  void* FData;
  size_t FSize;
};

// A cell of 200 MB (zero bytes to the end of the file) is refused where it
// stands, before it becomes a value or room is made for it; in JSON a
// string one byte over the limit is refused before it is unescaped.
TEST(Limits, DataFileCellsBeyondTheLimit) {
  const std::string csvMessage =
      "big.csv:2:2: the cell is longer than the limit of 64 MiB (67108864 bytes)";
  ZeroTail huge("Id,Text\n1,", size_t{200} << 20);
  ASSERT_TRUE(huge.ok());
  EXPECT_THROW_MSG(ParseCsvDataSet(huge.bytes(), "big.csv", u"B", TFormatSettings()),
                   EDataSourceError, csvMessage);

#ifndef RTFREPORT_NO_JSON
  const std::string json =
      "[{\"Id\": 1, \"Text\": \"" + std::string(kMaxCellBytes + 1, 'x') + "\"}]";
  EXPECT_THROW_MSG(ParseJsonDataSet(json, "big.json", u"B", TFormatSettings()), EDataSourceError,
                   "big.json:1:20: row 1: the cell is longer than the limit of 64 MiB (67108864 "
                   "bytes)");
#endif
  // Below the limit all is as ever.
  auto ds = ParseCsvDataSet("Id,Text\n1," + std::string(1000, 'x') + "\n", "ok.csv", u"B",
                            TFormatSettings());
  EXPECT_EQ(ds->Fields(1).AsString().size(), 1000u);
}

}  // namespace
}  // namespace rtfreport
