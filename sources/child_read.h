// Reading through a library we cannot trust with a damaged file: the read
// runs in a child process, so that a crash of the library or an endless
// loop in it becomes a clear error instead of taking the program down.
// The child streams what it read back through a pipe; the parent rebuilds
// it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace rtfreport {

// Where the child writes what it read. Writes are buffered; a write the
// parent cannot take ends the child.
class TChildOutput {
 public:
  explicit TChildOutput(int fd) : FFd(fd) {}
  ~TChildOutput() { Flush(); }
  TChildOutput(const TChildOutput&) = delete;
  TChildOutput& operator=(const TChildOutput&) = delete;

  void Write(const void* bytes, size_t count);
  void Flush();

 private:
  int FFd;
  std::string FBuffer;
};

// How a read in a child process ended.
struct TChildRead {
  enum TKind {
    crDone,     // `bytes` holds what the child wrote
    crFailed,   // the work raised: `bytes` holds its message (UTF-8)
    crSignal,   // the child died by signal `signal`
    crTimeout,  // the child ran past the limit and was killed
    crMemory,   // the child's memory grew past its limit and it was killed
  };
  TKind kind = crDone;
  int signal = 0;
  std::string bytes;
};

// Runs `work` in a child process whose standard output and error go
// nowhere (a damaged file makes such libraries complain without end),
// within `limit` and with at most `memoryLimit` bytes of resident memory
// (a library looping on a damaged file may allocate without end; watched
// from the parent rather than by a resource limit in the child, which
// sanitizers' reserved address space would trip at once).
// An exception the work raises is the crFailed outcome with its message.
// Fails with std::system_error when no child can be started.
TChildRead ReadInChild(const std::function<void(TChildOutput&)>& work,
                       std::chrono::milliseconds limit, uint64_t memoryLimit);

}  // namespace rtfreport
