/*
 * Appends bytes to an open file and counts those it accepted; a write after a Seek still goes out
 * in order and resets the position to that count.
 */
#include "cli/fd_stream.h"

namespace rtfreport::cli {

int64_t TStdioWriteStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), FFile);
  FWritten += static_cast<int64_t>(n);
  FPosition = FWritten;
  return static_cast<int64_t>(n);
}

int64_t TStdioWriteStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPosition = SeekTarget(offset, origin, FPosition, [this] { return FWritten; });
  return FPosition;
}

}  // namespace rtfreport::cli
