// The compiled template: a linear byte stream of command records, written by
// the compile pass and read back by the execution pass through cursors
// (command_cursor.h), which jump back to repeat scan blocks, skip forward to
// leave branches out and patch field records in place once their field is
// resolved.
//
// Every record is: id, position, skip (payload size + 4), payload, back-link
// (the offset where the record starts); integers are 32-bit little-endian,
// block numbers 16-bit, row content types one byte (command_ids.h). Strings
// live in a pool and records hold their indexes. Each record is stamped
// with the template position its writer gives: the stream keeps no position
// of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/engine/core/command_ids.h>
#include <rtfreport/engine/core/command_records.h>

namespace rtfreport {

class TQvCommandStream {
 public:
  TQvCommandStream() = default;
  TQvCommandStream(const TQvCommandStream&) = delete;
  TQvCommandStream& operator=(const TQvCommandStream&) = delete;

  // --- Stream management ---------------------------------------------------
  // Empty stream and pool, ready to write. `ExpectedBytes` is a guess at
  // the stream's final size: room for it is set aside at once (only address
  // space until written), so a large template is not copied into a larger
  // buffer again and again as it compiles.
  void OpenCommandStream(size_t ExpectedBytes = 0);
  void CloseCommandStream();  // frees the bytes and the pool
  // Exchanges everything with `Other` (views into either pool stay valid).
  void Swap(TQvCommandStream& Other) noexcept;
  bool IsOpen() const { return FOpen; }

  // --- Primitives ------------------------------------------------------------
  void WriteCommandHeader(int32_t Id, int32_t PayloadSize, int32_t Position);
  void WriteCommandTrailer();

  int32_t AddCmString(std::u16string Text);
  std::u16string GetCmString(int32_t Index) const { return CmString(Index); }
  // The same without a copy; a reference to an empty string when out of range.
  // Inline: every printed value reads several.
  const std::u16string& CmString(int32_t Index) const {
    if (static_cast<uint32_t>(Index) >= FCmStringIndex.size()) return FEmptyString;
    return *FCmStringIndex[static_cast<size_t>(Index)];
  }
  int32_t CmStringCount() const { return static_cast<int32_t>(FCmStringIndex.size()); }

  // --- Typed writers -----------------------------------------------------------
  // Each writes one whole record stamped with the template position
  // `Position`.
  void WriteStart(int32_t Position) { WriteEmpty(cmStart, Position); }
  void WriteEnd(int32_t Position) { WriteEmpty(cmEnd, Position); }
  // Extends the previous record instead when that is a cmText, so a stretch
  // of template text is always one record.
  void WriteText(int32_t Position);
  void WriteGroupText(int32_t Position) { WriteEmpty(cmGroupText, Position); }
  void WriteTableStart(int32_t Position) { WriteEmpty(cmTableStart, Position); }
  void WriteTableEnd(int32_t Position) { WriteEmpty(cmTableEnd, Position); }
  void WriteMissedKeyword(int32_t Position, std::u16string Codes);
  // Any scan or branch record; ElsePart is stored for cmBranch only. Raises
  // Exception for a block number that does not fit its 16 bits.
  void WriteBlock(int32_t Id, int32_t Position, std::u16string KeywordCodes,
                  std::u16string TrailingCodes, int32_t BlockNumber, bool ElsePart = false);
  void WriteNextRecord(int32_t Position, int32_t BlockNumber);
  // `Id` is one of the value commands (cmVariable ... cmFieldColon).
  void WriteRowContent(int32_t Id, int32_t Position, const TQvRowContent& Content);
  void WriteExprStart(int32_t Position, const TQvRowContent& Content, bool Print,
                      int32_t BlockNumber, bool Condition);
  void WriteExprEnd(int32_t Position) { WriteEmpty(cmExprEnd, Position); }
  void WriteApply(int32_t Position, const TQvApplyCommand& Cmd);
  // cmFontTable, cmColorTable, cmStyleSheet or cmDocInfo.
  void WriteHeaderTable(int32_t Id, int32_t Position);

  // --- Where writing stands --------------------------------------------------------
  // The offset where the next record will begin.
  int32_t CmPos() const { return FCmPos; }
  // The last record written: its id (cmStart when none), where it begins
  // and the template position it was stamped with (-1 and 0 when none).
  int32_t CmLastId() const { return FCmLastId; }
  int32_t LastRecordStart() const { return FLastRecordStart; }
  int32_t LastRecordPosition() const;

  // --- Rearranging what was written -------------------------------------------------
  // When the last record is a cmText whose stretch of template holds `Pos`
  // strictly inside, ends it at `Pos`; false (and nothing changed)
  // otherwise. The caller then writes a record other than text, or the
  // next text would extend the cut record again.
  bool CutLastText(int32_t Pos);
  // The template position where the stretch of the last record begins: the
  // position of the record before it (0 when there is none).
  int32_t LastRecordFrom() const;
  // Moves the records [Middle, End) to begin at `First`, the records
  // [First, Middle) following them; all three are record offsets. A record
  // keeps its template position; whatever held the offsets of moved records
  // must be told of their new ones by the caller.
  void MoveRecords(int32_t First, int32_t Middle, int32_t End);
  // The id of the record that begins at `Offset`; whether only text, group
  // and table records lie between `From` and `To`.
  int32_t RecordIdAt(int32_t Offset) const;
  bool OnlyTextBetween(int32_t From, int32_t To) const;
  // The block record at `BlockStart` gives its keyword and trailing codes
  // to the cmMissedKeyword record at `KeywordStart`, which writes them after
  // its own (or, with `KeywordStart` -1, drops them); the block then writes
  // none. Raises Exception when the records there are not of those kinds.
  void MoveBlockCodes(int32_t BlockStart, int32_t KeywordStart);

  // --- Reading, for cursors ------------------------------------------------------------
  int32_t Size() const { return static_cast<int32_t>(FBytes.size()); }
  const std::string& Bytes() const { return FBytes; }
  // Stores where the block record at `RecordStart` jumps and what its block
  // balances with (compile time only: a compiled stream is then read-only,
  // and several runs may read it at once). Raises Exception when no block
  // record begins there.
  void LinkBlock(int32_t RecordStart, const TQvBlockLink& Link);
  // Stores a field resolution into the value record that begins at
  // `RecordStart`; raises Exception when no value record begins there. The
  // execution pass keeps its resolutions to itself instead.
  void PatchFieldResolution(int32_t RecordStart, int32_t NField, TQvRcTypes DefinedType,
                            bool Defined);

  // One line per record: offset, name, template position and payload, e.g.
  //   48 cmScan pos=120 kw="\\b " trail="" block=1 → 412 empty="" full=0 prep=0
  // `FunctionName` may name the function ids of cmApply records, and
  // `Paragraph` give the paragraph of a template position (shown as
  // "par=N" after it).
  using TFunctionNamer = std::function<std::u16string(int32_t)>;
  using TParagraphOf = std::function<int32_t(int32_t)>;
  std::string Dump(const TFunctionNamer& FunctionName = {},
                   const TParagraphOf& Paragraph = {}) const;

 private:
  void WriteEmpty(int32_t Id, int32_t Position);
  void BeginRecord(int32_t Id, int32_t Position);
  void AppendInt32(int32_t Value);
  void AppendInt16(int16_t Value);
  void AppendByte(uint8_t Value);
  void AppendString(std::u16string Text);
  void AppendContentFields(const TQvRowContent& Content);

  std::string FBytes;
  // A deque, so that references and views into it survive later additions;
  // the index beside it saves the deque's arithmetic on every read, which
  // the execution pass does several times per printed value.
  std::deque<std::u16string> FCmStrings;
  std::vector<const std::u16string*> FCmStringIndex;
  const std::u16string FEmptyString;
  bool FOpen = false;
  int32_t FCmPos = 0;
  int32_t FCmLastId = cmStart;
  int32_t FLastRecordStart = -1;
  int32_t FPendingPayload = 0;  // declared payload of the record being written
};

}  // namespace rtfreport
