// Loading a typed CSV file into a dataset, in bytes per second of CSV. The
// data is made up here, shaped like a customer list: short texts with
// accented letters, amounts with two decimals, ISO dates and booleans.
// Variants show the cost of quoted cells and of plain ASCII text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include <rtfreport/platform/format_settings.h>
#include <rtfreport/sources/csv_source.h>

namespace rtfreport {
namespace {

enum class Shape { kCustomers, kAscii, kQuoted };

std::string MakeCsv(int records, Shape shape) {
  static const char* const kCompanies[] = {"Back\\slash Dubois AG",   "{Curly} Novak Inc",
                                           "Müller & Söhne GmbH",     "Østergaard ApS",
                                           "Łódź Trading sp. z o.o.", "Acme Widgets Ltd"};
  static const char* const kContacts[] = {"Lena Olsen", "Renée Dubois", "José Gómez",
                                          "Zoë Smith",  "Jürgen Groß",  "Ann Lee"};
  static const char* const kCities[] = {"Genève", "Köln", "Zürich", "Paris", "Kraków", "Oslo"};
  static const char* const kCountries[] = {"Schweiz", "Deutschland", "France", "Polska", "Norge"};
  std::mt19937 random(42);
  auto pick = [&random](const auto& list) {
    std::string text = list[random() % std::size(list)];
    return text;
  };
  auto ascii = [](std::string text) {
    for (char& c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) c = 'x';
    }
    return text;
  };
  std::string csv =
      "CustomerID,CompanyName,ContactName,City,Country,Balance:number,Since:date,"
      "Active:boolean\r\n";
  for (int i = 0; i < records; ++i) {
    std::string company = pick(kCompanies), contact = pick(kContacts), city = pick(kCities);
    if (shape == Shape::kAscii) {
      company = ascii(company);
      contact = ascii(contact);
      city = ascii(city);
    }
    if (shape == Shape::kQuoted) company = "\"" + company + ", \"\"the\"\"\nfirm\"";
    char amount[32], date[16];
    std::snprintf(amount, sizeof amount, "%u.%02u", static_cast<unsigned>(random() % 100000),
                  static_cast<unsigned>(random() % 100));
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", 1990 + static_cast<unsigned>(random() % 35),
                  1 + static_cast<unsigned>(random() % 12),
                  1 + static_cast<unsigned>(random() % 28));
    csv += "C" + std::to_string(1000000 + i) + "," + company + "," + contact + "," + city + "," +
           pick(kCountries) + "," + amount + "," + date + "," +
           (random() % 2 != 0 ? "true" : "false") + "\r\n";
  }
  return csv;
}

void BM_ParseCsv(benchmark::State& state, Shape shape) {
  const std::string csv = MakeCsv(static_cast<int>(state.range(0)), shape);
  const TFormatSettings fs;
  for (auto _ : state) {
    auto dataSet = ParseCsvDataSet(csv, "bench.csv", u"C", fs);
    benchmark::DoNotOptimize(dataSet->RecordCount());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(csv.size()));
}

// The same load kept on one thread and split in two at the middle, from
// small files up: where the two lines cross is where splitting starts to
// pay (ParseCsvDataSet splits from a size chosen by this).
void BM_ParseCsvThreads(benchmark::State& state, bool split) {
  const std::string csv = MakeCsv(static_cast<int>(state.range(0)), Shape::kCustomers);
  const TFormatSettings fs;
  for (auto _ : state) {
    auto dataSet = ParseCsvDataSetSplit(csv, "bench.csv", u"C", fs,
                                        split ? csv.size() / 2 : std::string::npos);
    benchmark::DoNotOptimize(dataSet->RecordCount());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(csv.size()));
}

BENCHMARK_CAPTURE(BM_ParseCsv, customers, Shape::kCustomers)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseCsvThreads, one, false)
    ->RangeMultiplier(2)
    ->Range(2500, 80000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ParseCsvThreads, two, true)
    ->RangeMultiplier(2)
    ->Range(2500, 80000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ParseCsv, ascii, Shape::kAscii)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseCsv, quoted, Shape::kQuoted)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rtfreport

BENCHMARK_MAIN();
