// Reports on several threads: one report object per thread, sharing what
// may be shared (a function list, the template text). The sanitizer run
// builds this file with ThreadSanitizer as well, which reports any data race
// between the threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

constexpr int kThreads = 4;

// A template that calls a function of the shared list for every record.
const std::string kTemplate =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard "
    "\\\\SCAN(T)\\\\[\\\\TWICE(T.N)\\\\]\\\\ENDSCAN\\\\\\par}";

std::unique_ptr<TMemoryDataSet> Numbers(int first) {
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->SetName(u"T");
  ds->AddField(u"N", TFieldType::ftInteger);
  for (int i = 0; i < 50; ++i) {
    ds->Append();
    ds->SetInteger(0, first + i);
  }
  ds->First();
  return ds;
}

void AddTwice(TQvUDFList& list) {
  TQvUDF& twice = list.Functions().Add();
  twice.SetName(u"TWICE");
  twice.SetArgMinCount(1);
  twice.SetArgMaxCount(1);
  twice.SetResultType(udfrTQvReportVariable);
  twice.SetOnCalculate([](TObject*, const TQvUDFArgs& args, int32_t, TQvUDFArg result) {
    const TQvFieldArg* field = AsFieldArg(args[0]);
    const int64_t n = field != nullptr ? field->Field->AsInteger()
                                       : static_cast<int64_t>(AsVariableArg(args[0])->AsFloat());
    AsVariableArg(result)->SetAsInteger(2 * n);
  });
}

std::string Render(TQvUDFList& list, TDataSet& data) {
  VUdORO report;
  report.SetUDFList(&list);
  report.SetTemplateBuffer(kTemplate);
  TMemoryStream out;
  TDataSet* sets[] = {&data};
  report.ExecuteStream(sets, out);
  return out.Bytes();
}

// Reports created, run and destroyed on four threads at once, all attached
// to one function list: attaching and detaching must not race.
TEST(Threads, ReportsShareOneFunctionList) {
  TQvUDFList shared;
  AddTwice(shared);
  std::vector<std::unique_ptr<TMemoryDataSet>> data;
  std::vector<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    data.push_back(Numbers(t * 100));
    expected.push_back(Render(shared, *data.back()));
  }
  ASSERT_NE(expected[0].find(" 98]"), std::string::npos) << expected[0];
  ASSERT_NE(expected[3].find(" 698]"), std::string::npos) << expected[3];
  std::vector<std::string> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        const std::string out = Render(shared, *data[t]);
        if (out != expected[t]) got[t] = out;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], "") << "thread " << t;
}

// One compiled template, run by two report objects on two threads at once,
// each over its own dataset: the runs share the command stream and the
// block descriptors (taken and left-out branches, a left-out scan, an
// accumulator, fields resolved by each run) and keep everything they
// change to themselves.
TEST(Threads, OneCompiledTemplateRunsOnTwoThreadsAtOnce) {
  const std::string tpl =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard "
      "\\\\SCAN(T), SUM(T.N, S)\\\\{\\\\IF(T.N > 120)\\\\big \\\\T.N\\\\"
      "\\\\ELSE\\\\small\\\\ENDIF\\\\}"
      "\\\\SCAN(T), noeof, WHILE(T.N < 0)\\\\never\\\\ENDSCAN\\\\"
      "\\\\ENDSCAN\\\\ total \\\\S\\\\\\par}";
  std::vector<std::unique_ptr<TMemoryDataSet>> data;
  std::vector<std::string> expected;
  for (int first : {0, 100}) {
    data.push_back(Numbers(first));
    VUdORO fresh;
    fresh.SetTemplateBuffer(tpl);
    TMemoryStream out;
    TDataSet* sets[] = {data.back().get()};
    fresh.ExecuteStream(sets, out);
    expected.push_back(out.Bytes());
  }
  ASSERT_EQ(expected[0].find("big"), std::string::npos) << expected[0];
  ASSERT_NE(expected[1].find("{small}{big \\lang0 121}"), std::string::npos) << expected[1];
  ASSERT_NE(expected[1].find("149} total \\lang0 6225"), std::string::npos) << expected[1];

  VUdORO compiler;
  compiler.SetTemplateBuffer(tpl);
  compiler.SetKeepCompiled(true);
  TMemoryStream first;
  TDataSet* firstSets[] = {data[0].get()};
  compiler.ExecuteStream(firstSets, first);
  const std::shared_ptr<const TQvCompiledTemplate> compiled = compiler.CompiledTemplate();
  ASSERT_NE(compiled, nullptr);

  std::vector<std::string> got(2);
  std::vector<bool> shared(2, false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      VUdORO report;
      report.SetTemplateBuffer(tpl);
      report.UseCompiledTemplate(compiled);
      TDataSet* sets[] = {data[static_cast<size_t>(t)].get()};
      for (int round = 0; round < 20; ++round) {
        TMemoryStream out;
        report.ExecuteStream(sets, out);
        if (out.Bytes() != expected[static_cast<size_t>(t)])
          got[static_cast<size_t>(t)] = out.Bytes();
      }
      // Still the same compiled template: no run compiled its own.
      shared[static_cast<size_t>(t)] = report.CompiledTemplate() == compiled;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(got[static_cast<size_t>(t)], "") << "thread " << t;
    EXPECT_TRUE(shared[static_cast<size_t>(t)]) << "thread " << t;
  }
}

}  // namespace
}  // namespace rtfreport
