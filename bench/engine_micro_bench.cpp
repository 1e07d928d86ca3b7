// The engine's stages one at a time, each on input made here so that the
// numbers do not depend on files lying around:
//   template reading   a large keyword-free template through a whole run
//                      (compile, execute, copy to the output), MB/s of template
//   txt2rtf            plain text to RTF bytes, MB/s of text (UTF-16 units x 2)
//   field printing     TQvValueWriter::WriteFieldValue on a text and a float
//                      field of an in-memory dataset, values/s
//   expressions        a small arithmetic keyword, once evaluated from its text
//                      (classified, parsed, evaluated) and once per record as a
//                      compiled expression block inside a scan
// WriteFormattedValue for plain text and FFIX is measured in format_bench.cpp.
// Merging RTF fragments (FRTF) is not measured: the engine has no fragment
// merger yet.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/render/txt2rtf.h>
#include <rtfreport/engine/render/value_writer.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

using bench::TNullStream;

void PrepareReport(VUdORO& report) {
  report.SetFormatSettings(LocaleFormatSettings("en_US"));
  report.SetLang(1033);
}

// --- Template reading ----------------------------------------------------------------

// A letter-like document of about `bytes` bytes: paragraphs with groups,
// control words, escaped characters and hex letters, but no keyword.
std::string KeywordFreeTemplate(size_t bytes) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New "
      "Roman;}}\n{\\colortbl;\\red255\\green0\\blue0;}\n";
  const std::string paragraph =
      "\\pard\\plain\\f1\\fs22 Sehr geehrte Damen und Herren, wir danken Ihnen f\\'fcr Ihre "
      "Bestellung {\\b Nr. 4711} vom {\\i 12.05.2010} und best\\'e4tigen Preise in \\{EUR\\} "
      "und Mengen\\tab wie vereinbart.\\par\n";
  while (rtf.size() + paragraph.size() < bytes) rtf += paragraph;
  rtf += "}\n";
  return rtf;
}

void BM_TemplateReading(benchmark::State& state) {
  const std::string rtf = KeywordFreeTemplate(static_cast<size_t>(state.range(0)));
  VUdORO report;
  PrepareReport(report);
  report.SetTemplateBuffer(rtf);  // kept for every run, compiled by each
  TMemoryStream out;
  for (auto _ : state) {
    report.ExecuteStream({}, out);
    benchmark::DoNotOptimize(out.Size());
  }
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(rtf.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TemplateReading)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// --- txt2rtf -------------------------------------------------------------------------

void Txt2Rtf(benchmark::State& state, std::u16string_view unit) {
  std::u16string text;
  while (text.size() < 64 * 1024) text += unit;
  const TCodePage& page = CodePage1252();
  std::string out;
  for (auto _ : state) {
    out.clear();
    AppendTxt2Rtf(out, text, page, false);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(text.size() * 2) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Txt2Rtf_Ascii(benchmark::State& state) {
  Txt2Rtf(state, u"Alfreds Futterkiste, Obere Str. 57, Berlin 12209. ");
}
BENCHMARK(BM_Txt2Rtf_Ascii);

// Names of the customer workload: accented letters and the three characters
// RTF escapes.
void BM_Txt2Rtf_Accented(benchmark::State& state) {
  Txt2Rtf(state, u"Jos\u00E9 M\u00FCller, {Curly} Back\\slash Caf\u00E9 S\u00E3o Paulo \u00D6l. ");
}
BENCHMARK(BM_Txt2Rtf_Accented);

// --- Field printing ------------------------------------------------------------------

void PrintField(benchmark::State& state, TFieldType type, int32_t fmtnumber) {
  VUdORO report;
  PrepareReport(report);
  TMemoryDataSet ds;
  ds.SetFormatSettings(report.FormatSettings());
  ds.AddField(u"V", type);
  ds.Append();
  if (type == TFieldType::ftFloat)
    ds.SetFloat(0, 1234567.891);
  else
    ds.SetString(0, u"Fran\u00E7ois {Curly} M\u00FCller & S\u00F6hne");
  ds.First();
  TQvFieldFormat format;
  format.fmtnumber = fmtnumber;
  format.precision = 18;
  format.decimals = 2;
  TNullStream out;
  TQvValueWriter writer(report, out);
  TField& field = ds.Fields(0);
  for (auto _ : state) writer.WriteFieldValue(field, format, u"\\cell ");
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WriteFieldValue_String(benchmark::State& state) {
  PrintField(state, TFieldType::ftString, fmtNOFORMAT);
}
BENCHMARK(BM_WriteFieldValue_String);

void BM_WriteFieldValue_Float(benchmark::State& state) {
  PrintField(state, TFieldType::ftFloat, fmtNOFORMAT);
}
BENCHMARK(BM_WriteFieldValue_Float);

void BM_WriteFieldValue_FloatFFIX(benchmark::State& state) {
  PrintField(state, TFieldType::ftFloat, fmtFFIX);
}
BENCHMARK(BM_WriteFieldValue_FloatFFIX);

// --- Expressions ---------------------------------------------------------------------

// One keyword from its text, compiled and run on its own, as --eval sees it.
void BM_EvaluateKeyword(benchmark::State& state) {
  VUdORO report;
  PrepareReport(report);
  report.CreateVar(u"Price", 12.5L);
  report.CreateVar(u"Qty", 3.0L);
  const std::u16string keyword = u"Price*Qty+2";  // as the compile pass leaves it: no blanks
  for (auto _ : state) {
    report.EvaluateKeyword({}, keyword, [](const TQvUDFArg& value) {
      benchmark::DoNotOptimize(AsVariableArg(value)->AsFloat());
    });
  }
  state.counters["keywords/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvaluateKeyword);

// The same kind of keyword compiled once and evaluated for every record of a
// scan: the execution pass's expression blocks, with a field operand.
void BM_ExpressionBlockPerRecord(benchmark::State& state) {
  const int64_t records = state.range(0);
  VUdORO report;
  PrepareReport(report);
  report.CreateVar(u"Rate", 1.25L);
  TMemoryDataSet ds;
  ds.SetName(u"A");
  ds.SetFormatSettings(report.FormatSettings());
  ds.AddField(u"Qty", TFieldType::ftFloat);
  ds.Reserve(records);
  for (int64_t i = 0; i < records; ++i) {
    ds.Append();
    ds.SetFloat(0, static_cast<double>(i % 97));
  }
  const std::string rtf = "{\\rtf1\\ansi \\\\SCAN(A)\\\\\\\\A.Qty * Rate + 2\\\\ \\\\ENDSCAN\\\\}";
  TDataSet* list[] = {&ds};
  report.SetTemplateBuffer(rtf);
  TMemoryStream out;
  for (auto _ : state) {
    report.ExecuteStream(list, out);
    benchmark::DoNotOptimize(out.Size());
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExpressionBlockPerRecord)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rtfreport

BENCHMARK_MAIN();
