// The value writer on its hot path: one printed value, written to a stream
// that discards it, so only formatting and escaping are measured. The
// "allocs" counter is heap allocations per printed value.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "bench/bench_support.h"
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/render/value_writer.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/stream.h>

namespace {
// The replaced global operator new counts allocations here for the whole program. Run prints one
// value repeatedly and reports how far the counter rose, averaged over the iterations. The
// benchmarks below only choose the text and the format.
long gAllocations = 0;
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// A zero size asks for one byte, since malloc(0) may return null, while operator new must return a
// valid pointer or throw.
void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both delete forms must use free, because the memory comes from malloc.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace rtfreport {
namespace {

using bench::TNullStream;

void Run(benchmark::State& state, std::u16string_view text, const TQvFieldFormat& format) {
  VUdORO report;
  report.SetFormatSettings(LocaleFormatSettings("en_US"));
  report.SetLang(1033);
  TNullStream out;
  TQvValueWriter writer(report, out);
  // This call comes before the counter is read, so first-time allocations stay out of the result.
  writer.WriteFormattedValue(text, format, u"\\b0 ");  // buffers grown
  const long before = gAllocations;
  for (auto _ : state) writer.WriteFormattedValue(text, format, u"\\b0 ");
  // kAvgIterations divides by the iteration count: 2000 allocations in 1000 iterations show as 2.
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(gAllocations - before),
                                                benchmark::Counter::kAvgIterations);
}

// Precision and decimals are the same throughout, so formats differ only in fmtnumber.
TQvFieldFormat Format(int32_t fmtnumber) {
  TQvFieldFormat f;
  f.fmtnumber = fmtnumber;
  f.precision = 18;
  f.decimals = 2;
  return f;
}

void BM_WriteFormattedValue_ShortText(benchmark::State& state) {
  Run(state, u"Alfreds Futterkiste", Format(fmtNOFORMAT));
}
BENCHMARK(BM_WriteFormattedValue_ShortText);

void BM_WriteFormattedValue_TextWithEscapes(benchmark::State& state) {
  // Mixes braces and a backslash, which RTF reserves, with a carriage return and a non-ASCII
  // letter.
  Run(state, u"Ana {Trujillo} \\ Emparedados y helados\r\u00E9", Format(fmtNOFORMAT));
}
BENCHMARK(BM_WriteFormattedValue_TextWithEscapes);

void BM_WriteFormattedValue_FFIX(benchmark::State& state) {
  Run(state, u"1234.5678", Format(fmtFFIX));
}
BENCHMARK(BM_WriteFormattedValue_FFIX);

void BM_WriteFormattedValue_FNUM_Long(benchmark::State& state) {
  Run(state, u"1234567890.125", Format(fmtFNUM));
}
BENCHMARK(BM_WriteFormattedValue_FNUM_Long);

}  // namespace
}  // namespace rtfreport

BENCHMARK_MAIN();
