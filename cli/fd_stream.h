// A write-only stream onto an open file (standard output). Seeking only
// moves the position it reports; bytes always go out in order.
#pragma once

#include <cstdio>

#include <rtfreport/platform/stream.h>

namespace rtfreport::cli {

class TStdioWriteStream : public TStream {
 public:
  explicit TStdioWriteStream(std::FILE* file) : FFile(file) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FWritten; }
  void SetSize(int64_t) override {}

 private:
  std::FILE* FFile;
  int64_t FWritten = 0;
  int64_t FPosition = 0;
};

}  // namespace rtfreport::cli
