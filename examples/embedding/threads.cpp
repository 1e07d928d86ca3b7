// Reports on several threads: one report object per thread, and datasets
// of their own; the function list is shared.
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

using namespace rtfreport;

int main() {
  // [threads]
  TQvUDFList functions;  // shared: attaching it to reports on several threads is safe
  const std::string templateRtf =
      "{\\rtf1\\ansi Region \\\\region\\\\: "
      "\\\\SCAN(Sales), SUM(Sales.Amount, total)\\\\\\\\ENDSCAN\\\\\\\\total\\\\\\par }";
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      try {
        TMemoryDataSet sales;  // each thread's own: a dataset serves one run at a time
        sales.SetName(u"Sales");
        sales.AddField(u"Amount", TFieldType::ftFloat);
        for (int i = 1; i <= 10; ++i) {
          sales.Append();
          sales.SetFloat(0, (t + 1) * i);
        }
        VUdORO report;  // one report object per thread
        report.SetUDFList(&functions);
        report.SetTemplateBuffer(templateRtf);
        report.CreateVar(u"region", IntToStr(t + 1));
        TDataSet* dataSets[] = {&sales};
        TMemoryStream out;
        report.ExecuteStream(dataSets, out);
        results[t] = out.Bytes();
      } catch (const std::exception& e) {
        results[t] = std::string("failed: ") + e.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // [threads]
  for (const std::string& r : results) std::printf("%s\n", r.c_str());
  return 0;
}
