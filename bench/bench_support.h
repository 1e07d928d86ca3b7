// Helpers shared by the benchmarks.
#pragma once

#include <rtfreport/platform/stream.h>

namespace rtfreport::bench {

// Swallows what is written, so a benchmark measures the writer, not a disk.
class TNullStream : public TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override { return count; }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  void SetSize(int64_t) override {}
};

}  // namespace rtfreport::bench
