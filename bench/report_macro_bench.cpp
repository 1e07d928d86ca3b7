// The customer-list report end to end, from an in-memory dataset: eight
// fields per customer (five texts with accented letters and the characters
// RTF must escape, a balance under FFIX, a date under FDTM, a boolean as
// Yes/No) and a SUM printed after the table. The template is the shared
// workload ../shared/bench/customers.rtf (dataset alias C).
//
//   report_macro_bench [--template FILE] [--out FILE] [N ...]
//
// --out keeps the (last) report for a look; by default it goes to a
// temporary file that is deleted at the end.
//
// For each N (default 1000 10000 100000) it builds the dataset, runs the
// report once into a file and prints records per second and memory: the
// dataset's own bytes, and how far the process's peak resident set rose
// during the run alone (the kernel's high-water mark is reset before each
// run). That rise must stay flat as N grows: the report streams into the
// output file, never into memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/ustring.h>

namespace {

using namespace rtfreport;

#ifndef RTFREPORT_SOURCE_DIR
#define RTFREPORT_SOURCE_DIR "."
#endif

// Invented names, in the spirit of the shared generator.
const char* const kFirst[] = {"José",  "François", "Jürgen", "Zoë",   "Søren", "Björn",
                              "Renée", "Noël",     "Anna",   "Peter", "Maria", "Olga"};
const char* const kLast[] = {"Müller", "Gómez",    "Lefèvre", "Åberg", "Smith", "Novak",
                             "Dubois", "Schröder", "Núñez",   "Rossi", "Weiß",  "Olsen"};
const char* const kCompany[] = {"%s GmbH",        "%s & Söhne",        "%s S.A.", "Café %s",
                                "{Curly} %s Inc", "Back\\slash %s AG", "%s Ltd",  "%s Ölhandel"};
const char* const kPlace[][2] = {{"Zürich", "Schweiz"},        {"Genève", "Schweiz"},
                                 {"München", "Deutschland"},   {"Montréal", "Canada"},
                                 {"São Paulo", "Brasil"},      {"Kraków", "Polska"},
                                 {"Back\\Town {x}", "Nowhere"}};

template <size_t N>
const char* Pick(std::mt19937& rnd, const char* const (&list)[N]) {
  return list[rnd() % N];
}

std::unique_ptr<TMemoryDataSet> MakeCustomers(int64_t count, const TFormatSettings& fs) {
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->SetName(u"C");
  ds->SetFormatSettings(fs);
  ds->AddField(u"CustomerID", TFieldType::ftString);
  ds->AddField(u"CompanyName", TFieldType::ftString);
  ds->AddField(u"ContactName", TFieldType::ftString);
  ds->AddField(u"City", TFieldType::ftString);
  ds->AddField(u"Country", TFieldType::ftString);
  ds->AddField(u"Balance", TFieldType::ftFloat);
  ds->AddField(u"Since", TFieldType::ftDate);
  ds->AddField(u"Active", TFieldType::ftBoolean);
  ds->Reserve(count);
  std::mt19937 rnd(20240601);
  const TDateTime day0 = EncodeDate(1990, 1, 1);
  char buf[128];
  for (int64_t i = 1; i <= count; ++i) {
    ds->Append();
    std::snprintf(buf, sizeof buf, "C%07lld", static_cast<long long>(i));
    ds->SetStringUtf8(0, buf);
    std::snprintf(buf, sizeof buf, Pick(rnd, kCompany), Pick(rnd, kLast));
    ds->SetStringUtf8(1, buf);
    std::snprintf(buf, sizeof buf, "%s %s", Pick(rnd, kFirst), Pick(rnd, kLast));
    ds->SetStringUtf8(2, buf);
    const auto& place = kPlace[rnd() % std::size(kPlace)];
    ds->SetStringUtf8(3, place[0]);
    ds->SetStringUtf8(4, place[1]);
    ds->SetFloat(5, (static_cast<int64_t>(rnd() % 2250001) - 250000) / 100.0);
    ds->SetDateTime(6, day0 + static_cast<double>(rnd() % 12784));
    ds->SetBoolean(7, rnd() % 5 != 0);
  }
  ds->First();
  return ds;
}

// Resident set now and its high-water mark, in KiB, from /proc.
long StatusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return -1;
}

// Writing 5 to clear_refs resets the high-water mark to the current RSS.
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

void RunOne(int64_t count, const std::string& templatePath, const std::string& outPath) {
  const TFormatSettings fs = LocaleFormatSettings("en_US");
  std::unique_ptr<TMemoryDataSet> ds = MakeCustomers(count, fs);
  VUdORO report;
  report.SetFormatSettings(fs);
  report.SetTrueValue(u"Yes");
  report.SetFalseValue(u"No");
  report.SetInFile(FromUtf8(templatePath));
  report.SetOutFile(FromUtf8(outPath));
  TDataSet* list[] = {ds.get()};

  const bool peakReset = ResetPeak();
  const long before = StatusKiB("VmRSS");
  const auto t0 = std::chrono::steady_clock::now();
  report.Execute(list);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long peak = StatusKiB("VmHWM");
  const auto bytes = std::filesystem::file_size(outPath);

  std::printf(
      "%9lld records  %7.3f s  %10.0f records/s  report %7.1f MB  dataset %7.1f MB  "
      "run peak rise %s%7.1f MB\n",
      static_cast<long long>(count), seconds, count / seconds, bytes / 1e6, ds->MemoryUsed() / 1e6,
      peakReset ? "" : "(peak not reset) ", (peak - before) / 1024.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string templatePath = std::string(RTFREPORT_SOURCE_DIR) + "/../shared/bench/customers.rtf";
  std::string outPath =
      (std::filesystem::temp_directory_path() / "rtfreport-macro-bench.doc").string();
  bool keepOut = false;
  std::vector<int64_t> counts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--template" && i + 1 < argc) {
      templatePath = argv[++i];
    } else if (arg == "--out" && i + 1 < argc) {
      outPath = argv[++i];
      keepOut = true;
    } else if (!arg.empty() && arg[0] != '-') {
      counts.push_back(std::atoll(arg.c_str()));
    } else {
      std::fprintf(stderr, "usage: %s [--template FILE] [--out FILE] [N ...]\n", argv[0]);
      return 2;
    }
  }
  if (counts.empty()) counts = {1000, 10000, 100000};
  if (!std::filesystem::exists(templatePath)) {
    std::fprintf(stderr, "template %s not found (pass --template)\n", templatePath.c_str());
    return 2;
  }
  try {
    for (int64_t count : counts) RunOne(count, templatePath, outPath);
  } catch (const rtfreport::Exception& e) {
    std::fprintf(stderr, "report failed: %s: %s\n", e.ClassName(), e.what());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("process peak resident set %.1f MB\n", usage.ru_maxrss / 1024.0);
  if (!keepOut) std::filesystem::remove(outPath);
  return 0;
}
