// The compiled template: a linear byte stream of command records, written by
// the compile pass and read back by the execution pass, which jumps back to
// repeat scan blocks, skips forward to leave branches out and patches field
// records in place once their field is resolved.
//
// Every record is: id, position, skip (payload size + 4), payload, back-link
// (the offset where the record starts); integers are 32-bit little-endian,
// block numbers 16-bit, row content types one byte. Strings live in a pool
// and records hold their indexes.
//
// Reading is tolerant rather than checked, because the compile pass only
// writes well-formed streams: a header that does not fit before the end of
// the bytes reads as cmEnd (so every loop that stops at cmEnd stops), payload
// bytes past the end read as zero (pool indexes as -1, the empty string), and
// seeks and skips stay inside the bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/command_ids.h"
#include "engine/core/conscom.h"

namespace rtfreport {

enum TQvRcTypes : uint8_t { rcdata = 0, rcsimple = 1, rcnottext = 2 };

// The value part of value, field and expression-start records.
struct TQvRowContent {
  std::u16string stestf;  // the keyword as typed, both delimiters included
  std::u16string Dalias;  // upper-case dataset alias of a field reference
  std::u16string Field;   // variable name, constant text, field name or call text
  std::u16string sout;    // control words written around the value
  int32_t NField = -1;    // resolved field index, or the outer function id
  TQvFieldFormat fmt;
  TQvRcTypes ftype = rcsimple;
  TQvRcTypes DefinedType = rcsimple;
  bool Defined = false;
};

// The same payload read without copying its texts: views into the stream's
// string pool, valid until the stream is closed or reopened. The execution
// pass reads every printed value this way.
struct TQvRowContentView {
  std::u16string_view stestf;
  std::u16string_view Dalias;
  std::u16string_view Field;
  std::u16string_view sout;
  int32_t NField = -1;
  TQvFieldFormat fmt;
  TQvRcTypes ftype = rcsimple;
  TQvRcTypes DefinedType = rcsimple;
  bool Defined = false;
};

// Payload of the scan and branch records. The texts are views into the
// stream's string pool: valid until the stream is closed or reopened.
struct TQvBlockCommand {
  std::u16string_view KeywordCodes;
  std::u16string_view TrailingCodes;
  int16_t BlockNumber = 0;
  bool ElsePart = false;  // cmBranch only
};

struct TQvExprStartCommand {
  TQvRowContent Content;
  bool Print = false;
  bool Condition = false;
  int16_t BlockNumber = 0;
};

struct TQvApplyCommand {
  int32_t FunctionId = 0;
  int32_t ArgCount = 0;
  int32_t IifNumber = 0;
  int32_t ArgPosition = 0;
  int32_t EnclosingFunction = 0;
};

class TQvCommandStream {
 public:
  // `Fpnt` is the owner's current template position: writers record it in
  // each header, ReadCommandHeader sets it from the header just read.
  explicit TQvCommandStream(int32_t& Fpnt);
  TQvCommandStream(const TQvCommandStream&) = delete;
  TQvCommandStream& operator=(const TQvCommandStream&) = delete;

  // --- Stream management ---------------------------------------------------
  void OpenCommandStream();    // empty stream and pool, ready to write
  void RewindCommandStream();  // back to offset 0, ready to read
  void CloseCommandStream();   // frees the bytes and the pool
  bool IsOpen() const { return FOpen; }

  // --- Primitives ------------------------------------------------------------
  void WriteCommandHeader(int32_t Id, int32_t PayloadSize, int32_t Position);
  void WriteCommandTrailer();
  void ReadCommandHeader() {
    // Inline: the execution pass reads one header per command.
    FCmLastFpnt = Fpnt;
    if (Size() - FPosition < CmHeaderSize) {
      // Nothing more to read: behave as the end of the stream.
      FPosition = Size();
      FCmLastId = cmEnd;
      FCmSkip = 0;
      return;
    }
    const auto at = static_cast<size_t>(FPosition);
    FCmLastId = Int32At(at);
    Fpnt = Int32At(at + CmIntSize);
    FCmSkip = Int32At(at + 2 * CmIntSize);
    FPosition += CmHeaderSize;
  }
  void ReadCommandTrailer();
  // Passes over the payload and back-link of the record whose header was
  // just read.
  void SkipCommand() {
    // Only forward and never past the end, whatever the skip value says.
    if (FCmSkip > 0) FPosition += std::min(FCmSkip, Size() - FPosition);
  }
  // Goes to the record starting at `Offset` and reads its header.
  void JumpTo(int32_t Offset);
  // Leaves the stream as reading a record that was read before left it:
  // at `Position`, with `CmPos` its trailer.
  void ResumeAfterRecord(int32_t Position, int32_t CmPos) {
    FPosition = Position;
    FCmPos = CmPos;
  }

  int32_t AddCmString(std::u16string Text);
  std::u16string GetCmString(int32_t Index) const { return CmString(Index); }
  // The same without a copy; a reference to an empty string when out of range.
  // Inline: every printed value reads several.
  const std::u16string& CmString(int32_t Index) const {
    if (static_cast<uint32_t>(Index) >= FCmStringIndex.size()) return FEmptyString;
    return *FCmStringIndex[static_cast<size_t>(Index)];
  }
  int32_t CmStringCount() const { return static_cast<int32_t>(FCmStringIndex.size()); }

  // --- Typed writers and readers ---------------------------------------------
  // A writer writes one whole record stamped with the current Fpnt; a reader
  // is called after ReadCommandHeader and reads payload and back-link.
  void WriteStart();
  void WriteEnd();
  // Extends the previous record instead when that is a cmText, so a stretch
  // of template text is always one record.
  void WriteText();
  void ReadText();
  void WriteGroupText();
  void ReadGroupText();
  void WriteTableStart();
  void ReadTableStart();
  void WriteTableEnd();
  void ReadTableEnd();
  void WriteMissedKeyword(std::u16string Codes);
  const std::u16string& ReadMissedKeyword();
  void WriteScan(std::u16string KeywordCodes, std::u16string TrailingCodes, int32_t BlockNumber);
  void ReadScan(TQvBlockCommand& Cmd);
  void WriteScanWhile(std::u16string KeywordCodes, std::u16string TrailingCodes,
                      int32_t BlockNumber);
  void ReadScanWhile(TQvBlockCommand& Cmd);
  void WriteBranch(std::u16string KeywordCodes, std::u16string TrailingCodes, int32_t BlockNumber,
                   bool ElsePart);
  void ReadBranch(TQvBlockCommand& Cmd);
  void WriteScanEntry(std::u16string KeywordCodes, std::u16string TrailingCodes,
                      int32_t BlockNumber);
  void ReadScanEntry(TQvBlockCommand& Cmd);
  void WriteScanFooter(std::u16string KeywordCodes, std::u16string TrailingCodes,
                       int32_t BlockNumber);
  void ReadScanFooter(TQvBlockCommand& Cmd);
  void WriteEndScan(std::u16string KeywordCodes, std::u16string TrailingCodes, int32_t BlockNumber);
  void ReadEndScan(TQvBlockCommand& Cmd);
  void WriteBranchEnd(std::u16string KeywordCodes, std::u16string TrailingCodes,
                      int32_t BlockNumber);
  void ReadBranchEnd(TQvBlockCommand& Cmd);
  // Any scan or branch record, by the id of the header just read (ElsePart
  // is read for cmBranch only).
  void ReadBlock(TQvBlockCommand& Cmd);
  void WriteNextRecord(int32_t BlockNumber);
  int16_t ReadNextRecord();
  // `Id` is one of the value commands (cmVariable ... cmFieldColon).
  void WriteRowContent(int32_t Id, const TQvRowContent& Content);
  // Fills the caller's struct; reusing one struct keeps this allocation-free.
  void ReadRowContent(TQvRowContent& Content);
  void ReadRowContent(TQvRowContentView& Content);
  // Right after ReadRowContent: stores the field resolution into that record
  // and leaves the stream at its end.
  void PatchFieldResolution(int32_t NField, TQvRcTypes DefinedType, bool Defined);
  void WriteExprStart(const TQvRowContent& Content, bool Print, int32_t BlockNumber,
                      bool Condition);
  void ReadExprStart(TQvExprStartCommand& Cmd);
  void WriteExprEnd();
  void ReadExprEnd();
  void WriteApply(const TQvApplyCommand& Cmd);
  void ReadApply(TQvApplyCommand& Cmd);
  // cmFontTable, cmColorTable, cmStyleSheet or cmDocInfo.
  void WriteHeaderTable(int32_t Id);
  void ReadHeaderTable();

  // --- State -------------------------------------------------------------------
  int32_t CmPos() const { return FCmPos; }
  int32_t CmLastId() const { return FCmLastId; }
  int32_t CmLastFpnt() const { return FCmLastFpnt; }
  int32_t CmSkip() const { return FCmSkip; }
  int32_t Size() const { return static_cast<int32_t>(FBytes.size()); }
  int32_t Position() const { return FPosition; }
  bool AtEnd() const { return FPosition >= Size(); }
  const std::string& Bytes() const { return FBytes; }

  // One line per record: offset, name, template position and payload, e.g.
  //   48 cmScan pos=120 kw="\\b " trail="" block=1
  // `FunctionName` may name function ids in cmApply records; the IIF markers
  // are always named.
  using TFunctionNamer = std::function<std::u16string(int32_t)>;
  std::string Dump(const TFunctionNamer& FunctionName = {}) const;

 private:
  void WriteInt32(int32_t Value);
  void WriteInt16(int16_t Value);
  void WriteByte(uint8_t Value);
  void WriteString(std::u16string Text);
  int32_t ReadInt32(int32_t Missing = 0);
  int16_t ReadInt16();
  uint8_t ReadByte();
  void BeginRecord(int32_t Id);
  void WriteBlockRecord(int32_t Id, std::u16string KeywordCodes, std::u16string TrailingCodes,
                        int32_t BlockNumber);
  void WriteContentFields(const TQvRowContent& Content);
  void ReadContentFields(TQvRowContent& Content);
  template <typename TContent>
  void ReadContentNumbers(TContent& Content);

  // The little-endian 32-bit number at byte `at` (the caller checked the
  // bounds).
  int32_t Int32At(size_t at) const {
    const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data()) + at;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
  }

  int32_t& Fpnt;
  std::string FBytes;
  int32_t FPosition = 0;
  // A deque, so that references and views into it survive later additions;
  // the index beside it saves the deque's arithmetic on every read, which
  // the execution pass does several times per printed value.
  std::deque<std::u16string> FCmStrings;
  std::vector<const std::u16string*> FCmStringIndex;
  const std::u16string FEmptyString;
  bool FOpen = false;
  int32_t FCmPos = 0;
  int32_t FCmLastId = cmStart;
  int32_t FCmLastFpnt = 0;
  int32_t FCmSkip = 0;
  int32_t FPendingPayload = 0;  // declared payload of the record being written
};

}  // namespace rtfreport
