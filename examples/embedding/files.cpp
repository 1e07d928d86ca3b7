// A template file, data from the tool's sources, typed variables and an
// option, the report to a file and to a stream.
//
//   files_example TEMPLATE.rtf DATA.csv OUT.doc
// e.g. with examples/letter/letter.rtf and examples/letter/customers.csv.
#include <cstdio>
#include <exception>
#include <memory>

#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/data_source.h>

using namespace rtfreport;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: files_example TEMPLATE.rtf DATA.csv OUT.doc\n");
    return 2;
  }
  try {
    // [report]
    VUdORO report;
    report.SetFormatSettings(LocaleFormatSettings("en_US"));
    report.SetLang(1033);                  // values marked as US English
    report.SetInFile(FromUtf8(argv[1]));   // read again at every run
    report.SetOutFile(FromUtf8(argv[3]));  // "outfile.doc" when not set
    // [report]

    // [data]
    // The same source texts as the tool's -d: a .csv or .json file, a
    // database table or query, with "&master=M&link=F" for a detail.
    std::unique_ptr<TDataSet> customers =
        OpenDataSource(argv[2], u"Customers", report.FormatSettings());
    TDataSet* dataSets[] = {customers.get()};  // in order: the first is alias A
    // [data]

    // [variables]
    report.CreateVar(u"sender", u"Nora Byrne, Accounts");      // a string
    report.CreateVar(u"today", EncodeDate(2024, 3, 1), true);  // a date (time ignored)
    report.CreateVar(u"copies", 2.0);                          // a number
    report.CreateVar(u"draft", false);                         // a boolean
    // [variables]

    // [options]
    VUdOROOptions options = report.Options();
    options.Include(qoClearMissedFields);  // a misspelt keyword disappears
    report.SetOptions(options);
    report.SetTrueValue(u"Yes");  // FBOOL and boolean fields
    report.SetFalseValue(u"No");
    // [options]

    // [run]
    report.Execute(dataSets);  // to OutFile

    TMemoryStream out;  // or a TFileStream, or a stream of your own
    report.ExecuteStream(dataSets, out);
    std::printf("%lld bytes, the same report: %s\n", static_cast<long long>(out.Size()),
                report.ExecuteSuccessful() ? "yes" : "no");
    // [run]
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "files_example: %s\n", e.what());
    return 1;
  }
}
