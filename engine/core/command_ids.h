// The kinds of record in a compiled template: one enum of ids and one table
// that says, for every id, its name, the fields its payload holds (and so
// how many bytes follow its header) and whether the record opens or closes a
// block. The writers size their headers from this table, the cursor checks
// what it reads against it, the dump walks by it, and the static_asserts
// below pin it to the fixed byte layout.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace rtfreport {

enum TQvCommandId : int32_t {
  cmStart = -9999,
  cmEnd = -10000,
  cmText = -5,
  cmGroupText = -10,
  cmTableStart = -6,
  cmTableEnd = -7,
  cmMissedKeyword = -16,
  cmFontTable = -17,
  cmColorTable = -18,
  cmStyleSheet = -19,
  cmDocInfo = -20,
  cmScan = -3,
  cmScanWhile = -21,
  cmScanEntry = -11,
  cmScanFooter = -12,
  cmEndScan = -4,
  cmBranchEnd = -24,
  cmBranch = -23,
  cmNextRecord = -22,
  cmVariable = 0,
  cmNumber = 2,
  cmString = 3,
  cmBoolean = 4,
  cmDate = 5,
  cmFieldDot = -1,
  cmFieldColon = -2,
  cmExprStart = -13,
  cmExprEnd = -14,
  cmApply = -15,
};

// --- Stored fields ------------------------------------------------------------

// What one payload field holds; its width follows from that.
enum class TQvCmField : uint8_t {
  cfPool,      // integer: an index into the string pool
  cfInt,       // integer
  cfFunction,  // integer: a function id
  cfFlag,      // integer: 1 for true, anything else false
  cfShort,     // 16-bit integer: a block number
  cfRcType,    // byte: a TQvRcTypes
  cfFormat,    // three integers: fmtnumber, precision, decimals
  cfJump,      // integer: the stream offset of the record to go on at, -1 for none
};

// Widths of the stored scalars.
inline constexpr int32_t CmIntSize = 4;    // integers, pool indexes, flags
inline constexpr int32_t CmShortSize = 2;  // block numbers
inline constexpr int32_t CmByteSize = 1;   // row content types
// id, position, skip
inline constexpr int32_t CmHeaderSize = 3 * CmIntSize;
// back-link to the record's start
inline constexpr int32_t CmTrailerSize = CmIntSize;
// From a record's end back to its position field: what extending the last
// text record steps over (back-link, skip).
inline constexpr int32_t CmPositionFromEnd = CmTrailerSize + 2 * CmIntSize;

constexpr int32_t CmFieldWidth(TQvCmField field) {
  switch (field) {
    case TQvCmField::cfPool:
    case TQvCmField::cfInt:
    case TQvCmField::cfFunction:
    case TQvCmField::cfFlag:
    case TQvCmField::cfJump:
      return CmIntSize;
    case TQvCmField::cfShort:
      return CmShortSize;
    case TQvCmField::cfRcType:
      return CmByteSize;
    case TQvCmField::cfFormat:
      return 3 * CmIntSize;
  }
  return 0;
}

struct TQvPayloadField {
  std::string_view Name;  // as the dump shows it
  TQvCmField Type;
  // The dump leaves the field out while it holds nothing (no pool string,
  // 0, false): fields only some records of a kind use.
  bool OnlyWhenSet = false;
};

enum class TQvPayloadKind : uint8_t {
  pkNone,         // nothing
  pkCodes,        // one pool index: control words
  pkBlock,        // KeywordCodes, TrailingCodes, block number, jump, balances
  pkBranch,       // as pkBlock, then the ElsePart flag
  pkBlockNumber,  // block number alone
  pkRowContent,   // TQvRowContent
  pkExprStart,    // TQvRowContent, Print, Condition, block number
  pkApply,        // FunctionId, ArgCount, IifNumber, ArgPosition, EnclosingFunction
};

namespace command_ids_detail {
using F = TQvCmField;
template <size_t N>
using Fields = std::array<TQvPayloadField, N>;
template <size_t N, size_t M>
constexpr Fields<N + M> Join(const Fields<N>& a, const Fields<M>& b) {
  Fields<N + M> out{};
  for (size_t i = 0; i < N; ++i) out[i] = a[i];
  for (size_t i = 0; i < M; ++i) out[N + i] = b[i];
  return out;
}
inline constexpr Fields<1> kCodes{{{"codes", F::cfPool}}};
// A block record carries where execution goes on from it (the jump); a
// block's start record the braces it writes when left out ("empty") and
// whether a left-out scan must still walk its body to prepare accumulators
// ("prep"); a scan's footer and end the groups one repetition leaves open
// ("full"). The link pass fills them in once the whole stream is written.
inline constexpr Fields<7> kBlock{{{"kw", F::cfPool},
                                   {"trail", F::cfPool},
                                   {"block", F::cfShort},
                                   {"jump", F::cfJump},
                                   {"empty", F::cfPool, true},
                                   {"full", F::cfInt, true},
                                   {"prep", F::cfFlag, true}}};
inline constexpr Fields<8> kBranch = Join(kBlock, Fields<1>{{{"else", F::cfFlag}}});
inline constexpr Fields<1> kBlockNumber{{{"block", F::cfShort}}};
inline constexpr Fields<9> kRowContent{{{"stestf", F::cfPool},
                                        {"alias", F::cfPool},
                                        {"field", F::cfPool},
                                        {"sout", F::cfPool},
                                        {"fmt", F::cfFormat},
                                        {"ftype", F::cfRcType},
                                        {"nfield", F::cfInt},
                                        {"deftype", F::cfRcType},
                                        {"defined", F::cfFlag}}};
inline constexpr Fields<12> kExprStart = Join(
    kRowContent, Fields<3>{{{"print", F::cfFlag}, {"cond", F::cfFlag}, {"block", F::cfShort}}});
inline constexpr Fields<5> kApply{{{"fn", F::cfFunction},
                                   {"args", F::cfInt},
                                   {"iif", F::cfInt},
                                   {"argpos", F::cfInt},
                                   {"enclosing", F::cfInt}}};
}  // namespace command_ids_detail

// The fields of a payload kind, in stored order.
constexpr std::span<const TQvPayloadField> PayloadFields(TQvPayloadKind kind) {
  using namespace command_ids_detail;
  switch (kind) {
    case TQvPayloadKind::pkNone:
      return {};
    case TQvPayloadKind::pkCodes:
      return kCodes;
    case TQvPayloadKind::pkBlock:
      return kBlock;
    case TQvPayloadKind::pkBranch:
      return kBranch;
    case TQvPayloadKind::pkBlockNumber:
      return kBlockNumber;
    case TQvPayloadKind::pkRowContent:
      return kRowContent;
    case TQvPayloadKind::pkExprStart:
      return kExprStart;
    case TQvPayloadKind::pkApply:
      return kApply;
  }
  return {};
}

constexpr int32_t PayloadSizeOf(TQvPayloadKind kind) {
  int32_t size = 0;
  for (const TQvPayloadField& f : PayloadFields(kind)) size += CmFieldWidth(f.Type);
  return size;
}

// Offset of the field `name` from the start of a payload of `kind`; -1 when
// the kind has no such field.
constexpr int32_t PayloadFieldOffset(TQvPayloadKind kind, std::string_view name) {
  int32_t offset = 0;
  for (const TQvPayloadField& f : PayloadFields(kind)) {
    if (f.Name == name) return offset;
    offset += CmFieldWidth(f.Type);
  }
  return -1;
}

// The sizes the record layout fixes.
static_assert(PayloadSizeOf(TQvPayloadKind::pkCodes) == 4);
static_assert(PayloadSizeOf(TQvPayloadKind::pkBlock) == 26);
static_assert(PayloadSizeOf(TQvPayloadKind::pkBranch) == 30);
static_assert(PayloadSizeOf(TQvPayloadKind::pkBlockNumber) == 2);
static_assert(PayloadSizeOf(TQvPayloadKind::pkRowContent) == 38);
static_assert(PayloadSizeOf(TQvPayloadKind::pkExprStart) == 48);
static_assert(PayloadSizeOf(TQvPayloadKind::pkApply) == 20);

// The row content's payload, and where a field resolution is patched into it.
inline constexpr int32_t CmRowContentSize = PayloadSizeOf(TQvPayloadKind::pkRowContent);
inline constexpr int32_t CmRowContentNFieldOffset =
    PayloadFieldOffset(TQvPayloadKind::pkRowContent, "nfield");
static_assert(CmRowContentNFieldOffset == 29);

// --- Records ----------------------------------------------------------------------

// How a record takes part in block structure (scan and branch blocks).
enum class TQvBlockRole : uint8_t {
  brNone,
  brOpens,   // cmScan, cmScanWhile, cmBranch
  brInside,  // cmScanEntry, cmScanFooter, cmNextRecord: belong to the open block
  brCloses,  // cmEndScan, cmBranchEnd
};

struct TQvCommandDescriptor {
  TQvCommandId Id;
  std::string_view Name;
  TQvPayloadKind Kind;
  int32_t PayloadSize;
  TQvBlockRole Role;
};

namespace command_ids_detail {
using K = TQvPayloadKind;
using R = TQvBlockRole;
constexpr TQvCommandDescriptor D(TQvCommandId id, std::string_view name, K kind,
                                 R role = R::brNone) {
  return {id, name, kind, PayloadSizeOf(kind), role};
}
}  // namespace command_ids_detail

inline constexpr std::array<TQvCommandDescriptor, 29> CommandDescriptors = [] {
  using namespace command_ids_detail;
  return std::array<TQvCommandDescriptor, 29>{{
      D(cmStart, "cmStart", K::pkNone),
      D(cmEnd, "cmEnd", K::pkNone),
      D(cmText, "cmText", K::pkNone),
      D(cmGroupText, "cmGroupText", K::pkNone),
      D(cmTableStart, "cmTableStart", K::pkNone),
      D(cmTableEnd, "cmTableEnd", K::pkNone),
      D(cmMissedKeyword, "cmMissedKeyword", K::pkCodes),
      D(cmFontTable, "cmFontTable", K::pkNone),
      D(cmColorTable, "cmColorTable", K::pkNone),
      D(cmStyleSheet, "cmStyleSheet", K::pkNone),
      D(cmDocInfo, "cmDocInfo", K::pkNone),
      D(cmScan, "cmScan", K::pkBlock, R::brOpens),
      D(cmScanWhile, "cmScanWhile", K::pkBlock, R::brOpens),
      D(cmScanEntry, "cmScanEntry", K::pkBlock, R::brInside),
      D(cmScanFooter, "cmScanFooter", K::pkBlock, R::brInside),
      D(cmEndScan, "cmEndScan", K::pkBlock, R::brCloses),
      D(cmBranchEnd, "cmBranchEnd", K::pkBlock, R::brCloses),
      D(cmBranch, "cmBranch", K::pkBranch, R::brOpens),
      D(cmNextRecord, "cmNextRecord", K::pkBlockNumber, R::brInside),
      D(cmVariable, "cmVariable", K::pkRowContent),
      D(cmNumber, "cmNumber", K::pkRowContent),
      D(cmString, "cmString", K::pkRowContent),
      D(cmBoolean, "cmBoolean", K::pkRowContent),
      D(cmDate, "cmDate", K::pkRowContent),
      D(cmFieldDot, "cmFieldDot", K::pkRowContent),
      D(cmFieldColon, "cmFieldColon", K::pkRowContent),
      D(cmExprStart, "cmExprStart", K::pkExprStart),
      D(cmExprEnd, "cmExprEnd", K::pkNone),
      D(cmApply, "cmApply", K::pkApply),
  }};
}();

namespace command_ids_detail {
// Every id but cmStart and cmEnd lies in [kLowId, kHighId]: a table by id
// finds a descriptor without a search (the execution pass asks per command).
inline constexpr int32_t kLowId = -24;
inline constexpr int32_t kHighId = 5;
inline constexpr std::array<int8_t, kHighId - kLowId + 1> kIndexById = [] {
  std::array<int8_t, kHighId - kLowId + 1> index{};
  index.fill(-1);
  for (size_t i = 0; i < CommandDescriptors.size(); ++i) {
    const int32_t id = CommandDescriptors[i].Id;
    if (id >= kLowId && id <= kHighId) index[id - kLowId] = static_cast<int8_t>(i);
  }
  return index;
}();
}  // namespace command_ids_detail

// nullptr for an id that is not a command.
constexpr const TQvCommandDescriptor* FindCommandDescriptor(int32_t id) {
  using namespace command_ids_detail;
  if (id >= kLowId && id <= kHighId) {
    const int8_t i = kIndexById[id - kLowId];
    return i < 0 ? nullptr : &CommandDescriptors[static_cast<size_t>(i)];
  }
  if (id == cmStart) return &CommandDescriptors[0];
  if (id == cmEnd) return &CommandDescriptors[1];
  return nullptr;
}

namespace command_ids_detail {
constexpr bool IdsAreUnique() {
  for (size_t i = 0; i < CommandDescriptors.size(); ++i)
    for (size_t j = i + 1; j < CommandDescriptors.size(); ++j)
      if (CommandDescriptors[i].Id == CommandDescriptors[j].Id) return false;
  return true;
}
constexpr bool NamesAreUnique() {
  for (size_t i = 0; i < CommandDescriptors.size(); ++i)
    for (size_t j = i + 1; j < CommandDescriptors.size(); ++j)
      if (CommandDescriptors[i].Name == CommandDescriptors[j].Name) return false;
  return true;
}
// Every command of `kind` has `size` payload bytes.
constexpr bool KindHasSize(K kind, int32_t size) {
  int32_t n = 0;
  for (const auto& d : CommandDescriptors) {
    if (d.Kind != kind) continue;
    if (d.PayloadSize != size) return false;
    ++n;
  }
  return n > 0;
}
}  // namespace command_ids_detail

static_assert(command_ids_detail::IdsAreUnique());
// The table by id covers every command.
static_assert([] {
  for (const auto& d : CommandDescriptors)
    if (FindCommandDescriptor(d.Id) != &d) return false;
  return CommandDescriptors[0].Id == cmStart && CommandDescriptors[1].Id == cmEnd;
}());
static_assert(command_ids_detail::NamesAreUnique());
// The payload widths per command, as the record layout fixes them.
static_assert(command_ids_detail::KindHasSize(TQvPayloadKind::pkNone, 0));
static_assert(command_ids_detail::KindHasSize(TQvPayloadKind::pkCodes, 4));
static_assert(command_ids_detail::KindHasSize(TQvPayloadKind::pkBlock, 26));
static_assert(command_ids_detail::KindHasSize(TQvPayloadKind::pkBranch, 30));
static_assert(command_ids_detail::KindHasSize(TQvPayloadKind::pkBlockNumber, 2));
static_assert(command_ids_detail::KindHasSize(TQvPayloadKind::pkRowContent, 38));
static_assert(command_ids_detail::KindHasSize(TQvPayloadKind::pkExprStart, 48));
static_assert(command_ids_detail::KindHasSize(TQvPayloadKind::pkApply, 20));

// True for the commands whose payload is a TQvRowContent of a value: the
// operands of expression blocks and the printed values. A switch rather
// than a look-up: the execution pass asks for every record.
constexpr bool IsRowContentCommand(int32_t id) {
  switch (id) {
    case cmVariable:
    case cmNumber:
    case cmString:
    case cmBoolean:
    case cmDate:
    case cmFieldDot:
    case cmFieldColon:
      return true;
    default:
      return false;
  }
}
static_assert([] {
  for (const auto& d : CommandDescriptors)
    if (IsRowContentCommand(d.Id) != (d.Kind == TQvPayloadKind::pkRowContent)) return false;
  return true;
}());

// True for the scan and branch records that carry keyword codes.
constexpr bool IsBlockCommand(int32_t id) {
  const auto* d = FindCommandDescriptor(id);
  return d && (d->Kind == TQvPayloadKind::pkBlock || d->Kind == TQvPayloadKind::pkBranch);
}

constexpr bool IsHeaderTableCommand(int32_t id) {
  return id == cmFontTable || id == cmColorTable || id == cmStyleSheet || id == cmDocInfo;
}

}  // namespace rtfreport
