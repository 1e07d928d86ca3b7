// The report's output, watched as it is written: whether it is one
// balanced RTF document, a top group that closes at the very end with
// nothing but white space after it. A report whose braces went wrong (a
// "}" too many closes the document in the middle, LibreOffice shows what
// came before and drops the rest) must fail instead of replacing anything.
//
// The guard sits between the writers and the output stream and lets them
// write straight into the output's open buffer (a file's), or into a
// buffer of its own, so the writers keep their fast path; the bytes are
// read when Sync is called (the execution pass does at
// every block command, to tell in which block the document closed) and
// before they go on to the output. Reading follows RTF: "\{", "\}" and
// "\\" are text, the bytes after \binN are data, and in a double-byte code
// page a lead byte and its trail are one character (so a trail byte that
// reads as "\", "{" or "}" is text), as the template reader and the
// fragment merge take them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {

class TQvGroupGuard final : public TStream {
 public:
  // The bytes among 64 that stop the fast reading, by bit.
  using TStops = uint64_t (*)(const char* p);

  // `Inner` receives the bytes; it must outlive the guard.
  TQvGroupGuard(TStream& Inner, const TCodePage& Page);
  ~TQvGroupGuard() override;
  TQvGroupGuard(const TQvGroupGuard&) = delete;
  TQvGroupGuard& operator=(const TQvGroupGuard&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;

  // Whether bytes were written since the last Sync.
  bool HasUnread() const { return FPutPtr != FScanned; }
  // Reads the bytes written since the last call.
  void Sync() {
    if (HasUnread()) ScanPending();
  }
  // Sync, then hands every buffered byte to the inner stream.
  void Flush();

  // Groups open after the bytes read so far.
  int64_t Depth() const { return FDepth; }
  // The document's top group has closed (its depth came back to 0).
  bool Closed() const { return FState == sAfterEnd || FTrailing; }
  // Something other than white space (space, tab, CR, LF, NUL) came after
  // the top group closed, or a "}" came before any group opened.
  bool Trailing() const { return FTrailing; }
  // Where the "}" that closed the top group stands among the bytes written
  // (0-based), -1 while it is open.
  int64_t ClosedAt() const { return FClosedAt; }

 private:
  enum TState : uint8_t {
    sText,
    sEscape,    // after "\"
    sWord,      // in a control word's name
    sB,         // "\b"
    sBi,        // "\bi"
    sBin,       // "\bin": its number follows
    sBinCount,  // in \bin's number
    sBinData,   // FBinLeft bytes of data
    sTrail,     // after a lead byte
    sAfterEnd,  // after the top group's "}"
  };

  void ScanPending();
  void TakeRoom();
  // Reads what is pending and hands it to the inner stream.
  void HandOver();
  // `Padded`: the 80 bytes past `end` may be read (and are not looked at).
  void Scan(const char* p, const char* end, bool Padded);
  bool ScanPlainChunk(const char* p, int n);
  void ScanBytes(const char* p, const char* end);
  void ForwardPending();

  TStream& FInner;
  const TCodePage& FPage;
  std::unique_ptr<char[]> FBuffer;
  // Where the bytes are put: the inner stream's open buffer (FInPlace), or
  // FBuffer; from FRoomStart to FScanned they were read.
  char* FRoomStart = nullptr;
  bool FInPlace = false;
  char* FScanned = nullptr;
  // By byte: 0 plain text, 1 "\", 2 "{", 3 "}", 4 a lead byte.
  std::array<uint8_t, 256> FClass{};
  TState FState = sText;
  int64_t FDepth = 0;
  int64_t FRead = 0;  // bytes read before the current Scan call
  int64_t FClosedAt = -1;
  int64_t FBinLeft = 0;
  uint8_t FLead = 0;
  bool FOpened = false;
  bool FChunks;  // stretches may be read at once (no double-byte page)
  TStops FStops = nullptr;
  bool FTrailing = false;
};

}  // namespace rtfreport
