#include "cli/batch_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/batch_names.h"
#include "cli/batch_progress.h"
#include "cli/batch_record.h"
#include "cli/error_lines.h"
#include "cli/report_setup.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/platform/whole_file.h>
#include <rtfreport/rtfreport.h>
#include <rtfreport/sources/detail_dataset.h>
#include <rtfreport/sources/shared_datasets.h>

namespace rtfreport::cli {

namespace {

// The records of this shard: where each stands, its number in the dataset
// (from 1) and its report's name.
struct TBatchPlan {
  size_t each = 0;
  std::vector<TBookmark> bookmarks;
  std::vector<int64_t> numbers;
  std::vector<std::string> names;
};

size_t FindEach(const std::string& name, std::span<TDataSet* const> dataSets) {
  for (size_t i = 0; i < dataSets.size(); ++i) {
    if (!SameText(dataSets[i]->Name(), FromUtf8(name))) continue;
    if (dynamic_cast<const TDetailDataSet*>(dataSets[i]) != nullptr)
      throw EUsageError(FromUtf8("--each: " + name +
                                 " follows a master dataset; a batch runs over a dataset of "
                                 "its own records"));
    return i;
  }
  throw EUsageError(FromUtf8("--each: no dataset named " + name + " (give it with -d)"));
}

std::string RecordName(TDataSet& records, int64_t number) {
  return "record " + std::to_string(number) + " of " + ToUtf8(records.Name());
}

// Two records of the same name would overwrite each other's report. Every
// name of the batch is checked, not only this shard's, so that the shards
// of a batch fail alike; only hashes are kept, and the names of records
// whose hashes meet are made again to compare them. The error names the
// first record whose name an earlier one has.
void CheckDuplicates(TDataSet& records, const TBatchNames& names,
                     std::vector<std::pair<size_t, int64_t>> hashes) {
  std::sort(hashes.begin(), hashes.end());
  std::vector<int64_t> suspects;
  for (size_t i = 1; i < hashes.size(); ++i)
    if (hashes[i].first == hashes[i - 1].first) {
      suspects.push_back(hashes[i - 1].second);
      suspects.push_back(hashes[i].second);
    }
  if (suspects.empty()) return;
  std::sort(suspects.begin(), suspects.end());
  std::map<std::string, int64_t> first;
  int64_t number = 0;
  for (records.First(); !records.Eof(); records.Next()) {
    if (!std::binary_search(suspects.begin(), suspects.end(), ++number)) continue;
    auto [it, added] = first.emplace(names.NameOf(number), number);
    if (!added)
      throw EUsageError(FromUtf8("-o: " + RecordName(records, it->second) + " and record " +
                                 std::to_string(number) + " would both be written to " + it->first +
                                 "; nothing was written"));
  }
}

TBatchPlan Plan(const CliOptions& o, std::span<TDataSet* const> dataSets) {
  TBatchPlan plan;
  plan.each = FindEach(*o.each, dataSets);
  TDataSet& records = *dataSets[plan.each];
  const TBatchNames names(*o.output, records);
  const ShardArg shard = o.shard.value_or(ShardArg{});
  std::vector<std::pair<size_t, int64_t>> hashes;
  hashes.reserve(static_cast<size_t>(std::max<int64_t>(0, records.RecordCount())));
  int64_t number = 0;
  for (records.First(); !records.Eof(); records.Next()) {
    std::string name = names.NameOf(++number);
    hashes.emplace_back(std::hash<std::string>{}(name), number);
    if ((number - 1) % shard.count != shard.index) continue;
    plan.bookmarks.push_back(records.GetBookmark());
    plan.numbers.push_back(number);
    plan.names.push_back(std::move(name));
  }
  CheckDuplicates(records, names, std::move(hashes));
  return plan;
}

// The file a path names, to tell a report's name that is the template.
struct TFileId {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;

  explicit TFileId(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return;
    exists = true;
    device = st.st_dev;
    inode = st.st_ino;
  }
  bool operator==(const TFileId& other) const {
    return exists && other.exists && device == other.device && inode == other.inode;
  }
};

// What the workers share: the next record to take, the counts, the stop
// of --fail-fast, and standard error with the progress line on it.
class TBatchState {
 public:
  TBatchState(std::FILE* err, int64_t total)
      : FErr(err), FTotal(total), FTerminal(isatty(fileno(err)) != 0) {}

  std::atomic<size_t> next{0};
  std::atomic<int64_t> done{0};
  std::atomic<int64_t> failed{0};
  std::atomic<bool> stop{false};

  void Print(const std::string& text) {
    std::lock_guard<std::mutex> lock(FLock);
    if (FTerminal && FShown) std::fputs("\r\033[K", FErr);
    FShown = false;
    std::fputs(text.c_str(), FErr);
    std::fflush(FErr);
  }
  // On a terminal only: the line is redrawn in place.
  void ShowProgress(bool last) {
    if (!FTerminal) return;
    std::lock_guard<std::mutex> lock(FLock);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    std::fputs(("\r" + ProgressLine(done + failed, FTotal, seconds) + "\033[K").c_str(), FErr);
    if (last) std::fputs("\n", FErr);
    FShown = !last;
    std::fflush(FErr);
  }

  void WorkerDone() {
    std::lock_guard<std::mutex> lock(FWaitLock);
    ++FFinished;
    FWake.notify_all();
  }
  // Waits up to `timeout` for `workers` to be done; true when they are.
  bool WaitFor(size_t workers, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(FWaitLock);
    return FWake.wait_for(lock, timeout, [&] { return FFinished >= workers; });
  }

 private:
  std::FILE* FErr;
  int64_t FTotal;
  bool FTerminal;
  bool FShown = false;
  std::mutex FLock;
  std::mutex FWaitLock;
  std::condition_variable FWake;
  size_t FFinished = 0;
  const std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};

// One thread's share of the batch: a report and cursors of its own, the
// batch's dataset replaced by the record of the report being made.
class TBatchWorker {
 public:
  TBatchWorker(const CliOptions& o, std::span<TDataSet* const> dataSets, const TBatchPlan& plan,
               const std::string& templateBytes)
      : FOptions(o),
        FPlan(plan),
        FCopies(ShareDataSets(dataSets)),
        FRecord(*FCopies[plan.each]),
        FReport(templateBytes.empty() ? front::Report(o.templatePath)
                                      : front::Report::FromBytes(templateBytes)) {
    ApplySettings(FReport.Engine(), o);
    // Compiled by the first report only: the others run the same commands
    // over the same dataset objects.
    if (!templateBytes.empty()) FReport.Engine().SetKeepCompiled(true);
    // The batch's dataset is replaced by the record of the report being made.
    for (size_t i = 0; i < FCopies.size(); ++i)
      FReport.AddData(i == plan.each ? FRecord : *FCopies[i]);
  }

  void Run(TBatchState& state) {
    for (;;) {
      if (state.stop) return;
      const size_t i = state.next++;
      if (i >= FPlan.names.size()) return;
      std::string failure = MakeReport(i);
      if (failure.empty()) {
        ++state.done;
        continue;
      }
      ++state.failed;
      if (FOptions.failFast) state.stop = true;
      state.Print(failure);
    }
  }

 private:
  // The report of the plan's record `i`; what went wrong, or empty.
  std::string MakeReport(size_t i) {
    const std::string& name = FPlan.names[i];
    const std::string prefix = RecordName(FRecord, FPlan.numbers[i]) + " (" + name + "): ";
    try {
      FRecord.Show(FPlan.bookmarks[i]);
      // Every report starts from the command line's variables alone, as a
      // single run does: a template's totals and VAR()s do not carry over.
      FReport.Engine().ClearVars();
      CreateVariables(FReport.Engine(), FOptions);
      const std::filesystem::path folder = std::filesystem::path(name).parent_path();
      if (!folder.empty() && folder != FLastFolder) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
          return "rtfreport: " + prefix + "cannot make the folder " + folder.string() + ": " +
                 ec.message() + "\n";
        FLastFolder = folder;
      }
      // The run deletes an existing output first: never let that be the
      // template.
      if (TFileId(name) == FTemplateId)
        return "rtfreport: " + prefix + "the output is the template itself\n";
      FReport.Render(name);
      return "";
    } catch (const Exception&) {
      return CurrentErrorLines(prefix);
    } catch (const front::Error&) {
      return CurrentErrorLines(prefix);
    } catch (const std::exception& e) {
      return "rtfreport: " + prefix + "internal error: " + e.what() + "\n";
    }
  }

  const CliOptions& FOptions;
  const TBatchPlan& FPlan;
  std::vector<std::unique_ptr<TDataSet>> FCopies;
  TBatchRecord FRecord;
  front::Report FReport;
  const TFileId FTemplateId{FOptions.templatePath};
  std::filesystem::path FLastFolder;  // made already
};

size_t WorkerCount(const CliOptions& o, size_t records) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t jobs = o.jobs ? static_cast<size_t>(*o.jobs) : cores;
  return std::max<size_t>(1, std::min(jobs, records));
}

}  // namespace

int RunBatch(const CliOptions& o, std::span<TDataSet* const> dataSets, std::FILE* err) {
  const TBatchPlan plan = Plan(o, dataSets);
  {
    // Compiled once before anything is written: a template that cannot
    // compile would fail every report alike.
    VUdORO probe;
    ApplySettings(probe, o);
    CreateVariables(probe, o);
    probe.SetInFile(FromUtf8(o.templatePath));
    try {
      probe.CompileDump(dataSets);
    } catch (const EUsageError&) {
      throw;
    } catch (const Exception&) {
      std::fputs(CurrentErrorLines().c_str(), err);
      return 1;
    }
  }
  const std::string templateBytes = ReadWholeFile(o.templatePath);
  const size_t total = plan.names.size();
  std::vector<std::unique_ptr<TBatchWorker>> workers;
  for (size_t i = 0; i < WorkerCount(o, total); ++i)
    workers.push_back(std::make_unique<TBatchWorker>(o, dataSets, plan, templateBytes));

  TBatchState state(err, static_cast<int64_t>(total));
  std::vector<std::thread> threads;
  for (auto& worker : workers)
    threads.emplace_back([&state, &worker] {
      worker->Run(state);
      state.WorkerDone();
    });
  while (!state.WaitFor(threads.size(), std::chrono::milliseconds(250))) state.ShowProgress(false);
  for (std::thread& t : threads) t.join();
  state.ShowProgress(true);

  const int64_t failed = state.failed;
  if (failed == 0) return 0;
  std::string summary =
      "rtfreport: " + std::to_string(failed) + " of " + std::to_string(total) + " reports failed";
  const int64_t notMade = static_cast<int64_t>(total) - state.done - failed;
  if (notMade > 0) summary += ", " + std::to_string(notMade) + " not made (--fail-fast)";
  state.Print(summary + "\n");
  return 1;
}

}  // namespace rtfreport::cli
