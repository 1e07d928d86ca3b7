// Access files from strangers: damaged and truncated copies of the Access
// sample, opened through the Access source, must end in a dataset or a
// clear source error, never in a crash or a hang. Each copy is opened in a
// child process, so that a crash is seen as a signal and a hang as a
// timeout instead of taking the test binary with it.
#include <glib.h>
#include <mdbtools.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "support/test_support.h"
#include <rtfreport/sources/access_file_check.h>
#include <rtfreport/sources/data_source.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;

// Jet 3 pages (the sample's version); Jet 4 and later take 4096.
size_t PageSize(const std::string& file) {
  return file.size() > 0x14 && file[0x14] == 0 ? 2048 : 4096;
}

// The pages a read of `table` goes through: the file header, the
// catalog's and the table's definition, and their data pages.
struct Pages {
  size_t size = 0;
  std::vector<size_t> definitions;  // every table definition page
  std::vector<size_t> read;         // header, catalog and table pages
};

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The table definition page of `table`, as the library finds it in the
// undamaged file.
size_t DefinitionPage(const fs::path& file, const char* table) {
  MdbHandle* mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
  if (mdb == nullptr) return 0;
  size_t page = 0;
  if (mdb_read_catalog(mdb, MDB_TABLE)) {
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
      auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
      if (g_ascii_strcasecmp(entry->object_name, table) == 0) page = entry->table_pg;
    }
  }
  mdb_close(mdb);
  return page;
}

Pages FindPages(const std::string& file, size_t tableDefinition) {
  Pages p;
  p.size = PageSize(file);
  p.read = {0, 2, tableDefinition};
  for (size_t page = 1; page * p.size < file.size(); ++page) {
    const size_t at = page * p.size;
    if (file[at] == 0x02) p.definitions.push_back(page);
    // A data page names its table's definition page at byte 4.
    if (file[at] == 0x01) {
      const uint32_t owner = Le32(file, at + 4);
      if (owner == 2 || owner == tableDefinition) p.read.push_back(page);
    }
  }
  return p;
}

enum class TDamage { dmTruncatePage, dmTruncateMidPage, dmHeader, dmDefinition, dmReadPage };

const char* DamageName(TDamage d) {
  switch (d) {
    case TDamage::dmTruncatePage:
      return "truncated at a page boundary";
    case TDamage::dmTruncateMidPage:
      return "truncated inside a page";
    case TDamage::dmHeader:
      return "bytes changed in the file header";
    case TDamage::dmDefinition:
      return "bytes changed in a table definition";
    default:
      return "bytes changed in a page the read goes through";
  }
}

// Changes 1 to 64 bytes of the page at `page`: mostly whole random bytes,
// sometimes a single flipped bit or an extreme value (0x00, 0xFF), which
// make lengths and page numbers point far away.
void Scramble(std::string& file, size_t page, size_t pageSize, std::mt19937& rng) {
  const size_t from = page * pageSize;
  const size_t span = std::min(pageSize, file.size() - from);
  const int count = std::uniform_int_distribution<int>(1, 64)(rng);
  for (int k = 0; k < count; ++k) {
    // Page headers and row offsets sit at the start of a page: favour them.
    const size_t limit = rng() % 2 == 0 ? std::min<size_t>(span, 64) : span;
    char& b = file[from + rng() % limit];
    switch (rng() % 4) {
      case 0:
        b = static_cast<char>(b ^ (1 << (rng() % 8)));
        break;
      case 1:
        b = static_cast<char>(rng() % 2 == 0 ? 0x00 : 0xFF);
        break;
      default:
        b = static_cast<char>(rng());
        break;
    }
  }
}

std::string Damaged(const std::string& good, const Pages& pages, TDamage kind, std::mt19937& rng) {
  std::string file = good;
  const size_t count = good.size() / pages.size;
  auto pick = [&](const std::vector<size_t>& v) { return v[rng() % v.size()]; };
  switch (kind) {
    case TDamage::dmTruncatePage:
      file.resize(pages.size * (rng() % count));
      break;
    case TDamage::dmTruncateMidPage:
      file.resize(pages.size * (rng() % count) + 1 + rng() % (pages.size - 1));
      break;
    case TDamage::dmHeader:
      Scramble(file, 0, pages.size, rng);
      break;
    case TDamage::dmDefinition:
      Scramble(file, pick(pages.definitions), pages.size, rng);
      break;
    case TDamage::dmReadPage:
      Scramble(file, pick(pages.read), pages.size, rng);
      break;
  }
  return file;
}

// How one open ended, seen from outside the child that did it.
struct TOutcome {
  enum TKind { okLoaded, okSourceError, okOtherError, okSignal, okTimeout } kind = okLoaded;
  int signal = 0;
  std::string message;
};

// One open of a damaged copy, running in a child process.
class TChildOpen {
 public:
  // Opens `source` in a child; `limit` later it is killed as hung.
  TChildOpen(const std::string& source, std::chrono::seconds limit)
      : FDeadline(std::chrono::steady_clock::now() + limit) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    std::fflush(nullptr);  // nothing buffered is written twice
    FPid = fork();
    if (FPid == 0) {
      close(fds[0]);
      Child(source, fds[1]);
    }
    close(fds[1]);
    FPipe = fds[0];
  }
  ~TChildOpen() {
    if (FPipe >= 0) close(FPipe);
  }
  TChildOpen(const TChildOpen&) = delete;
  TChildOpen& operator=(const TChildOpen&) = delete;

  // The outcome once the child has ended (or was killed as hung).
  std::optional<TOutcome> Poll() {
    int status = 0;
    bool hung = false;
    if (waitpid(FPid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() < FDeadline) return std::nullopt;
      kill(FPid, SIGKILL);
      waitpid(FPid, &status, 0);
      hung = true;
    }
    TOutcome out;
    char buffer[512];
    for (ssize_t n; (n = read(FPipe, buffer, sizeof buffer)) > 0;)
      out.message.append(buffer, static_cast<size_t>(n));
    if (hung) {
      out.kind = TOutcome::okTimeout;
    } else if (WIFSIGNALED(status)) {
      out.kind = TOutcome::okSignal;
      out.signal = WTERMSIG(status);
    } else {
      out.kind = WEXITSTATUS(status) == 0   ? TOutcome::okLoaded
                 : WEXITSTATUS(status) == 1 ? TOutcome::okSourceError
                                            : TOutcome::okOtherError;
    }
    return out;
  }

 private:
  [[noreturn]] static void Child(const std::string& source, int pipeFd) {
    // The library's complaints about the damage are not the test's output.
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(3);
    int code = 0;
    std::string message;
    try {
      auto ds = OpenDataSource(source, u"T", TFormatSettings());
      for (ds->First(); !ds->Eof(); ds->Next())
        for (int32_t i = 0; i < ds->FieldCount(); ++i) (void)ds->Fields(i).AsString();
    } catch (const EDataSourceError& e) {
      code = 1;
      message = e.what();
    } catch (const std::exception& e) {
      code = 2;
      message = e.what();
    }
    (void)!write(pipeFd, message.data(), message.size());
    _exit(code);
  }

  pid_t FPid = -1;
  int FPipe = -1;
  std::chrono::steady_clock::time_point FDeadline;
};

// 200 copies from a fixed seed, 40 of each kind of damage, read through
// two tables: one of text, numbers and dates, one with OLE pictures in
// long values. Four copies are open at a time.
TEST(AccessDamage, DamagedCopiesEndInADatasetOrAClearError) {
  RTFREPORT_REQUIRE_SHARED();
  const fs::path sample = test::SharedDir() / "data" / "NWind.mdb";
  const std::string good = test::ReadFile(sample);
  test::ScratchDir dir;
  const TDamage kinds[] = {TDamage::dmTruncatePage, TDamage::dmTruncateMidPage, TDamage::dmHeader,
                           TDamage::dmDefinition, TDamage::dmReadPage};
  struct TCopy {
    std::string what, source;
    fs::path file;
  };
  std::vector<TCopy> copies;
  std::mt19937 rng(20261215);
  for (const char* table : {"Customers", "Employees"}) {
    const Pages pages = FindPages(good, DefinitionPage(sample, table));
    ASSERT_GT(pages.read.size(), 3u) << table;
    for (int i = 0; i < 100; ++i) {
      const TDamage kind = kinds[i % 5];
      const fs::path file = dir / ("copy" + std::to_string(copies.size()) + ".mdb");
      copies.push_back({std::string(table) + " copy " + std::to_string(i) + ", " + DamageName(kind),
                        file.string() + "?table=" + table, file});
      // Drawn now, written when its turn comes: the draws do not depend on
      // the order in which the children end.
      test::WriteFile(file, Damaged(good, pages, kind, rng));
    }
  }

  // A library that loops on a copy is given up on after two seconds here
  // (the default bound is a minute): long enough for any undamaged read.
  SetAccessReadLimit(std::chrono::seconds(2));
  std::map<std::string, int> tally;
  auto judge = [&](const TCopy& copy, const TOutcome& out) {
    const std::string what = copy.what + ": " + out.message;
    switch (out.kind) {
      case TOutcome::okLoaded:
        ++tally["read"];
        break;
      case TOutcome::okSourceError:
        ++tally[out.message.find("did not finish") != std::string::npos
                    ? "source error: the library hung"
                : out.message.find("crashed") != std::string::npos
                    ? "source error: the library crashed"
                    : "source error"];
        EXPECT_EQ(out.message.rfind(copy.source + ": ", 0), 0u) << what;
        break;
      case TOutcome::okOtherError:
        ADD_FAILURE() << "not a source error: " << what;
        break;
      case TOutcome::okSignal:
        ADD_FAILURE() << "signal " << out.signal << ": " << what;
        break;
      case TOutcome::okTimeout:
        ADD_FAILURE() << "no end within the time limit: " << what;
        break;
    }
    fs::remove(copy.file);
  };
  // A hang detector, not a speed check: the source gives up on a hung
  // library long before.
  constexpr auto kLimit = std::chrono::seconds(60);
  constexpr size_t kParallel = 4;
  std::vector<std::pair<size_t, std::unique_ptr<TChildOpen>>> running;
  size_t next = 0;
  while (next < copies.size() || !running.empty()) {
    while (next < copies.size() && running.size() < kParallel) {
      running.emplace_back(next, std::make_unique<TChildOpen>(copies[next].source, kLimit));
      ++next;
    }
    for (size_t k = 0; k < running.size();) {
      if (auto out = running[k].second->Poll()) {
        judge(copies[running[k].first], *out);
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
      } else {
        ++k;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  SetAccessReadLimit(std::chrono::milliseconds(0));
  for (const auto& [outcome, count] : tally) std::printf("%s: %d\n", outcome.c_str(), count);
}

}  // namespace
}  // namespace rtfreport
