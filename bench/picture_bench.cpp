// Pictures: a catalogue of 1,000 records with a 640 x 480 JPEG photo each,
// printed through the value writer as a report prints a graphic field, in
// both metafile forms, hex and binary; and the hex writing alone against a
// plain copy of the same number of bytes. Output goes to a stream that
// counts and discards it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "support/picture_samples.h"
#include <rtfreport/engine/render/picture_writer.h>
#include <rtfreport/engine/render/value_writer.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

class TCountingStream : public bench::TNullStream {
 public:
  int64_t Write(const void*, int64_t count) override {
    FBytes += count;
    return count;
  }
  int64_t Bytes() const { return FBytes; }

 private:
  int64_t FBytes = 0;
};

// A report whose header tables exist outside a run, as the picture borders
// need them.
struct TBenchReport : VUdORO {
  TBenchReport() { BeginHeaderTables(); }
  ~TBenchReport() override { EndHeaderTables(); }
};

// A photo-like 640 x 480 JPEG: smooth gradients with some detail.
std::string Photo() {
  const int w = 640, h = 480;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / w);
      p[1] = static_cast<uint8_t>(y * 255 / h);
      p[2] = static_cast<uint8_t>((x * y) % 251);
    }
  return test::EncodeJpeg(px, w, h, 85);
}

constexpr int kRecords = 1000;

void BM_Catalogue(benchmark::State& state) {
  const bool wmf = state.range(0) != 0, binary = state.range(1) != 0;
  TMemoryDataSet catalogue;
  catalogue.AddField(u"Photo", TFieldType::ftGraphic);
  const std::string photo = Photo();
  for (int i = 0; i < kRecords; ++i) {
    catalogue.Append();
    catalogue.SetBytes(0, photo);
  }
  TBenchReport report;
  VUdOROOptions options;
  if (wmf) options.Include(qoGraphicsWmfCompatible);
  if (binary) options.Include(qoGraphicsBinary);
  report.SetOptions(options);
  TCountingStream out;
  TQvValueWriter writer(report, out);
  TQvFieldFormat format;
  TField& field = catalogue.Fields(0);
  for (auto _ : state) {
    for (catalogue.First(); !catalogue.Eof(); catalogue.Next())
      writer.WriteFieldValue(field, format, u"\\par ");
  }
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(kRecords),
                                                    benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(out.Bytes());
  state.SetLabel(std::string(wmf ? "wmf" : "emf") + (binary ? " bin" : " hex"));
}
BENCHMARK(BM_Catalogue)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The hex text of a 1.8 MB metafile (a 640 x 480 picture) against copying
// the same 3.6 MB of output.
void BM_HexData(benchmark::State& state) {
  TBenchReport report;
  report.SetOptions({});
  std::string bytes(640 * 480 * 3 + 200, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 9));
  TCountingStream out;
  for (auto _ : state) WritePictData(report, out, bytes);
  state.SetBytesProcessed(out.Bytes());
}
BENCHMARK(BM_HexData)->Unit(benchmark::kMicrosecond);

void BM_CopyOfTheSameOutput(benchmark::State& state) {
  const std::string bytes(2 * (640 * 480 * 3 + 200), 'A');
  TCountingStream out;
  for (auto _ : state) {
    std::string copy(bytes.size(), '\0');
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    out.WriteBytes(copy);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(out.Bytes());
}
BENCHMARK(BM_CopyOfTheSameOutput)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rtfreport

BENCHMARK_MAIN();
