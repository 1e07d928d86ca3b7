/*
 * Builds a compiled template as a run of bytes plus a pool of strings, one record at a time, and
 * edits records already written. A typed writer calls BeginRecord, which takes the payload size
 * from the command's descriptor, appends the fields in order and finishes with
 * WriteCommandTrailer. While writing, only the trailer advances FCmPos, so between records it
 * equals Size() and during one it marks the record's start. Editing steps forwards by the skip
 * field and backwards by the back-link, so both must stay exact. Block records are first written
 * with placeholder links, which LinkBlock fills in later.
 */
#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/core/little_endian.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// Room for a small template before the first reallocation.
constexpr size_t kInitialCapacity = 1000;

// The stored block number is 16 bits wide; a larger one would silently name
// another block, so it is refused.
int16_t BlockNumberToShort(int32_t BlockNumber) {
  // Unchecked, 40000 would be stored as -25536. Negative numbers down to -32768 pass.
  if (BlockNumber < std::numeric_limits<int16_t>::min() ||
      BlockNumber > std::numeric_limits<int16_t>::max())
    throw Exception(u"Too many scan and branch blocks in template (limit is 32767): " +
                    IntToStr(BlockNumber));
  return static_cast<int16_t>(BlockNumber);
}

}  // namespace

// --- Stream management -------------------------------------------------------

void TQvCommandStream::OpenCommandStream(size_t ExpectedBytes) {
  FBytes.clear();
  FBytes.reserve(std::max(kInitialCapacity, ExpectedBytes));
  FCmStrings.clear();
  FCmStringIndex.clear();
  FCmPos = 0;
  // The start of -1 is what tells an unwritten stream from one whose last record really is a
  // cmStart.
  FCmLastId = cmStart;
  FLastRecordStart = -1;
  FOpen = true;
}

void TQvCommandStream::CloseCommandStream() {
  // Swapping with a temporary gives the buffer back; clear() alone could keep its capacity.
  std::string().swap(FBytes);
  FCmStrings.clear();
  FCmStringIndex.clear();
  FCmPos = 0;
  FCmLastId = cmStart;
  FLastRecordStart = -1;
  FOpen = false;
}

// --- Scalars -------------------------------------------------------------------

void TQvCommandStream::AppendInt32(int32_t Value) {
  // The place is kept as an offset because resize may move the buffer and leave an earlier pointer
  // dangling.
  const size_t at = FBytes.size();
  FBytes.resize(at + CmIntSize);
  PutInt32LE(FBytes.data() + at, Value);
}

void TQvCommandStream::AppendInt16(int16_t Value) {
  const size_t at = FBytes.size();
  FBytes.resize(at + CmShortSize);
  PutInt16LE(FBytes.data() + at, Value);
}

void TQvCommandStream::AppendByte(uint8_t Value) {
  FBytes.push_back(static_cast<char>(Value));
}

void TQvCommandStream::AppendString(std::u16string Text) {
  AppendInt32(AddCmString(std::move(Text)));
}

// Equal strings are not merged: each call gets a fresh index, counted from 0. MoveBlockCodes
// depends on this, since it empties pool entries in place and would empty a shared one for its
// other users too.
int32_t TQvCommandStream::AddCmString(std::u16string Text) {
  FCmStrings.push_back(std::move(Text));
  FCmStringIndex.push_back(&FCmStrings.back());
  return static_cast<int32_t>(FCmStrings.size()) - 1;
}

// --- Primitives ----------------------------------------------------------------

void TQvCommandStream::WriteCommandHeader(int32_t Id, int32_t PayloadSize, int32_t Position) {
  AppendInt32(Id);
  AppendInt32(Position);
  // The skip counts the back-link as well, so the 12 header bytes plus the skip lead to the next
  // record: a payload of 4 gives a skip of 8 and a record of 20 bytes.
  AppendInt32(PayloadSize + CmTrailerSize);
  FCmLastId = Id;
  FPendingPayload = PayloadSize;
}

void TQvCommandStream::WriteCommandTrailer() {
  // Every writer must have written exactly the payload its header declared.
  assert(Size() - FCmPos == CmHeaderSize + FPendingPayload);
  // FCmPos still holds this record's start and must not advance before the back-link is stored. A
  // record begun at 16 with 4 payload bytes stores 16 and leaves FCmPos at 36.
  AppendInt32(FCmPos);
  // Offsets into the stream are 32-bit; a template whose commands would not
  // fit stops here rather than wrapping them around.
  if (FBytes.size() > static_cast<size_t>(INT32_MAX))
    throw Exception(u"Template too large: its compiled commands exceed 2 GB");
  FLastRecordStart = FCmPos;
  FCmPos = Size();
}

// The pool and its index of pointers have to change hands together. Swapping deques leaves the
// strings at their addresses, so the pointers stay right.
void TQvCommandStream::Swap(TQvCommandStream& Other) noexcept {
  FBytes.swap(Other.FBytes);
  FCmStrings.swap(Other.FCmStrings);
  FCmStringIndex.swap(Other.FCmStringIndex);
  std::swap(FOpen, Other.FOpen);
  std::swap(FCmPos, Other.FCmPos);
  std::swap(FCmLastId, Other.FCmLastId);
  std::swap(FLastRecordStart, Other.FLastRecordStart);
  std::swap(FPendingPayload, Other.FPendingPayload);
}

int32_t TQvCommandStream::LastRecordPosition() const {
  if (FLastRecordStart < 0) return 0;
  return GetInt32LE(FBytes.data() + FLastRecordStart + CmIntSize);
}

// --- Rearranging ------------------------------------------------------------------

int32_t TQvCommandStream::LastRecordFrom() const {
  // Below 4 there is either no record (-1) or only a first one at 0, and neither has a back-link
  // in front of it.
  if (FLastRecordStart < CmTrailerSize) return 0;
  const int32_t before = GetInt32LE(FBytes.data() + FLastRecordStart - CmTrailerSize);
  return GetInt32LE(FBytes.data() + before + CmIntSize);
}

// Only the stamped end changes, so no bytes move. For text running from 100 to 140, a cut at 120
// is accepted, while 100 and 140 are refused because one side would be empty.
bool TQvCommandStream::CutLastText(int32_t Pos) {
  if (FCmLastId != cmText || FLastRecordStart < 0) return false;
  if (Pos <= LastRecordFrom() || Pos >= LastRecordPosition()) return false;
  PutInt32LE(FBytes.data() + FLastRecordStart + CmIntSize, Pos);
  return true;
}

int32_t TQvCommandStream::RecordIdAt(int32_t Offset) const {
  return GetInt32LE(FBytes.data() + Offset);
}

// Steps from record to record, so both offsets must be record starts. An empty range gives true.
bool TQvCommandStream::OnlyTextBetween(int32_t From, int32_t To) const {
  for (int32_t at = From; at < To;) {
    const int32_t id = RecordIdAt(at);
    if (id != cmText && id != cmGroupText && id != cmTableStart) return false;
    at += CmHeaderSize + GetInt32LE(FBytes.data() + at + 2 * CmIntSize);
  }
  return true;
}

void TQvCommandStream::MoveBlockCodes(int32_t BlockStart, int32_t KeywordStart) {
  // Both records are checked before any string changes, so an exception leaves the pool as it was.
  auto record = [this](int32_t At, bool Block) {
    const bool fits = At >= 0 && At <= Size() - CmHeaderSize - 2 * CmIntSize;
    const int32_t id = fits ? RecordIdAt(At) : cmEnd;
    if (!fits || (Block ? !IsBlockCommand(id) : id != cmMissedKeyword))
      throw Exception(u"Command stream: no " + std::u16string(Block ? u"block" : u"keyword") +
                      u" record at offset " + IntToStr(At));
    return FBytes.data() + At + CmHeaderSize;
  };
  using K = TQvPayloadKind;
  const char* block = record(BlockStart, true);
  std::u16string dropped;
  // This refers to the pool entry itself, so appending changes what the keyword record yields
  // without touching its bytes. With no keyword record the codes gather in a local string and
  // vanish with it.
  std::u16string& codes =
      KeywordStart < 0
          ? dropped
          : FCmStrings[static_cast<size_t>(
                GetInt32LE(record(KeywordStart, false) + PayloadFieldOffset(K::pkCodes, "codes")))];
  // Keyword codes go before trailing ones: own codes "A", kw "B" and trail "C" give "ABC". The
  // emptied entries stay in the pool because the block record still holds their indexes.
  for (const char* field : {"kw", "trail"}) {
    std::u16string& moved =
        FCmStrings[static_cast<size_t>(GetInt32LE(block + PayloadFieldOffset(K::pkBlock, field)))];
    codes += moved;
    moved.clear();
  }
}

void TQvCommandStream::MoveRecords(int32_t First, int32_t Middle, int32_t End) {
  assert(0 <= First && First <= Middle && Middle <= End && End <= Size());
  // With offsets 0, 16 and 48, the 32 bytes from 16 land at 0 and the first 16 bytes land at 32.
  // The total length is the same, so FCmPos needs no change.
  std::rotate(FBytes.begin() + First, FBytes.begin() + Middle, FBytes.begin() + End);
  // Each moved record's back-link names where it now begins.
  for (int32_t at = First; at < End;) {
    const int32_t next = at + CmHeaderSize + GetInt32LE(FBytes.data() + at + 2 * CmIntSize);
    PutInt32LE(FBytes.data() + next - CmTrailerSize, at);
    // The record that ends at FCmPos closes the stream, so its new start is the last record start.
    if (next == FCmPos) FLastRecordStart = at;
    at = next;
  }
}

// --- Typed writers ---------------------------------------------------------------

void TQvCommandStream::BeginRecord(int32_t Id, int32_t Position) {
  const auto* d = FindCommandDescriptor(Id);
  assert(d != nullptr);
  // A writer that gains a field needs its descriptor's size changed too, or the trailer's assert
  // fails.
  WriteCommandHeader(Id, d ? d->PayloadSize : 0, Position);
}

void TQvCommandStream::WriteEmpty(int32_t Id, int32_t Position) {
  BeginRecord(Id, Position);
  WriteCommandTrailer();
}

// A text record is stamped with where its stretch ends; the stretch begins at the position of the
// record before it. After WriteText(40), WriteText(90) turns the 40 into 90 and adds nothing.
void TQvCommandStream::WriteText(int32_t Position) {
  if (FCmLastId == cmText && FLastRecordStart >= 0) {
    // Move the end of the previous text record up to here.
    PutInt32LE(FBytes.data() + Size() - CmPositionFromEnd, Position);
    return;
  }
  WriteEmpty(cmText, Position);
}

void TQvCommandStream::WriteMissedKeyword(int32_t Position, std::u16string Codes) {
  BeginRecord(cmMissedKeyword, Position);
  AppendString(std::move(Codes));
  WriteCommandTrailer();
}

// The number is converted before the header is written, so a refused one leaves no partial record.
// The payload is two string indexes, the 16-bit number and four integers, 4 + 4 + 2 + 16 = 26
// bytes. cmBranch adds its else flag at the end, making 30, which keeps the shared fields at the
// same offsets.
void TQvCommandStream::WriteBlock(int32_t Id, int32_t Position, std::u16string KeywordCodes,
                                  std::u16string TrailingCodes, int32_t BlockNumber,
                                  bool ElsePart) {
  assert(IsBlockCommand(Id));
  const int16_t block = BlockNumberToShort(BlockNumber);
  BeginRecord(Id, Position);
  AppendString(std::move(KeywordCodes));
  AppendString(std::move(TrailingCodes));
  AppendInt16(block);
  AppendInt32(-1);  // jump, balances and preparation: the link pass sets them
  AppendInt32(-1);
  AppendInt32(0);
  AppendInt32(0);
  if (Id == cmBranch) AppendInt32(ElsePart ? 1 : 0);
  WriteCommandTrailer();
}

void TQvCommandStream::LinkBlock(int32_t RecordStart, const TQvBlockLink& Link) {
  using K = TQvPayloadKind;
  constexpr int32_t kRecordSize = CmHeaderSize + PayloadSizeOf(K::pkBlock) + CmTrailerSize;
  if (RecordStart < 0 || RecordStart > Size() - kRecordSize ||
      !IsBlockCommand(GetInt32LE(FBytes.data() + RecordStart)))
    throw Exception(u"Command stream: no block record at offset " + IntToStr(RecordStart));
  char* p = FBytes.data() + RecordStart + CmHeaderSize;
  PutInt32LE(p + PayloadFieldOffset(K::pkBlock, "jump"), Link.Jump);
  // An empty balance is stored as -1, which CmString reads as the empty string. AddCmString grows
  // only the pool, so p stays valid.
  PutInt32LE(p + PayloadFieldOffset(K::pkBlock, "empty"),
             Link.EmptyBalance.empty() ? -1 : AddCmString(Link.EmptyBalance));
  PutInt32LE(p + PayloadFieldOffset(K::pkBlock, "full"), Link.FullBalance);
  PutInt32LE(p + PayloadFieldOffset(K::pkBlock, "prep"), Link.PrepareWhenLeftOut ? 1 : 0);
}

void TQvCommandStream::WriteNextRecord(int32_t Position, int32_t BlockNumber) {
  const int16_t block = BlockNumberToShort(BlockNumber);
  BeginRecord(cmNextRecord, Position);
  AppendInt16(block);
  WriteCommandTrailer();
}

// PatchFieldResolution relies on this order: four string indexes, three format integers and the
// ftype byte put NField at 16 + 12 + 1 = 29, with DefinedType and Defined right behind it.
void TQvCommandStream::AppendContentFields(const TQvRowContent& Content) {
  AppendString(Content.stestf);
  AppendString(Content.Dalias);
  AppendString(Content.Field);
  AppendString(Content.sout);
  AppendInt32(Content.fmt.fmtnumber);
  AppendInt32(Content.fmt.precision);
  AppendInt32(Content.fmt.decimals);
  AppendByte(Content.ftype);
  AppendInt32(Content.NField);
  AppendByte(Content.DefinedType);
  AppendInt32(Content.Defined ? 1 : 0);
}

void TQvCommandStream::WriteRowContent(int32_t Id, int32_t Position, const TQvRowContent& Content) {
  assert(IsRowContentCommand(Id));
  BeginRecord(Id, Position);
  AppendContentFields(Content);
  WriteCommandTrailer();
}

void TQvCommandStream::WriteExprStart(int32_t Position, const TQvRowContent& Content, bool Print,
                                      int32_t BlockNumber, bool Condition) {
  const int16_t block = BlockNumberToShort(BlockNumber);
  BeginRecord(cmExprStart, Position);
  // Coming first, the shared fields sit at the same payload offsets as in value records.
  AppendContentFields(Content);
  AppendInt32(Print ? 1 : 0);
  AppendInt32(Condition ? 1 : 0);
  AppendInt16(block);
  WriteCommandTrailer();
}

void TQvCommandStream::WriteApply(int32_t Position, const TQvApplyCommand& Cmd) {
  BeginRecord(cmApply, Position);
  AppendInt32(Cmd.FunctionId);
  AppendInt32(Cmd.ArgCount);
  AppendInt32(Cmd.IifNumber);
  AppendInt32(Cmd.ArgPosition);
  AppendInt32(Cmd.EnclosingFunction);
  WriteCommandTrailer();
}

void TQvCommandStream::WriteHeaderTable(int32_t Id, int32_t Position) {
  if (!IsHeaderTableCommand(Id))
    throw Exception(u"Command stream: not a header table command: " + IntToStr(Id));
  WriteEmpty(Id, Position);
}

// --- Random access -------------------------------------------------------------------

void TQvCommandStream::PatchFieldResolution(int32_t RecordStart, int32_t NField,
                                            TQvRcTypes DefinedType, bool Defined) {
  // Refuse anything but a whole value record there: writing into another
  // kind would corrupt the stream.
  constexpr int32_t kRecordSize = CmHeaderSize + CmRowContentSize + CmTrailerSize;
  // On a stream shorter than one record the limit is negative, so every offset is refused before a
  // byte is read.
  if (RecordStart < 0 || RecordStart > Size() - kRecordSize ||
      !IsRowContentCommand(GetInt32LE(FBytes.data() + RecordStart)))
    throw Exception(u"Command stream: no value record at offset " + IntToStr(RecordStart));
  char* p = FBytes.data() + RecordStart + CmHeaderSize + CmRowContentNFieldOffset;
  PutInt32LE(p, NField);
  p[CmIntSize] = static_cast<char>(DefinedType);
  PutInt32LE(p + CmIntSize + CmByteSize, Defined ? 1 : 0);
}

}  // namespace rtfreport
