// FRTF merge throughput:
//   large fragment   one fragment of about 20 MB, made at run time by
//                    repeating the documents of ../shared/corpus/rtf (never
//                    stored), merged into a report with tables of its own;
//                    MB/s of fragment, beside the template reader's MB/s on
//                    the same bytes read as a keyword-free template
//   small notes      100,000 one-paragraph notes merged one after another,
//                    notes/s, and how far the resident set rose (the merge
//                    tables must not grow with notes that bring nothing new)
// Skipped with a message when ../shared is absent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include <rtfreport/engine/render/render_handover.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;

// A report between runs whose header tables are the benchmark's own.
struct MergeReport : VUdORO {
  mutable TQvFontStringList fonts;
  mutable TQvColorStringList colors;
  mutable TStringList styles;
  MergeReport() {
    fonts.Add(u"{\\f0\\fswiss Arial;}");
    fonts.Add(u"{\\f1\\froman Times New Roman;}");
    colors.Add(u";");
    colors.Add(u"\\red0\\green0\\blue0;");
    styles.Add(u"{\\s0\\ql Normal;}");
  }
  TQvFontStringList* RTFFont() const override { return &fonts; }
  TQvColorStringList* RTFColor() const override { return &colors; }
  TStringList* RTFStyle() const override { return &styles; }
};

// Swallows what is written but keeps count, and lets the merge seek back
// within it.
class TCountingStream : public TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override {
    FPos += count;
    FSize = std::max(FSize, FPos);
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    FPos = origin == TSeekOrigin::soBeginning ? offset
           : origin == TSeekOrigin::soCurrent ? FPos + offset
                                              : FSize + offset;
    return FPos;
  }
  int64_t Size() override { return FSize; }
  void SetSize(int64_t size) override { FSize = size; }

 private:
  int64_t FPos = 0;
  int64_t FSize = 0;
};

// Whether the merge reads `doc` to its end: no 0 byte, and no control
// symbol at which reading stops (one would end the merge of the whole
// repeated fragment there).
bool ReadsToTheEnd(const std::string& doc) {
  if (doc.find('\0') != std::string::npos) return false;
  for (size_t i = doc.find('\\'); i != std::string::npos; i = doc.find('\\', i + 2)) {
    if (i + 1 >= doc.size()) return false;
    const char c = doc[i + 1];
    if (!isalpha(static_cast<unsigned char>(c)) &&
        std::string_view("'*-\\_{}~\r\n").find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

// The corpus documents without a typed backslash (which a template would
// read as a keyword) that the merge reads to their end, repeated inside one group up to `bytes`.
std::string LargeFragment(size_t bytes) {
  const fs::path dir = fs::path(RTFREPORT_SOURCE_DIR) / ".." / "shared" / "corpus" / "rtf";
  if (!fs::exists(dir)) return {};
  std::vector<std::string> docs;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string doc = ss.str();
    if (doc.find("\\\\") == std::string::npos && doc.find("\\'5c") == std::string::npos &&
        ReadsToTheEnd(doc))
      docs.push_back(doc);
  }
  if (docs.empty()) return {};
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n";
  for (size_t i = 0; rtf.size() < bytes; ++i) rtf += docs[i % docs.size()] + "\n";
  return rtf + "}";
}

const std::string& Fragment() {
  static const std::string rtf = LargeFragment(20 << 20);
  return rtf;
}

void BM_MergeLargeFragment(benchmark::State& state) {
  if (Fragment().empty()) {
    state.SkipWithError("../shared/corpus/rtf is absent");
    return;
  }
  TCountingStream out;
  int64_t written = 0;
  for (auto _ : state) {
    MergeReport report;
    const int64_t before = out.Position();
    MergeRtfFragment(report, out, Fragment(), false);
    written = out.Position() - before;
  }
  // How much of the fragment reached the output (its header groups do not).
  state.counters["out/in"] = static_cast<double>(written) / static_cast<double>(Fragment().size());
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(Fragment().size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MergeLargeFragment)->Unit(benchmark::kMillisecond)->Iterations(3);

// The template reader over the same bytes, for comparison.
void BM_TemplateReadingSameBytes(benchmark::State& state) {
  if (Fragment().empty()) {
    state.SkipWithError("../shared/corpus/rtf is absent");
    return;
  }
  VUdORO report;
  report.SetTemplateBuffer(Fragment());
  TMemoryStream out;
  for (auto _ : state) {
    out.Clear();
    report.ExecuteStream({}, out);
    benchmark::DoNotOptimize(out.Size());
  }
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(Fragment().size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TemplateReadingSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// One note per record, as a scan over a memo column merges them.
void BM_MergeSmallNotes(benchmark::State& state) {
  const std::string note =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}{\\colortbl "
      ";\\red255\\green0\\blue0;}{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1\\pard\\sa200"
      "\\sl276\\slmult1\\cf1\\f0\\fs22\\lang9 Delivered on time, \\b two\\b0  parcels.\\par}";
  const int64_t notes = state.range(0);
  bench::TNullStream out;
  long rise = 0;
  for (auto _ : state) {
    MergeReport report;
    const long before = ResidentKiB();
    for (int64_t i = 0; i < notes; ++i) MergeRtfFragment(report, out, note, false);
    rise = ResidentKiB() - before;
  }
  state.counters["notes/s"] =
      benchmark::Counter(static_cast<double>(notes), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["RSS rise KiB"] = static_cast<double>(rise);
}
BENCHMARK(BM_MergeSmallNotes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rtfreport

BENCHMARK_MAIN();
