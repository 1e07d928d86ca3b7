// Templates written to make a careless engine slow: each is a whole run
// (compile, execute, write) on a template made here, reported as time per MB
// of template. Work that grows faster than the template shows as a time per
// MB that climbs with the size argument; every shape runs at two sizes for
// that reason. Keywords are typed between backslashes, which the word
// processor writes as "\\" in RTF.
//   nested IFs        one paragraph of N blocks each inside the last, all
//                     taken, or the outermost left out, or each nested in
//                     the ELSE part of a block whose first part is left out
//   keywords          one paragraph of N keywords
//   keyword-free line one line of N bytes of prose without a paragraph mark
//   unclosed braces   N "{" that never close, with text between them
//   large template    paragraphs with three keywords each, N bytes in all
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/locale_settings.h>

namespace rtfreport {
namespace {

using bench::TNullStream;

const std::string kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n\\pard\\plain\\f0 ";

std::string NestedIfs(int64_t n, bool leftOut) {
  std::string rtf = kHead;
  for (int64_t i = 0; i < n; ++i)
    rtf += (i == 0 && leftOut) ? "\\\\IF(1=0)\\\\ {\\b x}" : "\\\\IF(1=1)\\\\ {\\b x}";
  for (int64_t i = 0; i < n; ++i) rtf += "\\\\ENDIF\\\\";
  return rtf + "\\par}\n";
}

// Each block's first part left out, the next level nested in its ELSE part.
std::string NestedElses(int64_t n) {
  std::string rtf = kHead;
  for (int64_t i = 0; i < n; ++i) rtf += "\\\\IF(1=0)\\\\ {\\b x}\\\\ELSE\\\\ ";
  for (int64_t i = 0; i < n; ++i) rtf += "\\\\ENDIF\\\\";
  return rtf + "\\par}\n";
}

std::string ManyKeywords(int64_t n) {
  std::string rtf = kHead;
  for (int64_t i = 0; i < n; ++i) rtf += "\\\\\"ab\"\\\\ ";
  return rtf + "\\par}\n";
}

std::string KeywordFreeLine(int64_t bytes) {
  std::string rtf = kHead;
  while (static_cast<int64_t>(rtf.size()) < bytes) rtf += "lorem ipsum dolor sit amet ";
  return rtf + "\\par}\n";
}

std::string UnclosedBraces(int64_t n) {
  std::string rtf = kHead;
  for (int64_t i = 0; i < n; ++i) rtf += "{\\i text ";
  return rtf + "\\par\n";
}

std::string LargeTemplate(int64_t bytes) {
  std::string rtf = kHead;
  const std::string paragraph =
      "\\pard Dear customer, {\\b order} \\\\\"4711\"\\\\ of \\\\\"2010-05-12\"\\\\ is confirmed "
      "at "
      "\\\\12.5*4\\\\ \\{EUR\\} as agreed.\\par\n";
  while (static_cast<int64_t>(rtf.size()) < bytes) rtf += paragraph;
  return rtf + "}\n";
}

void RunWhole(benchmark::State& state, const std::string& rtf) {
  VUdORO report;
  report.SetFormatSettings(LocaleFormatSettings("en_US"));
  report.SetLang(1033);
  report.SetTemplateBuffer(rtf);
  TNullStream out;
  for (auto _ : state) report.ExecuteStream({}, out);
  const double mb = static_cast<double>(rtf.size()) / 1e6;
  state.counters["MB"] = mb;
  state.counters["s/MB"] = benchmark::Counter(
      mb, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_NestedIfsTaken(benchmark::State& state) {
  RunWhole(state, NestedIfs(state.range(0), false));
}
void BM_NestedIfsLeftOut(benchmark::State& state) {
  RunWhole(state, NestedIfs(state.range(0), true));
}
void BM_NestedElses(benchmark::State& state) {
  RunWhole(state, NestedElses(state.range(0)));
}
void BM_KeywordsInOneParagraph(benchmark::State& state) {
  RunWhole(state, ManyKeywords(state.range(0)));
}
void BM_KeywordFreeLine(benchmark::State& state) {
  RunWhole(state, KeywordFreeLine(state.range(0)));
}
// A template whose groups never close is refused before any output: what is
// measured is how fast the refusal comes.
void BM_UnclosedBraces(benchmark::State& state) {
  const std::string rtf = UnclosedBraces(state.range(0));
  VUdORO report;
  report.SetTemplateBuffer(rtf);
  TNullStream out;
  for (auto _ : state) {
    try {
      report.ExecuteStream({}, out);
      state.SkipWithError("the unbalanced template was not refused");
      return;
    } catch (const EBadRtfFormat&) {
    }
  }
}
void BM_LargeTemplate(benchmark::State& state) {
  RunWhole(state, LargeTemplate(state.range(0)));
}

BENCHMARK(BM_NestedIfsTaken)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedIfsLeftOut)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedElses)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordsInOneParagraph)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordFreeLine)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedBraces)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeTemplate)
    ->Arg(5 << 20)
    ->Arg(50 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace rtfreport

BENCHMARK_MAIN();
