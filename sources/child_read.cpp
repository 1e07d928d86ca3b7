#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

#include <rtfreport/sources/child_read.h>

namespace rtfreport {

namespace {

constexpr size_t kOutputBuffer = size_t{64} << 10;

[[noreturn]] void SystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);  // the parent is gone
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

[[noreturn]] void RunChild(const std::function<void(TChildOutput&)>& work, int fd) {
  // Such libraries print their complaints, even dumps of the pages they
  // choke on, to standard output and error: those belong to the program
  // (its report may be going to standard output).
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  int code = 0;
  std::string message;
  {
    TChildOutput out(fd);
    try {
      work(out);
    } catch (const std::exception& e) {
      code = 1;
      message = e.what();
    } catch (...) {
      code = 1;
      message = "unknown failure";
    }
  }  // what was read is flushed, or nothing when the work failed
  if (code != 0) {
    // The message comes last, its length after it: whatever was read before
    // the failure may stand in front of it.
    const auto length = static_cast<uint32_t>(message.size());
    message.append(reinterpret_cast<const char*>(&length), sizeof length);
    WriteAll(fd, message.data(), message.size());
  }
  // No destructors of the parent's objects, no atexit handlers: they belong
  // to the parent.
  _exit(code);
}

// Resident bytes of process `pid`, 0 when they cannot be read.
uint64_t ResidentBytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return 0;
  unsigned long long size = 0, resident = 0;
  const int n = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  if (n != 2) return 0;
  return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Reads the child's output from `fd` into `bytes` until the child closes
// its end; stops early, with crTimeout or crMemory, when the child runs past
// `deadline` or its memory past `memoryLimit`.
TChildRead::TKind ReadChildOutput(int fd, pid_t pid, std::chrono::steady_clock::time_point deadline,
                                  uint64_t memoryLimit, std::string& bytes) {
  auto nextMemoryCheck = std::chrono::steady_clock::now();
  char buffer[64 << 10];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return TChildRead::crTimeout;
    // Memory is looked at every tenth of a second, not on every chunk read.
    if (const auto now = std::chrono::steady_clock::now(); now >= nextMemoryCheck) {
      nextMemoryCheck = now + std::chrono::milliseconds(100);
      if (ResidentBytes(pid) > memoryLimit) return TChildRead::crMemory;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
    if (ready < 0 && errno != EINTR) return TChildRead::crDone;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return TChildRead::crDone;  // the child closed its end: it has ended
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// The outcome of a child that ended by itself with `status`, which read
// `result.bytes`: a failed work's message is the tail RunChild wrote.
void SetChildOutcome(int status, TChildRead& result) {
  if (WIFSIGNALED(status)) {
    result.kind = TChildRead::crSignal;
    result.signal = WTERMSIG(status);
    result.bytes.clear();
  } else if (WEXITSTATUS(status) != 0) {
    result.kind = TChildRead::crFailed;
    uint32_t length = 0;
    const std::string& b = result.bytes;
    if (b.size() >= sizeof length)
      std::memcpy(&length, b.data() + b.size() - sizeof length, sizeof length);
    if (WEXITSTATUS(status) != 1 || length > b.size() - sizeof length)
      result.bytes = "the reading process ended early";
    else
      result.bytes = b.substr(b.size() - sizeof length - length, length);
  }
}

}  // namespace

void TChildOutput::Write(const void* bytes, size_t count) {
  FBuffer.append(static_cast<const char*>(bytes), count);
  if (FBuffer.size() >= kOutputBuffer) Flush();
}

void TChildOutput::Flush() {
  WriteAll(FFd, FBuffer.data(), FBuffer.size());
  FBuffer.clear();
}

TChildRead ReadInChild(const std::function<void(TChildOutput&)>& work,
                       std::chrono::milliseconds limit, uint64_t memoryLimit) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) SystemError("pipe");
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    errno = error;
    SystemError("fork");
  }
  if (pid == 0) {
    ::close(fds[0]);
    RunChild(work, fds[1]);
  }
  ::close(fds[1]);

  TChildRead result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const TChildRead::TKind stopped =
      ReadChildOutput(fds[0], pid, deadline, memoryLimit, result.bytes);
  ::close(fds[0]);
  if (stopped != TChildRead::crDone) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (stopped == TChildRead::crDone) {
    SetChildOutcome(status, result);
  } else {
    result.kind = stopped;
    if (stopped == TChildRead::crTimeout) result.bytes.clear();
  }
  return result;
}

}  // namespace rtfreport
