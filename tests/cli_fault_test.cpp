// The tool under faults of its output: a missing folder, a full disk and
// a full standard output each end with status 1 and the reason, and leave
// no file behind.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "cli/cli.h"
#include "support/cli_run.h"
#include "support/test_support.h"

namespace rtfreport {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

using Result = test::ToolRun;
using test::DrainFile;

// Runs the tool in a child process whose files may grow to `fileLimit`
// bytes at most (0: no limit), standard output going to `out` when given.
Result RunToolLimited(const std::vector<std::string>& args, rlim_t fileLimit,
                      const char* out = nullptr) {
  std::FILE* err = std::tmpfile();
  std::FILE* captured = out == nullptr ? std::tmpfile() : nullptr;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (fileLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
      const rlimit limit{fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::FILE* o = out != nullptr ? std::fopen(out, "w") : captured;
    const int status = cli::RunCli(args, o, err);
    std::fflush(err);
    _exit(status);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Result r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", DrainFile(err)};
  if (captured != nullptr) r.out = DrainFile(captured);
  return r;
}

class CliFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    tpl = (dir / "t.rtf").string();
    out = (dir / "out.doc").string();
    // A report of about 300 kB.
    WriteFile(tpl, "{\\rtf1\\ansi " + std::string(300000, 'r') + "\\par}");
  }
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
  }
  ScratchDir dir;
  std::string tpl, out;
};

TEST_F(CliFaults, OutputFolderMissing) {
  const std::string missing = (dir / "missing" / "out.doc").string();
  const Result r = RunToolLimited({"-o", missing, tpl}, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("rtfreport: EFOpenError: Cannot create file \"" + missing + "\". ", 0), 0u)
      << r.err;
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(CliFaults, DiskFullKeepsTheOlderReport) {
  WriteFile(out, "an older report");
  const Result r = RunToolLimited({"-o", out, tpl}, 64 << 10);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rtfreport: EWriteError: Stream write error\n");
  EXPECT_EQ(ReadFile(out), "an older report");
  EXPECT_EQ(Entries(), 2u);  // the template and the older report
  // With room, the same command writes the report.
  EXPECT_EQ(RunToolLimited({"-o", out, tpl}, 0).status, 0);
  EXPECT_EQ(ReadFile(out).size(), ReadFile(tpl).size());
}

// A report to standard output that cannot take it (a full device) is a
// failure, not a success with a report lost.
TEST_F(CliFaults, FullStandardOutput) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const Result r = RunToolLimited({"-o", "-", tpl}, 0, "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rtfreport: "), std::string::npos) << r.err;
}

}  // namespace
}  // namespace rtfreport
