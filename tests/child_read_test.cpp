#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "support/test_support.h"
#include <rtfreport/sources/child_read.h>

namespace rtfreport {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kPlenty = uint64_t{1} << 40;

uint64_t OwnResidentBytes() {
  unsigned long long size = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%llu %llu", &size, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// What the child writes comes back whole, also beyond the pipe's buffer;
// its standard output does not reach ours.
TEST(ReadInChild, BytesComeBackWhole) {
  std::string big(300000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  const TChildRead read = ReadInChild(
      [&](TChildOutput& out) {
        std::printf("a library's dump\n");
        out.Write(big.data(), big.size());
      },
      10s, kPlenty);
  EXPECT_EQ(read.kind, TChildRead::crDone);
  EXPECT_EQ(read.bytes, big);
}

// A failure of the work comes back as its message, whatever was written
// before it; a crash as its signal; a loop as a timeout. The parent goes
// on afterwards.
TEST(ReadInChild, FailureCrashAndHangAreTold) {
  const TChildRead failed = ReadInChild(
      [](TChildOutput& out) {
        out.Write(std::string(100000, 'y').data(), 100000);
        out.Flush();
        throw std::runtime_error("table missing");
      },
      10s, kPlenty);
  EXPECT_EQ(failed.kind, TChildRead::crFailed);
  EXPECT_EQ(failed.bytes, "table missing");

  const TChildRead crashed = ReadInChild([](TChildOutput&) { raise(SIGSEGV); }, 10s, kPlenty);
  EXPECT_EQ(crashed.kind, TChildRead::crSignal);
  // Under a sanitizer its handler reports the crash and aborts.
  EXPECT_TRUE(crashed.signal == SIGSEGV || crashed.signal == SIGABRT) << crashed.signal;
  EXPECT_TRUE(crashed.bytes.empty());

  const auto start = std::chrono::steady_clock::now();
  const TChildRead hung = ReadInChild(
      [](TChildOutput& out) {
        out.Write("partial", 7);
        out.Flush();
        for (;;) pause();
      },
      300ms, kPlenty);
  EXPECT_EQ(hung.kind, TChildRead::crTimeout);
  EXPECT_TRUE(hung.bytes.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // killed, not waited for

  const TChildRead again = ReadInChild([](TChildOutput& out) { out.Write("ok", 2); }, 10s, kPlenty);
  EXPECT_EQ(again.bytes, "ok");
}

// A child whose memory grows without end is stopped at its limit, not
// left to take the machine's memory.
TEST(ReadInChild, MemoryPastTheLimitIsTold) {
  const uint64_t limit = OwnResidentBytes() + (uint64_t{64} << 20);
  const TChildRead greedy = ReadInChild(
      [](TChildOutput&) {
        for (;;) {
          auto block = std::make_unique<char[]>(size_t{16} << 20);
          std::memset(block.get(), 1, size_t{16} << 20);
          block.release();  // kept, as a library that loops would
        }
      },
      60s, limit);
  EXPECT_EQ(greedy.kind, TChildRead::crMemory);
}

}  // namespace
}  // namespace rtfreport
