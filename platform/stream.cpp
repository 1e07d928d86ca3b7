#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/exception.h"
#include "platform/ustring.h"

namespace rtfreport {

int64_t TStream::Size() {
  int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(u"Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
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
  int64_t avail = Size() - FPosition;
  if (count <= 0 || avail <= 0) return 0;
  int64_t n = std::min(count, avail);
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (FPosition == Size()) {
    FData.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
  } else {
    if (FPosition + count > Size()) FData.resize(static_cast<size_t>(FPosition + count));
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  }
  FPosition += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning: FPosition = offset; break;
    case TSeekOrigin::soCurrent: FPosition += offset; break;
    case TSeekOrigin::soEnd: FPosition = Size() + offset; break;
  }
  if (FPosition < 0) FPosition = 0;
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
constexpr size_t kWriteBlock = 1 << 16;
}

TFileStream::TFileStream(const std::u16string& fileName, TFileMode mode) : FFileName(fileName) {
  std::string path = ToUtf8(fileName);
  int flags = O_CLOEXEC;
  switch (mode) {
    case TFileMode::fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case TFileMode::fmOpenRead: flags |= O_RDONLY; break;
    case TFileMode::fmOpenReadWrite: flags |= O_RDWR; break;
  }
  FHandle = ::open(path.c_str(), flags, 0666);
  if (FHandle < 0) {
    std::u16string reason = FromUtf8(std::strerror(errno));
    if (mode == TFileMode::fmCreate)
      throw EFOpenError(u"Cannot create file \"" + fileName + u"\". " + reason);
    throw EFOpenError(u"Cannot open file \"" + fileName + u"\". " + reason);
  }
  // Pipes and terminals have no positions: they are written in order.
  FSeekable = ::lseek(FHandle, 0, SEEK_CUR) != static_cast<off_t>(-1);
  FWriteBuffer.reserve(kWriteBlock);
}

ssize_t TFileStream::WriteAt(const char* p, size_t count, int64_t at) {
  if (FSeekable) return ::pwrite(FHandle, p, count, static_cast<off_t>(at));
  return ::write(FHandle, p, count);
}

TFileStream::~TFileStream() {
  try {
    Flush();
  } catch (...) {
  }
  if (FHandle >= 0) ::close(FHandle);
}

void TFileStream::Flush() {
  if (FWriteBuffer.empty()) return;
  const char* p = FWriteBuffer.data();
  size_t left = FWriteBuffer.size();
  off_t at = static_cast<off_t>(FPosition - static_cast<int64_t>(left));
  while (left > 0) {
    ssize_t n = WriteAt(p, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FWriteBuffer.clear();
      throw EWriteError(u"Stream write error");
    }
    p += n;
    at += n;
    left -= static_cast<size_t>(n);
  }
  FWriteBuffer.clear();
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  Flush();
  if (count <= 0) return 0;
  char* p = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    ssize_t n = FSeekable ? ::pread(FHandle, p + done, static_cast<size_t>(count - done),
                                    static_cast<off_t>(FPosition))
                          : ::read(FHandle, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
    FPosition += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (FWriteBuffer.size() + static_cast<size_t>(count) > kWriteBlock) Flush();
  if (static_cast<size_t>(count) >= kWriteBlock) {
    const char* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
      ssize_t n = WriteAt(p + done, static_cast<size_t>(count - done), FPosition);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
      FPosition += n;
    }
    return done;
  }
  FWriteBuffer.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
  FPosition += count;
  return count;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (origin == TSeekOrigin::soCurrent && offset == 0) return FPosition;
  Flush();
  switch (origin) {
    case TSeekOrigin::soBeginning: FPosition = offset; break;
    case TSeekOrigin::soCurrent: FPosition += offset; break;
    case TSeekOrigin::soEnd: FPosition = Size() + offset; break;
  }
  if (FPosition < 0) FPosition = 0;
  return FPosition;
}

int64_t TFileStream::Size() {
  struct stat st;
  if (::fstat(FHandle, &st) != 0) return 0;
  int64_t pending_end = FPosition;
  return std::max<int64_t>(st.st_size, FWriteBuffer.empty() ? 0 : pending_end);
}

void TFileStream::SetSize(int64_t size) {
  Flush();
  if (::ftruncate(FHandle, static_cast<off_t>(size)) != 0) throw EWriteError(u"Stream write error");
  if (FPosition > size) FPosition = size;
}

int64_t TFileStream::CopyFrom(TStream& source, int64_t count) {
  auto* file = dynamic_cast<TFileStream*>(&source);
  if (file == nullptr) return TStream::CopyFrom(source, count);
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  Flush();
  file->Flush();
  int64_t done = 0;
  while (done < count) {
    off_t in = static_cast<off_t>(file->FPosition);
    off_t out = static_cast<off_t>(FPosition);
    ssize_t n = ::copy_file_range(file->FHandle, &in, FHandle, &out,
                                  static_cast<size_t>(count - done), 0);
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
