#include "engine/core/command_stream.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

#include "platform/ustring.h"

namespace rtfreport {

namespace {

// Room for a small template before the first reallocation.
constexpr size_t kInitialCapacity = 1000;

// The stored block number is 16 bits wide; a larger one would silently name
// another block, so it is refused.
int16_t BlockNumberToShort(int32_t BlockNumber) {
  if (BlockNumber < std::numeric_limits<int16_t>::min() ||
      BlockNumber > std::numeric_limits<int16_t>::max())
    throw Exception(u"Too many scan and branch blocks in template (limit is 32767): " +
                    IntToStr(BlockNumber));
  return static_cast<int16_t>(BlockNumber);
}

// Little-endian, the stream's byte order, at a place known to hold 4 bytes.
int32_t GetInt32(const std::string& bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

void PutInt32(std::string& bytes, size_t at, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  bytes[at] = static_cast<char>(u & 0xFF);
  bytes[at + 1] = static_cast<char>((u >> 8) & 0xFF);
  bytes[at + 2] = static_cast<char>((u >> 16) & 0xFF);
  bytes[at + 3] = static_cast<char>((u >> 24) & 0xFF);
}

}  // namespace

TQvCommandStream::TQvCommandStream(int32_t& AFpnt) : Fpnt(AFpnt) {}

// --- Stream management -------------------------------------------------------

void TQvCommandStream::OpenCommandStream() {
  FBytes.clear();
  FBytes.reserve(kInitialCapacity);
  FPosition = 0;
  FCmStrings.clear();
  FCmStringIndex.clear();
  FCmPos = 0;
  FCmLastId = cmStart;
  FOpen = true;
}

void TQvCommandStream::RewindCommandStream() {
  FPosition = 0;
  FCmLastId = cmStart;
  FCmLastFpnt = 0;
  FCmPos = 0;
}

void TQvCommandStream::CloseCommandStream() {
  std::string().swap(FBytes);
  FPosition = 0;
  FCmStrings.clear();
  FCmStringIndex.clear();
  FCmPos = 0;
  FCmLastId = cmStart;
  FOpen = false;
}

// --- Scalars -------------------------------------------------------------------

void TQvCommandStream::WriteInt32(int32_t Value) {
  const size_t at = static_cast<size_t>(FPosition);
  if (FBytes.size() < at + CmIntSize) FBytes.resize(at + CmIntSize);
  PutInt32(FBytes, at, Value);
  FPosition += CmIntSize;
}

void TQvCommandStream::WriteInt16(int16_t Value) {
  const size_t at = static_cast<size_t>(FPosition);
  if (FBytes.size() < at + CmShortSize) FBytes.resize(at + CmShortSize);
  const auto u = static_cast<uint16_t>(Value);
  FBytes[at] = static_cast<char>(u & 0xFF);
  FBytes[at + 1] = static_cast<char>(u >> 8);
  FPosition += CmShortSize;
}

void TQvCommandStream::WriteByte(uint8_t Value) {
  const size_t at = static_cast<size_t>(FPosition);
  if (FBytes.size() < at + 1) FBytes.resize(at + 1);
  FBytes[at] = static_cast<char>(Value);
  FPosition += CmByteSize;
}

void TQvCommandStream::WriteString(std::u16string Text) {
  WriteInt32(AddCmString(std::move(Text)));
}

// Reads that run past the end give `Missing` (zero for numbers, -1 for pool
// indexes) and leave the position at the end.
int32_t TQvCommandStream::ReadInt32(int32_t Missing) {
  if (Size() - FPosition < CmIntSize) {
    FPosition = Size();
    return Missing;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data()) + FPosition;
  FPosition += CmIntSize;
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

int16_t TQvCommandStream::ReadInt16() {
  if (Size() - FPosition < CmShortSize) {
    FPosition = Size();
    return 0;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data()) + FPosition;
  FPosition += CmShortSize;
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

uint8_t TQvCommandStream::ReadByte() {
  if (FPosition >= Size()) return 0;
  return static_cast<uint8_t>(FBytes[FPosition++]);
}

// --- Primitives ----------------------------------------------------------------

void TQvCommandStream::WriteCommandHeader(int32_t Id, int32_t PayloadSize, int32_t Position) {
  WriteInt32(Id);
  WriteInt32(Position);
  WriteInt32(PayloadSize + CmTrailerSize);
  FCmLastId = Id;
  FPendingPayload = PayloadSize;
}

void TQvCommandStream::WriteCommandTrailer() {
  // Every writer must have written exactly the payload its header declared.
  assert(FPosition - FCmPos == CmHeaderSize + FPendingPayload);
  WriteInt32(FCmPos);
  FCmPos = FPosition;
}

void TQvCommandStream::ReadCommandTrailer() {
  FCmPos = ReadInt32();
}

void TQvCommandStream::JumpTo(int32_t Offset) {
  // An offset outside the bytes can only come from a fault; reading the end
  // there stops the reader instead of restarting it somewhere.
  FPosition = Offset >= 0 && Offset <= Size() ? Offset : Size();
  ReadCommandHeader();
}

int32_t TQvCommandStream::AddCmString(std::u16string Text) {
  FCmStrings.push_back(std::move(Text));
  FCmStringIndex.push_back(&FCmStrings.back());
  return static_cast<int32_t>(FCmStrings.size()) - 1;
}

// --- Typed writers and readers -------------------------------------------------

void TQvCommandStream::BeginRecord(int32_t Id) {
  const auto* d = FindCommandDescriptor(Id);
  assert(d != nullptr);
  WriteCommandHeader(Id, d ? d->PayloadSize : 0, Fpnt);
}

void TQvCommandStream::WriteStart() {
  BeginRecord(cmStart);
  WriteCommandTrailer();
}

void TQvCommandStream::WriteEnd() {
  BeginRecord(cmEnd);
  WriteCommandTrailer();
}

void TQvCommandStream::WriteText() {
  if (FCmLastId == cmText && FPosition >= CmHeaderSize + CmTrailerSize) {
    // Move the end of the previous text record up to here: back over its
    // back-link and skip to its position field, then forward to the end.
    PutInt32(FBytes, static_cast<size_t>(FPosition - 12), Fpnt);
    return;
  }
  BeginRecord(cmText);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadText() {
  ReadCommandTrailer();
}

void TQvCommandStream::WriteGroupText() {
  BeginRecord(cmGroupText);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadGroupText() {
  ReadCommandTrailer();
}

void TQvCommandStream::WriteTableStart() {
  BeginRecord(cmTableStart);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadTableStart() {
  ReadCommandTrailer();
}

void TQvCommandStream::WriteTableEnd() {
  BeginRecord(cmTableEnd);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadTableEnd() {
  ReadCommandTrailer();
}

void TQvCommandStream::WriteMissedKeyword(std::u16string Codes) {
  BeginRecord(cmMissedKeyword);
  WriteString(std::move(Codes));
  WriteCommandTrailer();
}

const std::u16string& TQvCommandStream::ReadMissedKeyword() {
  const std::u16string& codes = CmString(ReadInt32(-1));
  ReadCommandTrailer();
  return codes;
}

void TQvCommandStream::WriteBlockRecord(int32_t Id, std::u16string KeywordCodes,
                                        std::u16string TrailingCodes, int32_t BlockNumber) {
  const int16_t block = BlockNumberToShort(BlockNumber);
  BeginRecord(Id);
  WriteString(std::move(KeywordCodes));
  WriteString(std::move(TrailingCodes));
  WriteInt16(block);
}

void TQvCommandStream::ReadBlock(TQvBlockCommand& Cmd) {
  Cmd.KeywordCodes = CmString(ReadInt32(-1));
  Cmd.TrailingCodes = CmString(ReadInt32(-1));
  Cmd.BlockNumber = ReadInt16();
  Cmd.ElsePart = FCmLastId == cmBranch && ReadInt32() == 1;
  ReadCommandTrailer();
}

void TQvCommandStream::WriteScan(std::u16string KeywordCodes, std::u16string TrailingCodes,
                                 int32_t BlockNumber) {
  WriteBlockRecord(cmScan, std::move(KeywordCodes), std::move(TrailingCodes), BlockNumber);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadScan(TQvBlockCommand& Cmd) {
  ReadBlock(Cmd);
}

void TQvCommandStream::WriteScanWhile(std::u16string KeywordCodes, std::u16string TrailingCodes,
                                      int32_t BlockNumber) {
  WriteBlockRecord(cmScanWhile, std::move(KeywordCodes), std::move(TrailingCodes), BlockNumber);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadScanWhile(TQvBlockCommand& Cmd) {
  ReadBlock(Cmd);
}

void TQvCommandStream::WriteBranch(std::u16string KeywordCodes, std::u16string TrailingCodes,
                                   int32_t BlockNumber, bool ElsePart) {
  WriteBlockRecord(cmBranch, std::move(KeywordCodes), std::move(TrailingCodes), BlockNumber);
  WriteInt32(ElsePart ? 1 : 0);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadBranch(TQvBlockCommand& Cmd) {
  ReadBlock(Cmd);
}

void TQvCommandStream::WriteScanEntry(std::u16string KeywordCodes, std::u16string TrailingCodes,
                                      int32_t BlockNumber) {
  WriteBlockRecord(cmScanEntry, std::move(KeywordCodes), std::move(TrailingCodes), BlockNumber);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadScanEntry(TQvBlockCommand& Cmd) {
  ReadBlock(Cmd);
}

void TQvCommandStream::WriteScanFooter(std::u16string KeywordCodes, std::u16string TrailingCodes,
                                       int32_t BlockNumber) {
  WriteBlockRecord(cmScanFooter, std::move(KeywordCodes), std::move(TrailingCodes), BlockNumber);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadScanFooter(TQvBlockCommand& Cmd) {
  ReadBlock(Cmd);
}

void TQvCommandStream::WriteEndScan(std::u16string KeywordCodes, std::u16string TrailingCodes,
                                    int32_t BlockNumber) {
  WriteBlockRecord(cmEndScan, std::move(KeywordCodes), std::move(TrailingCodes), BlockNumber);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadEndScan(TQvBlockCommand& Cmd) {
  ReadBlock(Cmd);
}

void TQvCommandStream::WriteBranchEnd(std::u16string KeywordCodes, std::u16string TrailingCodes,
                                      int32_t BlockNumber) {
  WriteBlockRecord(cmBranchEnd, std::move(KeywordCodes), std::move(TrailingCodes), BlockNumber);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadBranchEnd(TQvBlockCommand& Cmd) {
  ReadBlock(Cmd);
}

void TQvCommandStream::WriteNextRecord(int32_t BlockNumber) {
  const int16_t block = BlockNumberToShort(BlockNumber);
  BeginRecord(cmNextRecord);
  WriteInt16(block);
  WriteCommandTrailer();
}

int16_t TQvCommandStream::ReadNextRecord() {
  const int16_t block = ReadInt16();
  ReadCommandTrailer();
  return block;
}

void TQvCommandStream::WriteContentFields(const TQvRowContent& Content) {
  WriteString(Content.stestf);
  WriteString(Content.Dalias);
  WriteString(Content.Field);
  WriteString(Content.sout);
  WriteInt32(Content.fmt.fmtnumber);
  WriteInt32(Content.fmt.precision);
  WriteInt32(Content.fmt.decimals);
  WriteByte(Content.ftype);
  WriteInt32(Content.NField);
  WriteByte(Content.DefinedType);
  WriteInt32(Content.Defined ? 1 : 0);
}

template <typename TContent>
void TQvCommandStream::ReadContentNumbers(TContent& Content) {
  Content.fmt.fmtnumber = ReadInt32();
  Content.fmt.precision = ReadInt32();
  Content.fmt.decimals = ReadInt32();
  Content.ftype = static_cast<TQvRcTypes>(ReadByte());
  Content.NField = ReadInt32();
  Content.DefinedType = static_cast<TQvRcTypes>(ReadByte());
  Content.Defined = ReadInt32() == 1;
}

void TQvCommandStream::ReadContentFields(TQvRowContent& Content) {
  // assign() reuses the caller's capacity: no allocation once warmed up.
  Content.stestf.assign(CmString(ReadInt32(-1)));
  Content.Dalias.assign(CmString(ReadInt32(-1)));
  Content.Field.assign(CmString(ReadInt32(-1)));
  Content.sout.assign(CmString(ReadInt32(-1)));
  ReadContentNumbers(Content);
}

void TQvCommandStream::WriteRowContent(int32_t Id, const TQvRowContent& Content) {
  assert(IsRowContentCommand(Id));
  BeginRecord(Id);
  WriteContentFields(Content);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadRowContent(TQvRowContent& Content) {
  ReadContentFields(Content);
  ReadCommandTrailer();
}

void TQvCommandStream::ReadRowContent(TQvRowContentView& Content) {
  if (Size() - FPosition >= CmRowContentSize + CmTrailerSize) {
    // The whole record is there: read it without a check per field, at the
    // offsets WriteContentFields lays down.
    static_assert(CmRowContentSize == 38 && CmRowContentNFieldOffset == 29);
    const auto at = static_cast<size_t>(FPosition);
    auto int32At = [&](size_t offset) { return GetInt32(FBytes, at + offset); };
    Content.stestf = CmString(int32At(0));
    Content.Dalias = CmString(int32At(4));
    Content.Field = CmString(int32At(8));
    Content.sout = CmString(int32At(12));
    Content.fmt.fmtnumber = int32At(16);
    Content.fmt.precision = int32At(20);
    Content.fmt.decimals = int32At(24);
    Content.ftype = static_cast<TQvRcTypes>(static_cast<uint8_t>(FBytes[at + 28]));
    Content.NField = int32At(29);
    Content.DefinedType = static_cast<TQvRcTypes>(static_cast<uint8_t>(FBytes[at + 33]));
    Content.Defined = int32At(34) == 1;
    FCmPos = int32At(38);
    FPosition += CmRowContentSize + CmTrailerSize;
    return;
  }
  Content.stestf = CmString(ReadInt32(-1));
  Content.Dalias = CmString(ReadInt32(-1));
  Content.Field = CmString(ReadInt32(-1));
  Content.sout = CmString(ReadInt32(-1));
  ReadContentNumbers(Content);
  ReadCommandTrailer();
}

void TQvCommandStream::PatchFieldResolution(int32_t NField, TQvRcTypes DefinedType, bool Defined) {
  // FCmPos is the start of the record just read. Refuse anything but a whole
  // value record there: writing into another kind would corrupt the stream.
  const int32_t start = FCmPos;
  const int32_t end = start + CmHeaderSize + CmRowContentSize + CmTrailerSize;
  const int32_t saved = FPosition;
  bool ok = start >= 0 && end <= Size();
  if (ok) {
    FPosition = start;
    ok = IsRowContentCommand(ReadInt32());
  }
  if (!ok) {
    FPosition = saved;
    throw Exception(u"Command stream: no value record at offset " + IntToStr(start));
  }
  FPosition = start + CmHeaderSize + CmRowContentNFieldOffset;
  WriteInt32(NField);
  WriteByte(DefinedType);
  WriteInt32(Defined ? 1 : 0);
  ReadCommandTrailer();
}

void TQvCommandStream::WriteExprStart(const TQvRowContent& Content, bool Print, int32_t BlockNumber,
                                      bool Condition) {
  const int16_t block = BlockNumberToShort(BlockNumber);
  BeginRecord(cmExprStart);
  WriteContentFields(Content);
  WriteInt32(Print ? 1 : 0);
  WriteInt32(Condition ? 1 : 0);
  WriteInt16(block);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadExprStart(TQvExprStartCommand& Cmd) {
  ReadContentFields(Cmd.Content);
  Cmd.Print = ReadInt32() == 1;
  Cmd.Condition = ReadInt32() == 1;
  Cmd.BlockNumber = ReadInt16();
  ReadCommandTrailer();
}

void TQvCommandStream::WriteExprEnd() {
  BeginRecord(cmExprEnd);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadExprEnd() {
  ReadCommandTrailer();
}

void TQvCommandStream::WriteApply(const TQvApplyCommand& Cmd) {
  BeginRecord(cmApply);
  WriteInt32(Cmd.FunctionId);
  WriteInt32(Cmd.ArgCount);
  WriteInt32(Cmd.IifNumber);
  WriteInt32(Cmd.ArgPosition);
  WriteInt32(Cmd.EnclosingFunction);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadApply(TQvApplyCommand& Cmd) {
  Cmd.FunctionId = ReadInt32();
  Cmd.ArgCount = ReadInt32();
  Cmd.IifNumber = ReadInt32();
  Cmd.ArgPosition = ReadInt32();
  Cmd.EnclosingFunction = ReadInt32();
  ReadCommandTrailer();
}

void TQvCommandStream::WriteHeaderTable(int32_t Id) {
  if (!IsHeaderTableCommand(Id))
    throw Exception(u"Command stream: not a header table command: " + IntToStr(Id));
  BeginRecord(Id);
  WriteCommandTrailer();
}

void TQvCommandStream::ReadHeaderTable() {
  ReadCommandTrailer();
}

}  // namespace rtfreport
