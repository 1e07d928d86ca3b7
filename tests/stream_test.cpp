#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>

#include "cli/fd_stream.h"
#include "support/test_support.h"
#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/platform/whole_file.h>
#include <rtfreport/sources/file_bytes.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;

std::string RandomBytes(std::mt19937& random, size_t n) {
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A file stream must behave as a memory stream does, whatever mix of small
// and large writes, seeks, reads and size queries it gets; enough is
// written that full blocks go through the background writer.
TEST(FileStream, BehavesAsAMemoryStream) {
  ScratchDir dir;
  const std::u16string name = FromUtf8((dir / "f.bin").string());
  std::mt19937 random(11);
  TMemoryStream model;
  {
    TFileStream file(name, TFileMode::fmCreate);
    for (int step = 0; step < 4000; ++step) {
      const unsigned pick = random() % 100;
      if (pick < 85) {
        // Mostly the many small pieces of a report, now and then a big one.
        const size_t n = pick < 80 ? random() % 200 : random() % 700000;
        const std::string bytes = RandomBytes(random, n);
        file.WriteBuffer(bytes.data(), static_cast<int64_t>(n));
        model.WriteBuffer(bytes.data(), static_cast<int64_t>(n));
      } else if (pick < 90) {
        const int64_t to = model.Size() == 0 ? 0 : static_cast<int64_t>(random() % model.Size());
        file.SetPosition(to);
        model.SetPosition(to);
      } else if (pick < 95) {
        std::string got(random() % 5000, '\0'), want(got.size(), '\0');
        ASSERT_EQ(file.Read(got.data(), static_cast<int64_t>(got.size())),
                  model.Read(want.data(), static_cast<int64_t>(want.size())));
        ASSERT_EQ(got, want);
      } else {
        ASSERT_EQ(file.Size(), model.Size());
      }
      ASSERT_EQ(file.Position(), model.Position()) << "step " << step;
    }
    ASSERT_GT(model.Size(), 4 << 20);
    file.Flush();
    ASSERT_EQ(file.Size(), model.Size());
  }
  EXPECT_TRUE(ReadFile(dir / "f.bin") == model.Bytes());
}

// A failing device is reported as a write error, not taken for success.
TEST(FileStream, WriteFailuresAreReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const std::string block(100000, 'x');
  auto writeMuch = [&] {
    TFileStream file(u"/dev/full", TFileMode::fmOpenReadWrite);
    for (int i = 0; i < 100; ++i)
      file.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
    file.Flush();
  };
  EXPECT_THROW_MSG(writeMuch(), EWriteError, "Stream write error");
}

// A pipe has no positions: the blocks must arrive in the order written.
TEST(FileStream, PipesReceiveTheBytesInOrder) {
  ScratchDir dir;
  const fs::path pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::mt19937 random(5);
  const std::string bytes = RandomBytes(random, 3 << 20);
  std::string received;
  std::thread reader([&] { received = ReadFile(pipe); });
  {
    TFileStream out(FromUtf8(pipe.string()), TFileMode::fmOpenReadWrite);
    for (size_t at = 0; at < bytes.size(); at += 1000)
      out.WriteBuffer(bytes.data() + at,
                      static_cast<int64_t>(std::min<size_t>(1000, bytes.size() - at)));
  }
  reader.join();
  EXPECT_TRUE(received == bytes);
}

// Every stream lands a seek alike, whichever origin it counts from; the
// streams that can only be read and written within their bytes stop at
// the start.
TEST(Streams, SeeksLandAlikeInEveryStream) {
  ScratchDir dir;
  TMemoryStream memory;
  TFileStream file((dir.path() / "seek.bin").string(), TFileMode::fmCreate);
  std::FILE* sink = std::fopen("/dev/null", "wb");
  ASSERT_NE(sink, nullptr);
  cli::TStdioWriteStream stdio(sink);
  struct Case {
    int64_t offset;
    TSeekOrigin origin;
    int64_t lands;
  } cases[] = {
      {3, TSeekOrigin::soBeginning, 3}, {2, TSeekOrigin::soCurrent, 5},
      {-4, TSeekOrigin::soEnd, 6},      {0, TSeekOrigin::soEnd, 10},
      {0, TSeekOrigin::soCurrent, 10},  {-7, TSeekOrigin::soCurrent, 3},
  };
  for (TStream* stream : std::initializer_list<TStream*>{&memory, &file, &stdio}) {
    stream->WriteBytes("0123456789");
    for (const Case& c : cases)
      EXPECT_EQ(stream->Seek(c.offset, c.origin), c.lands)
          << c.offset << " from " << static_cast<int>(c.origin);
  }
  for (TStream* stream : std::initializer_list<TStream*>{&memory, &file})
    EXPECT_EQ(stream->Seek(-20, TSeekOrigin::soCurrent), 0);
  std::fclose(sink);
}

// A file is read whole by the very bytes of its name, which need not be
// UTF-8 (a name in Latin-1 made by another program).
TEST(WholeFile, ReadsByTheBytesOfItsName) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"plain.csv", "a,b\n1,2\n"},
      {"caf\xE9.csv", "N\nx\n"},
      {"empty.csv", ""},
  };
  for (const Case& c : cases) {
    const std::string path = (dir.path() / c.name).string();
    test::WriteFile(path, c.bytes);
    EXPECT_EQ(ReadWholeFile(path), c.bytes) << c.name;
    const TFileBytes view(path);
    EXPECT_EQ(view.View(), c.bytes) << c.name;
  }
  EXPECT_THROW_MSG(
      ReadWholeFile((dir.path() / "none.csv").string()), EFOpenError,
      "Cannot open file \"" + (dir.path() / "none.csv").string() + "\". No such file or directory");
}

}  // namespace
}  // namespace rtfreport
