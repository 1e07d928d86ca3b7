/*
 * Gives streams a common base and two implementations, one over a string in memory and one over a
 * file descriptor. In a file stream, small writes gather in a buffer that starts at FPosition.
 * When it is full, FlushBlock writes it directly or, later in a sequential run, swaps it with the
 * background writer's spare. Operations that need the real file state call Flush or Drain first.
 * Seekable files are read and written at explicit offsets, so FPosition, not the kernel's file
 * offset, says where the stream stands.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

// Measured by seeking to the end and back, so a subclass whose Seek is costly or has side effects
// should override it.
int64_t TStream::Size() {
  int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

// Makes a single Read call: a source that returns fewer bytes than asked raises even if it could
// deliver more later.
void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError(u"Stream read error");
}

// Reached when the bytes do not fit the open buffer. A stream that opens none, such as
// TMemoryStream, sends every non-empty WriteBuffer through here.
void TStream::WriteBufferSlow(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(u"Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The block is at most 1 MiB and no larger than the copy itself. An empty source leaves count at
  // 0, and the loop does not run.
  std::vector<char> block(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
  int64_t done = 0;
  while (done < count) {
    int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(block.size()));
    source.ReadBuffer(block.data(), n);
    WriteBuffer(block.data(), n);
    done += n;
  }
  return done;
}

// TMemoryStream ---------------------------------------------------------

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // Negative when a seek went past the end; the read then returns 0, as it does at the end.
  int64_t avail = Size() - FPosition;
  if (count <= 0 || avail <= 0) return 0;
  int64_t n = std::min(count, avail);
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Appending lets the string grow without first zeroing the space that the new bytes fill.
  if (FPosition == Size()) {
    FData.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
  } else {
    // Writing past the end fills the gap with zeros: with size 4 and position 10, writing 3 bytes
    // makes the size 13 and bytes 4 to 9 zero.
    if (FPosition + count > Size()) FData.resize(static_cast<size_t>(FPosition + count));
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  }
  FPosition += count;
  return count;
}

// A target before the start is clamped to 0; one past the end is kept, and the size changes only
// when something is written there.
int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPosition =
      std::max<int64_t>(SeekTarget(offset, origin, FPosition, [this] { return Size(); }), 0);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t size) {
  FData.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
  if (FPosition > Size()) FPosition = Size();
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

// TFileStream -----------------------------------------------------------

namespace {

constexpr size_t kWriteBlock = 1 << 18;
// Sequential blocks written before the background writer starts: small
// files never start it.
constexpr int kBlocksBeforeBackground = 2;

// Writes all of it at `at` (in order, for a handle without positions);
// false on failure.
bool WriteFully(int handle, bool seekable, const char* p, size_t count, int64_t at) {
  while (count > 0) {
    const ssize_t n =
        seekable ? ::pwrite(handle, p, count, static_cast<off_t>(at)) : ::write(handle, p, count);
    // An interrupted call is repeated. A result of 0 counts as failure, since bytes remain and the
    // loop might otherwise never end.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    at += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

[[noreturn]] void RaiseWriteError() {
  throw EWriteError(u"Stream write error");
}

}  // namespace

// One block at a time: the stream fills one buffer while the thread writes
// the other.
class TFileStream::TBackgroundWriter {
 public:
  TBackgroundWriter(int handle, bool seekable)
      : FHandle(handle),
        FSeekable(seekable),
        FSpare(std::make_unique<char[]>(kWriteBlock)),
        FThread([this] { Run(); }) {}
  ~TBackgroundWriter() {
    {
      // A block still queued is written before the thread ends, because Run tests FBusy before it
      // obeys FStop.
      std::lock_guard<std::mutex> lock(FMutex);
      FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
  }

  // Queues the block in `buffer` (count bytes at `at`) and leaves there the
  // buffer to fill next; false when an earlier block failed.
  bool Submit(std::unique_ptr<char[]>& buffer, size_t count, int64_t at) {
    std::unique_lock<std::mutex> lock(FMutex);
    // FSpare and the job fields belong to the thread while FBusy is set, so a caller that fills
    // blocks faster than they are written waits here.
    FChanged.wait(lock, [this] { return !FBusy; });
    FJob = std::exchange(buffer, std::move(FSpare));
    FJobCount = count;
    FJobAt = at;
    FBusy = true;
    // Tells of an earlier block only; the one just queued is written in either case. Clearing the
    // flag makes each failure reported once.
    const bool failed = std::exchange(FFailed, false);
    lock.unlock();
    FChanged.notify_all();
    return !failed;
  }

  // Until the queued block is written; raises its failure.
  void Wait() {
    std::unique_lock<std::mutex> lock(FMutex);
    FChanged.wait(lock, [this] { return !FBusy; });
    if (std::exchange(FFailed, false)) RaiseWriteError();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
      FChanged.wait(lock, [this] { return FBusy || FStop; });
      if (!FBusy) return;
      // The lock is released during the system call; FBusy keeps Submit away from the job
      // meanwhile.
      lock.unlock();
      const bool ok = WriteFully(FHandle, FSeekable, FJob.get(), FJobCount, FJobAt);
      lock.lock();
      if (!ok) FFailed = true;
      // The buffer goes back before FBusy is cleared, since Submit takes the spare as soon as it
      // sees the thread idle.
      FSpare = std::move(FJob);
      FBusy = false;
      FChanged.notify_all();
    }
  }

  const int FHandle;
  const bool FSeekable;
  std::mutex FMutex;
  std::condition_variable FChanged;
  // Null while a block is being written: whenever the lock is free, exactly one of FSpare and FJob
  // holds a buffer.
  std::unique_ptr<char[]> FSpare;
  std::unique_ptr<char[]> FJob;
  size_t FJobCount = 0;
  int64_t FJobAt = 0;
  bool FBusy = false;
  bool FFailed = false;
  bool FStop = false;
  std::thread FThread;  // last: starts once everything above is ready
};

TFileStream::TFileStream(const std::u16string& fileName, TFileMode mode) : FFileName(fileName) {
  Open(ToUtf8(fileName), mode);
}

TFileStream::TFileStream(const std::string& path, TFileMode mode) : FFileName(FromUtf8(path)) {
  Open(path, mode);
}

void TFileStream::Open(const std::string& path, TFileMode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case TFileMode::fmCreate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case TFileMode::fmOpenRead:
      flags |= O_RDONLY;
      break;
    case TFileMode::fmOpenReadWrite:
      flags |= O_RDWR;
      break;
  }
  // The process's umask still narrows the 0666 permissions of a newly created file.
  FHandle = ::open(path.c_str(), flags, 0666);
  if (FHandle < 0) {
    std::u16string reason = FromUtf8(std::strerror(errno));
    if (mode == TFileMode::fmCreate)
      throw EFOpenError(u"Cannot create file \"" + FFileName + u"\". " + reason);
    throw EFOpenError(u"Cannot open file \"" + FFileName + u"\". " + reason);
  }
  // Pipes and terminals have no positions: they are written in order.
  FSeekable = ::lseek(FHandle, 0, SEEK_CUR) != static_cast<off_t>(-1);
}

TFileStream::~TFileStream() {
  try {
    Flush();
  } catch (...) {
  }
  // The thread writes through FHandle, so it must be joined before the handle is closed.
  FWriter.reset();
  if (FHandle >= 0) ::close(FHandle);
}

void TFileStream::FlushBlock() {
  const int64_t pending = Pending();
  if (pending <= 0) return;
  const int64_t at = FPosition;
  // The bytes count as written whatever happens: a failure is reported, and
  // the position stays where the writer put it.
  FPosition += pending;
  FPutPtr = FBuffer.get();
  // The first full block of 262144 bytes is written directly; the second in a row starts the
  // thread. Once started, it stays until the stream is destroyed.
  if (!FWriter && ++FFullBlocks >= kBlocksBeforeBackground)
    FWriter = std::make_unique<TBackgroundWriter>(FHandle, FSeekable);
  if (FWriter) {
    const bool ok = FWriter->Submit(FBuffer, static_cast<size_t>(pending), at);
    // Submit has exchanged FBuffer, so both pointers must move to the new buffer before a failure
    // can be raised.
    FPutPtr = FBuffer.get();
    FPutEnd = FPutPtr + kWriteBlock;
    if (!ok) RaiseWriteError();
  } else if (!WriteFully(FHandle, FSeekable, FBuffer.get(), static_cast<size_t>(pending), at)) {
    RaiseWriteError();
  }
}

void TFileStream::Drain() {
  if (FWriter) FWriter->Wait();
}

void TFileStream::Flush() {
  const int64_t pending = Pending();
  const int64_t at = FPosition;
  // The buffer is emptied before anything can throw, so a later Flush, such as the destructor's,
  // does not write these bytes again.
  FPosition += pending;
  FPutPtr = FBuffer.get();
  // The queued block precedes the pending bytes and must be out first, or a pipe would receive
  // them in the wrong order.
  Drain();
  if (pending > 0 &&
      !WriteFully(FHandle, FSeekable, FBuffer.get(), static_cast<size_t>(pending), at))
    RaiseWriteError();
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  // Puts pending bytes into the file so that they can be read back, and moves FPosition to the
  // stream's true position.
  Flush();
  FFullBlocks = 0;
  if (count <= 0) return 0;
  char* p = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    ssize_t n = FSeekable ? ::pread(FHandle, p + done, static_cast<size_t>(count - done),
                                    static_cast<off_t>(FPosition))
                          : ::read(FHandle, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both end the loop; the caller sees just a short count.
    if (n <= 0) break;
    done += n;
    FPosition += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Allocated on the first write, so a stream that is only read never pays for the buffer.
  if (!FBuffer) {
    FBuffer = std::make_unique<char[]>(kWriteBlock);
    FPutPtr = FBuffer.get();
    FPutEnd = FPutPtr + kWriteBlock;
  }
  const char* p = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t room = FPutEnd - FPutPtr;
    // A full buffer is flushed only when more bytes arrive. Writing 600000 bytes to a new stream
    // flushes two blocks of 262144 and leaves 75712 pending.
    if (room == 0) {
      FlushBlock();
      continue;
    }
    const int64_t n = std::min(room, count - done);
    std::memcpy(FPutPtr, p + done, static_cast<size_t>(n));
    FPutPtr += n;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Asking for the position flushes nothing, so Position() between small writes does not break up
  // the blocks.
  if (origin == TSeekOrigin::soCurrent && offset == 0) return FPosition + Pending();
  Flush();
  FFullBlocks = 0;
  FPosition =
      std::max<int64_t>(SeekTarget(offset, origin, FPosition, [this] { return Size(); }), 0);
  return FPosition;
}

int64_t TFileStream::Size() {
  Drain();
  struct stat st;
  if (::fstat(FHandle, &st) != 0) return 0;
  const int64_t pending = Pending();
  // Pending bytes may overlap the file or extend it: with 100 bytes on disk and 20 pending, the
  // size is 110 from position 90 but stays 100 from position 10.
  return std::max<int64_t>(st.st_size, pending > 0 ? FPosition + pending : 0);
}

void TFileStream::SetSize(int64_t size) {
  // Pending bytes go out before the cut; written afterwards, they could lengthen the file again.
  Flush();
  FFullBlocks = 0;
  if (::ftruncate(FHandle, static_cast<off_t>(size)) != 0) RaiseWriteError();
  if (FPosition > size) FPosition = size;
}

int64_t TFileStream::CopyFrom(TStream& source, int64_t count) {
  auto* file = dynamic_cast<TFileStream*>(&source);
  if (file == nullptr) return TStream::CopyFrom(source, count);
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The kernel copies between the files themselves, so both must hold their pending bytes first.
  Flush();
  file->Flush();
  FFullBlocks = 0;
  int64_t done = 0;
  while (done < count) {
    off_t in = static_cast<off_t>(file->FPosition);
    off_t out = static_cast<off_t>(FPosition);
    ssize_t n =
        ::copy_file_range(file->FHandle, &in, FHandle, &out, static_cast<size_t>(count - done), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
    file->FPosition += n;
    FPosition += n;
  }
  if (done < count) {
    // Kernels or file systems without copy_file_range: copy in large blocks.
    int64_t rest = TStream::CopyFrom(source, count - done);
    done += rest;
  }
  return done;
}

}  // namespace rtfreport
