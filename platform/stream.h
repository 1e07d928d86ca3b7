// Byte streams: the small abstraction the engine reads templates from and
// writes reports to. A caller may pass its own TStream subclass.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace rtfreport {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// Where a seek by `offset` from `origin` lands, for a stream at `position`;
// `size` gives the stream's size and is asked only from its end.
template <class Size>
int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t position, Size&& size) {
  switch (origin) {
    case TSeekOrigin::soBeginning:
      return offset;
    case TSeekOrigin::soCurrent:
      return position + offset;
    case TSeekOrigin::soEnd:
      return size() + offset;
  }
  return position;
}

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
  void WriteBuffer(const void* buffer, int64_t count) {
    // Reports are written in many small pieces: those that fit the stream's
    // open buffer are copied there without a call.
    if (static_cast<uint64_t>(count) <= static_cast<uint64_t>(FPutEnd - FPutPtr)) {
      if (count > 0) std::memcpy(FPutPtr, buffer, static_cast<size_t>(count));
      FPutPtr += count;
      return;
    }
    WriteBufferSlow(buffer, count);
  }
  void WriteBytes(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
  // Writing in place: a pointer to room for `count` bytes in the stream's
  // open buffer, or null when it has less room (then write with
  // WriteBuffer). Bytes put there count as written once PutEnd is told
  // where they end; nothing else may touch the stream in between.
  char* PutRoom(size_t count) {
    return count <= static_cast<size_t>(FPutEnd - FPutPtr) ? FPutPtr : nullptr;
  }
  void PutEnd(char* end) { FPutPtr = end; }
  // Copies `count` bytes from `source`'s position (all of it from its start
  // when count is 0); returns the number copied.
  virtual int64_t CopyFrom(TStream& source, int64_t count);

 protected:
  // A subclass may open a buffer that WriteBuffer fills directly: bytes put
  // there count as written at the stream's position. It must take them into
  // account in every other operation.
  char* FPutPtr = nullptr;
  char* FPutEnd = nullptr;

 private:
  void WriteBufferSlow(const void* buffer, int64_t count);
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
// system call per block. Once a file has been written sequentially for a
// while, full blocks go to the file from a thread of the stream's own, so
// that the writer does not wait for the system; any other operation waits
// for them first, and a failed block is reported by the next write, flush
// or other operation.
class TFileStream : public TStream {
 public:
  // Raises EFOpenError "Cannot open file "NAME". REASON" or
  // "Cannot create file "NAME". REASON".
  TFileStream(const std::u16string& fileName, TFileMode mode);
  // The same for a path given in UTF-8 (or as the file system's bytes):
  // the file is opened by these very bytes.
  TFileStream(const std::string& path, TFileMode mode);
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
  // Writes everything pending; EWriteError "Stream write error" on failure.
  void Flush();

 private:
  class TBackgroundWriter;

  void Open(const std::string& path, TFileMode mode);

  int64_t Pending() const { return FPutPtr - FBuffer.get(); }
  // Hands the full buffer to the background writer, or writes it.
  void FlushBlock();
  // Waits for the background writer and reports its failure.
  void Drain();

  std::u16string FFileName;
  int FHandle = -1;
  bool FSeekable = true;
  bool FWritable = false;
  std::unique_ptr<char[]> FBuffer;  // pending bytes from FBuffer to FPutPtr
  int64_t FPosition = 0;            // of FBuffer[0]: pending bytes follow it
  int FFullBlocks = 0;              // blocks written in a row without a seek or read
  std::unique_ptr<TBackgroundWriter> FWriter;
};

}  // namespace rtfreport
