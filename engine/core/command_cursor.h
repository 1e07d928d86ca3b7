// Reading a command stream: a cursor only reads (a compiled stream does not
// change while reports run it). It reads one record header at a time, then
// either the payload its kind has (each typed reader checks that kind in
// the command table) or a skip past it. Several cursors may read one stream;
// the execution pass keeps one for running and walks ahead with others.
//
// Besides the byte offset, a cursor keeps the template positions of the
// record just read and of the one before it: the execution pass copies the
// template text between the two.
//
// Reading is tolerant rather than checked, because the compile pass only
// writes well-formed streams: a header that does not fit before the end of
// the bytes reads as cmEnd (so every loop that stops at cmEnd stops), a
// payload cut short reads as if its missing bytes were all ones (numbers
// -1, no pool string, flags false), and seeks and skips stay inside the
// bytes. A checked build (assertions on) instead stops at the first record
// that disagrees with its description: an unknown id, a skip that is not
// the payload's size, a reader of the wrong kind, or a back-link that does
// not name the record's start.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <string>

#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/core/little_endian.h>

namespace rtfreport {

class TQvCommandCursor {
 public:
  explicit TQvCommandCursor(const TQvCommandStream& Stream) : FStream(&Stream) {}

  // Back to the first record, as a new cursor.
  void Rewind() {
    FOffset = 0;
    FCmLastId = cmStart;
    FCmLastFpnt = 0;
    FFpnt = 0;
    FRecordStart = 0;
  }

  // Reads the header at the cursor; returns the record's id. Inline: the
  // execution pass reads one header per command.
  int32_t ReadCommandHeader() {
    FCmLastFpnt = FFpnt;
    FRecordStart = FOffset;
    if (Size() - FOffset < CmHeaderSize) {
      // Nothing more to read: behave as the end of the stream.
      FOffset = Size();
      FCmLastId = cmEnd;
      FCmSkip = 0;
      return FCmLastId;
    }
    const char* p = Data() + FOffset;
    FCmLastId = GetInt32LE(p);
    FFpnt = GetInt32LE(p + CmIntSize);
    FCmSkip = GetInt32LE(p + 2 * CmIntSize);
    FOffset += CmHeaderSize;
    CheckHeader();
    return FCmLastId;
  }

  // Goes to the record starting at `Offset` and reads its header.
  int32_t JumpTo(int32_t Offset) {
    // An offset outside the bytes can only come from a fault; reading the end
    // there stops the reader instead of restarting it somewhere.
    FOffset = Offset >= 0 && Offset <= Size() ? Offset : Size();
    return ReadCommandHeader();
  }

  // Passes over the payload and back-link of the record whose header was
  // just read; any kind.
  void SkipCommand() {
    // Only forward and never past the end, whatever the skip value says.
    if (FCmSkip > 0) FOffset += std::min(FCmSkip, Size() - FOffset);
  }

  // --- Typed readers: called after ReadCommandHeader, they read the payload
  // and the back-link. Texts are views into, or references to, the pool.
  // Any scan or branch record (ElsePart is read for cmBranch only).
  void ReadBlock(TQvBlockCommand& Cmd);
  int16_t ReadNextRecord();
  const std::u16string& ReadMissedKeyword();
  // Fills the caller's struct; reusing one struct keeps this allocation-free.
  void ReadRowContent(TQvRowContent& Content);
  void ReadRowContent(TQvRowContentView& Content);
  void ReadExprStart(TQvExprStartCommand& Cmd);
  void ReadApply(TQvApplyCommand& Cmd);

  // Leaves the cursor as if the record that begins at `RecordStart` and ends
  // at `End` had just been read again.
  void ResumeAfterRecord(int32_t End, int32_t RecordStart) {
    FOffset = End;
    FRecordStart = RecordStart;
  }

  // --- State -------------------------------------------------------------------
  // The id of the record just read (cmStart after Rewind).
  int32_t CmLastId() const { return FCmLastId; }
  // The template position of the record just read, and of the one before.
  int32_t Position() const { return FFpnt; }
  int32_t LastPosition() const { return FCmLastFpnt; }
  // Execution may carry on from another template position (a repetition
  // goes on after its entry command).
  void SetPosition(int32_t Position) { FFpnt = Position; }
  // Where the record just read begins, and where the next read begins.
  int32_t RecordStart() const { return FRecordStart; }
  int32_t Offset() const { return FOffset; }
  bool AtEnd() const { return FOffset >= Size(); }
  const TQvCommandStream& Stream() const { return *FStream; }

 private:
  int32_t Size() const { return FStream->Size(); }
  const char* Data() const { return FStream->Bytes().data(); }

  // The payload of the record just read, `Size` bytes followed by its
  // back-link, and the cursor moves past both. `Kind` is what the caller
  // reads it as.
  const char* TakePayload([[maybe_unused]] TQvPayloadKind Kind, int32_t PayloadSize) {
    assert(KindIs(Kind) && "command record read as another kind");
    const int32_t need = PayloadSize + CmTrailerSize;
    const char* p;
    if (Size() - FOffset >= need) {
      p = Data() + FOffset;
      FOffset += need;
    } else {
      FShort.fill('\xFF');
      std::copy(Data() + FOffset, Data() + Size(), FShort.begin());
      p = FShort.data();
      FOffset = Size();
    }
    assert(GetInt32LE(p + PayloadSize) == FRecordStart && "command record with a wrong back-link");
    return p;
  }

  // Checked builds: the header agrees with the command table.
  void CheckHeader() const {
#ifndef NDEBUG
    const TQvCommandDescriptor* d = FindCommandDescriptor(FCmLastId);
    assert(d != nullptr && "unknown command record");
    assert(FCmSkip == d->PayloadSize + CmTrailerSize && "command record of the wrong size");
#endif
  }
  bool KindIs(TQvPayloadKind Kind) const {
    const TQvCommandDescriptor* d = FindCommandDescriptor(FCmLastId);
    if (d == nullptr) return false;
    if (Kind == TQvPayloadKind::pkBlock) return IsBlockCommand(FCmLastId);
    return d->Kind == Kind;
  }
  template <typename TContent>
  void DecodeContent(const char* p, TContent& Content) const;

  const TQvCommandStream* FStream;
  int32_t FOffset = 0;
  int32_t FRecordStart = 0;
  int32_t FCmLastId = cmStart;
  int32_t FCmLastFpnt = 0;
  int32_t FFpnt = 0;
  int32_t FCmSkip = 0;
  // A payload cut short by the end of the bytes, filled up.
  std::array<char, PayloadSizeOf(TQvPayloadKind::pkExprStart) + CmTrailerSize> FShort{};
};

}  // namespace rtfreport
