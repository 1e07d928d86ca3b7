#include "sources/child_read.h"

#include <signal.h>

#include <cstdio>
#include <stdexcept>

#include "support/test_support.h"

namespace rtfreport {
namespace {

using namespace std::chrono_literals;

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
      10s);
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
      10s);
  EXPECT_EQ(failed.kind, TChildRead::crFailed);
  EXPECT_EQ(failed.bytes, "table missing");

  const TChildRead crashed = ReadInChild([](TChildOutput&) { raise(SIGSEGV); }, 10s);
  EXPECT_EQ(crashed.kind, TChildRead::crSignal);
  EXPECT_EQ(crashed.signal, SIGSEGV);
  EXPECT_TRUE(crashed.bytes.empty());

  const auto start = std::chrono::steady_clock::now();
  const TChildRead hung = ReadInChild(
      [](TChildOutput& out) {
        out.Write("partial", 7);
        out.Flush();
        for (;;) pause();
      },
      300ms);
  EXPECT_EQ(hung.kind, TChildRead::crTimeout);
  EXPECT_TRUE(hung.bytes.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // killed, not waited for

  const TChildRead again = ReadInChild([](TChildOutput& out) { out.Write("ok", 2); }, 10s);
  EXPECT_EQ(again.bytes, "ok");
}

}  // namespace
}  // namespace rtfreport
