/*
 * Decodes the payloads of compiled commands into plain structures. Field offsets are worked out at
 * compile time from the command table, and each Read method gets its bytes from TakePayload and
 * picks the fields out at those offsets as little-endian numbers. Texts are not in the payload
 * itself: it holds a number that the stream's CmString resolves. A caller has to choose the Read
 * method that fits the command just read.
 */
#include <rtfreport/engine/core/command_cursor.h>

namespace rtfreport {

namespace {

using K = TQvPayloadKind;

// Offsets of the payload fields, as the command table lays them out; a name
// the table lacks does not compile.
constexpr int32_t Off(K kind, std::string_view name) {
  // A throw reached during constant evaluation is a compile error, and the offsets below are all
  // constexpr, so a misspelt field name never gets as far as running.
  const int32_t offset = PayloadFieldOffset(kind, name);
  if (offset < 0) throw "no such payload field";
  return offset;
}
constexpr int32_t kBranchSize = PayloadSizeOf(K::pkBranch);
constexpr int32_t kBlockSize = PayloadSizeOf(K::pkBlock);
constexpr int32_t kBlockKw = Off(K::pkBlock, "kw");
constexpr int32_t kBlockTrail = Off(K::pkBlock, "trail");
constexpr int32_t kBlockNumber = Off(K::pkBlock, "block");
constexpr int32_t kBlockJump = Off(K::pkBlock, "jump");
constexpr int32_t kBlockEmpty = Off(K::pkBlock, "empty");
constexpr int32_t kBlockFull = Off(K::pkBlock, "full");
constexpr int32_t kBlockPrep = Off(K::pkBlock, "prep");
constexpr int32_t kBranchElse = Off(K::pkBranch, "else");
constexpr int32_t kNextRecordBlock = Off(K::pkBlockNumber, "block");
constexpr int32_t kMissedCodes = Off(K::pkCodes, "codes");
constexpr int32_t kStestf = Off(K::pkRowContent, "stestf");
constexpr int32_t kAlias = Off(K::pkRowContent, "alias");
constexpr int32_t kField = Off(K::pkRowContent, "field");
constexpr int32_t kSout = Off(K::pkRowContent, "sout");
constexpr int32_t kFmt = Off(K::pkRowContent, "fmt");
constexpr int32_t kFtype = Off(K::pkRowContent, "ftype");
constexpr int32_t kNField = Off(K::pkRowContent, "nfield");
constexpr int32_t kDefType = Off(K::pkRowContent, "deftype");
constexpr int32_t kDefined = Off(K::pkRowContent, "defined");
constexpr int32_t kPrint = Off(K::pkExprStart, "print");
constexpr int32_t kCond = Off(K::pkExprStart, "cond");
constexpr int32_t kExprBlock = Off(K::pkExprStart, "block");
constexpr int32_t kApplyFn = Off(K::pkApply, "fn");
constexpr int32_t kApplyArgs = Off(K::pkApply, "args");
constexpr int32_t kApplyIif = Off(K::pkApply, "iif");
constexpr int32_t kApplyArgPos = Off(K::pkApply, "argpos");
constexpr int32_t kApplyEnclosing = Off(K::pkApply, "enclosing");
// The expression start begins with a row content.
static_assert(Off(K::pkExprStart, "stestf") == kStestf &&
              Off(K::pkExprStart, "defined") == kDefined);

// The step through uint8_t keeps a byte above 127 positive where char is signed: 200 would
// otherwise arrive as -56.
TQvRcTypes RcType(const char* p) {
  return static_cast<TQvRcTypes>(static_cast<uint8_t>(*p));
}

}  // namespace

void TQvCommandCursor::ReadBlock(TQvBlockCommand& Cmd) {
  // A branch carries the block fields and an else flag besides, so it takes the larger size. The
  // block offsets are used for both, which needs the branch layout to begin like the block's.
  const bool branch = FCmLastId == cmBranch;
  const char* p = TakePayload(K::pkBlock, branch ? kBranchSize : kBlockSize);
  Cmd.KeywordCodes = FStream->CmString(GetInt32LE(p + kBlockKw));
  Cmd.TrailingCodes = FStream->CmString(GetInt32LE(p + kBlockTrail));
  Cmd.BlockNumber = GetInt16LE(p + kBlockNumber);
  Cmd.Jump = GetInt32LE(p + kBlockJump);
  Cmd.EmptyBalance = GetInt32LE(p + kBlockEmpty);
  Cmd.FullBalance = GetInt32LE(p + kBlockFull);
  Cmd.PrepareWhenLeftOut = GetInt32LE(p + kBlockPrep) == 1;
  // The flag is read only for a branch; the test of `branch` must come first, because a plain
  // block's payload has no such field.
  Cmd.ElsePart = branch && GetInt32LE(p + kBranchElse) == 1;
}

int16_t TQvCommandCursor::ReadNextRecord() {
  const char* p = TakePayload(K::pkBlockNumber, PayloadSizeOf(K::pkBlockNumber));
  return GetInt16LE(p + kNextRecordBlock);
}

// Returns a reference to the stream's own text rather than a copy, so it must not be used beyond
// the life of that text.
const std::u16string& TQvCommandCursor::ReadMissedKeyword() {
  const char* p = TakePayload(K::pkCodes, PayloadSizeOf(K::pkCodes));
  return FStream->CmString(GetInt32LE(p + kMissedCodes));
}

// Shared by both ReadRowContent overloads and ReadExprStart, so a change to the row content's
// layout is made in one place.
template <typename TContent>
void TQvCommandCursor::DecodeContent(const char* p, TContent& Content) const {
  // assign() reuses an owned text's capacity: no allocation once warmed up.
  Content.stestf = FStream->CmString(GetInt32LE(p + kStestf));
  Content.Dalias = FStream->CmString(GetInt32LE(p + kAlias));
  Content.Field = FStream->CmString(GetInt32LE(p + kField));
  Content.sout = FStream->CmString(GetInt32LE(p + kSout));
  // The table names only the start of the format; its three numbers follow one another, each
  // CmIntSize further on.
  Content.fmt.fmtnumber = GetInt32LE(p + kFmt);
  Content.fmt.precision = GetInt32LE(p + kFmt + CmIntSize);
  Content.fmt.decimals = GetInt32LE(p + kFmt + 2 * CmIntSize);
  Content.ftype = RcType(p + kFtype);
  Content.NField = GetInt32LE(p + kNField);
  Content.DefinedType = RcType(p + kDefType);
  // Flags are stored as whole numbers, and only 1 counts as true.
  Content.Defined = GetInt32LE(p + kDefined) == 1;
}

void TQvCommandCursor::ReadRowContent(TQvRowContent& Content) {
  DecodeContent(TakePayload(K::pkRowContent, CmRowContentSize), Content);
}

void TQvCommandCursor::ReadRowContent(TQvRowContentView& Content) {
  DecodeContent(TakePayload(K::pkRowContent, CmRowContentSize), Content);
}

// The same payload pointer serves DecodeContent and the extra fields, because an expression start
// has the row content at its front.
void TQvCommandCursor::ReadExprStart(TQvExprStartCommand& Cmd) {
  constexpr K kind = K::pkExprStart;
  const char* p = TakePayload(kind, PayloadSizeOf(kind));
  DecodeContent(p, Cmd.Content);
  Cmd.Print = GetInt32LE(p + kPrint) == 1;
  Cmd.Condition = GetInt32LE(p + kCond) == 1;
  Cmd.BlockNumber = GetInt16LE(p + kExprBlock);
}

// The function is given by its id, and all five fields are plain 32-bit numbers, so no text is
// looked up here.
void TQvCommandCursor::ReadApply(TQvApplyCommand& Cmd) {
  constexpr K kind = K::pkApply;
  const char* p = TakePayload(kind, PayloadSizeOf(kind));
  Cmd.FunctionId = GetInt32LE(p + kApplyFn);
  Cmd.ArgCount = GetInt32LE(p + kApplyArgs);
  Cmd.IifNumber = GetInt32LE(p + kApplyIif);
  Cmd.ArgPosition = GetInt32LE(p + kApplyArgPos);
  Cmd.EnclosingFunction = GetInt32LE(p + kApplyEnclosing);
}

}  // namespace rtfreport
