// Byte streams: the small abstraction the engine reads templates from and
// writes reports to. A caller may pass its own TStream subclass.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace rtfreport {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  // Read and Write move at most `count` bytes and return how many moved.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t size) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }

  // All-or-nothing forms: EReadError "Stream read error" / EWriteError
  // "Stream write error" when fewer bytes move.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  void WriteBytes(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
  // Copies `count` bytes from `source`'s position (all of it from its start
  // when count is 0); returns the number copied.
  virtual int64_t CopyFrom(TStream& source, int64_t count);
};

// A growable block of memory.
class TMemoryStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t size) override;
  void Clear();
  // Reserves capacity without changing the size.
  void Reserve(int64_t capacity) { FData.reserve(static_cast<size_t>(capacity)); }

  const char* Memory() const { return FData.data(); }
  char* Memory() { return FData.data(); }
  const std::string& Bytes() const { return FData; }

 private:
  std::string FData;
  int64_t FPosition = 0;
};

// File modes, as the engine needs them.
enum class TFileMode {
  fmCreate,    // create or truncate, read and write
  fmOpenRead,  // existing file, read only, others may read and write
  fmOpenReadWrite,
};

// A file with a write buffer of its own, so that many small writes cost one
// system call per block.
class TFileStream : public TStream {
 public:
  // Raises EFOpenError "Cannot open file "NAME". REASON" or
  // "Cannot create file "NAME". REASON".
  TFileStream(const std::u16string& fileName, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;
  // File-to-file copies go through the kernel where it can.
  int64_t CopyFrom(TStream& source, int64_t count) override;

  const std::u16string& FileName() const { return FFileName; }
  void Flush();

 private:
  ssize_t WriteAt(const char* p, size_t count, int64_t at);

  std::u16string FFileName;
  int FHandle = -1;
  bool FSeekable = true;
  std::string FWriteBuffer;  // pending bytes at FPosition - size
  int64_t FPosition = 0;     // logical position
};

}  // namespace rtfreport
