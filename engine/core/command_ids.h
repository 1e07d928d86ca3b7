// The kinds of record in a compiled template: one enum of ids and one table
// that says, for every id, its name, how many payload bytes follow its header,
// what those bytes hold and whether the record opens or closes a block. The
// writers size their headers from this table, the dump and the robust reader
// walk by it, and the static_asserts below pin it to the fixed byte layout.
#pragma once

#include <array>
#include <cstdint>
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

// Function ids that only ever appear inside cmApply payloads: the points
// where an IIF's test, true branch and false branch have been evaluated.
inline constexpr int32_t fnIifTest = -66;
inline constexpr int32_t fnIifTrue = -67;
inline constexpr int32_t fnIifFalse = -68;
// The IIF call itself; the markers name it as their enclosing function.
inline constexpr int32_t fnIif = -62;

// Widths of the stored scalars.
inline constexpr int32_t CmIntSize = 4;    // integers, pool indexes, flags
inline constexpr int32_t CmShortSize = 2;  // block numbers
inline constexpr int32_t CmByteSize = 1;   // row content types
// id, position, skip
inline constexpr int32_t CmHeaderSize = 3 * CmIntSize;
// back-link to the record's start
inline constexpr int32_t CmTrailerSize = CmIntSize;

enum class TQvPayloadKind : uint8_t {
  pkNone,         // nothing
  pkCodes,        // one pool index: control words
  pkBlock,        // KeywordCodes, TrailingCodes, block number
  pkBranch,       // as pkBlock, then the ElsePart flag
  pkBlockNumber,  // block number alone
  pkRowContent,   // TQvRowContent
  pkExprStart,    // TQvRowContent, Print, Condition, block number
  pkApply,        // FunctionId, ArgCount, IifNumber, ArgPosition, EnclosingFunction
};

// The payload width of each kind, added up from its fields.
inline constexpr int32_t CmRowContentSize = 4 * CmIntSize    // stestf, Dalias, Field, sout
                                            + 3 * CmIntSize  // fmt
                                            + CmByteSize     // ftype
                                            + CmIntSize      // NField
                                            + CmByteSize     // DefinedType
                                            + CmIntSize;     // Defined
// From the start of the payload to NField: what a patch steps over.
inline constexpr int32_t CmRowContentNFieldOffset = 4 * CmIntSize + 3 * CmIntSize + CmByteSize;

constexpr int32_t PayloadSizeOf(TQvPayloadKind kind) {
  switch (kind) {
    case TQvPayloadKind::pkNone:
      return 0;
    case TQvPayloadKind::pkCodes:
      return CmIntSize;
    case TQvPayloadKind::pkBlock:
      return 2 * CmIntSize + CmShortSize;
    case TQvPayloadKind::pkBranch:
      return 2 * CmIntSize + CmShortSize + CmIntSize;
    case TQvPayloadKind::pkBlockNumber:
      return CmShortSize;
    case TQvPayloadKind::pkRowContent:
      return CmRowContentSize;
    case TQvPayloadKind::pkExprStart:
      return CmRowContentSize + 2 * CmIntSize + CmShortSize;
    case TQvPayloadKind::pkApply:
      return 5 * CmIntSize;
  }
  return -1;
}

// The sizes the record layout fixes.
static_assert(PayloadSizeOf(TQvPayloadKind::pkCodes) == 4);
static_assert(PayloadSizeOf(TQvPayloadKind::pkBlock) == 10);
static_assert(PayloadSizeOf(TQvPayloadKind::pkBranch) == 14);
static_assert(PayloadSizeOf(TQvPayloadKind::pkBlockNumber) == 2);
static_assert(PayloadSizeOf(TQvPayloadKind::pkRowContent) == 38);
static_assert(PayloadSizeOf(TQvPayloadKind::pkExprStart) == 48);
static_assert(PayloadSizeOf(TQvPayloadKind::pkApply) == 20);
static_assert(CmRowContentNFieldOffset == 29);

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

// nullptr for an id that is not a command.
constexpr const TQvCommandDescriptor* FindCommandDescriptor(int32_t id) {
  for (const auto& d : CommandDescriptors)
    if (d.Id == id) return &d;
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
constexpr int32_t PayloadSize(int32_t id) {
  return FindCommandDescriptor(id)->PayloadSize;
}
}  // namespace command_ids_detail

static_assert(command_ids_detail::IdsAreUnique());
static_assert(command_ids_detail::NamesAreUnique());
static_assert(!FindCommandDescriptor(fnIifTest) && !FindCommandDescriptor(fnIifTrue) &&
              !FindCommandDescriptor(fnIifFalse));
// The payload widths per command, as the record layout fixes them.
static_assert(command_ids_detail::PayloadSize(cmScan) == 10 &&
              command_ids_detail::PayloadSize(cmScanWhile) == 10 &&
              command_ids_detail::PayloadSize(cmScanEntry) == 10 &&
              command_ids_detail::PayloadSize(cmScanFooter) == 10 &&
              command_ids_detail::PayloadSize(cmEndScan) == 10 &&
              command_ids_detail::PayloadSize(cmBranchEnd) == 10);
static_assert(command_ids_detail::PayloadSize(cmBranch) == 14);
static_assert(command_ids_detail::PayloadSize(cmNextRecord) == 2);
static_assert(command_ids_detail::PayloadSize(cmMissedKeyword) == 4);
static_assert(command_ids_detail::PayloadSize(cmVariable) == 38 &&
              command_ids_detail::PayloadSize(cmNumber) == 38 &&
              command_ids_detail::PayloadSize(cmString) == 38 &&
              command_ids_detail::PayloadSize(cmBoolean) == 38 &&
              command_ids_detail::PayloadSize(cmDate) == 38 &&
              command_ids_detail::PayloadSize(cmFieldDot) == 38 &&
              command_ids_detail::PayloadSize(cmFieldColon) == 38);
static_assert(command_ids_detail::PayloadSize(cmExprStart) == 48);
static_assert(command_ids_detail::PayloadSize(cmApply) == 20);
static_assert(command_ids_detail::PayloadSize(cmStart) == 0 &&
              command_ids_detail::PayloadSize(cmEnd) == 0 &&
              command_ids_detail::PayloadSize(cmText) == 0 &&
              command_ids_detail::PayloadSize(cmGroupText) == 0 &&
              command_ids_detail::PayloadSize(cmTableStart) == 0 &&
              command_ids_detail::PayloadSize(cmTableEnd) == 0 &&
              command_ids_detail::PayloadSize(cmFontTable) == 0 &&
              command_ids_detail::PayloadSize(cmColorTable) == 0 &&
              command_ids_detail::PayloadSize(cmStyleSheet) == 0 &&
              command_ids_detail::PayloadSize(cmDocInfo) == 0 &&
              command_ids_detail::PayloadSize(cmExprEnd) == 0);

// The name of a command id ("cmScan"), or empty for any other number.
constexpr std::string_view CommandName(int32_t id) {
  const auto* d = FindCommandDescriptor(id);
  return d ? d->Name : std::string_view();
}

// The name of an IIF marker function id ("SYS_IIF_TEST"), or empty.
constexpr std::string_view IifMarkerName(int32_t functionId) {
  switch (functionId) {
    case fnIifTest:
      return "SYS_IIF_TEST";
    case fnIifTrue:
      return "SYS_IIF_TRUE";
    case fnIifFalse:
      return "SYS_IIF_FALSE";
    default:
      return {};
  }
}

// True for the commands whose payload is a TQvRowContent of a value.
constexpr bool IsRowContentCommand(int32_t id) {
  const auto* d = FindCommandDescriptor(id);
  return d && d->Kind == TQvPayloadKind::pkRowContent;
}

constexpr bool IsHeaderTableCommand(int32_t id) {
  return id == cmFontTable || id == cmColorTable || id == cmStyleSheet || id == cmDocInfo;
}

}  // namespace rtfreport
