// What the fragment merge does with each RTF control word: a table of 696
// rows kept as data, sorted by word in ordinal byte order and searched by
// bisection. Two words ("\charscalex", "\mdefjc") have two equal rows.
// A word that is not in the table is dropped (amSkip).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace rtfreport {

enum TQVkwActionMethod : uint8_t {
  amSkip,          // dropped
  amSave,          // written as read
  amSaveChange,    // written with its number renumbered, or rewritten
  amSaveRun,       // \par, \bin: handled by the merge itself
  amSkipRun,       // \deff: remembered, not written
  amSkipBlock,     // the group it stands in is dropped
  amSaveBlock,     // the group it stands in is copied unread
  amReadBlockRun,  // the group is a font table, colour table or style sheet
  amSkipInTable,   // dropped when the keyword stands in a table
};

// The argument of the rows that take one.
enum TQVkwProc : uint16_t {
  kpNone = 0,
  kpDeff = 1,
  kpFontTable = 2,
  kpBin = 3,
  kpColorTable = 4,
  kpStyleSheet = 5,
  kpFont = 6,
  kpCb = 7,
  kpColor = 8,
  kpStyle = 9,
  kpCharStyle = 10,
  kpSectionStyle = 11,
  kpPlain = 12,
  kpHighlight = 13,
  kpRow = 14,
  kpListFont = 15,
  kpPard = 16,
  kpCellColor = 17,
  kpPar = 18,
  kpTableStyle = 19,
  kpNote = 20,     // amSave: the group is a note's or text box's text
  kpDrawing = 21,  // amSave: the group is a drawing object
};

struct TQVkwAction {
  std::string_view n;  // the word with its backslash, lower case
  TQVkwActionMethod a;
  uint16_t proc;
};

// Every row, in table order.
std::span<const TQVkwAction> KeywordActionTable();

// The row of `Word` (backslash and letters, lower case), or the amSkip row
// shared by every word the table lacks.
const TQVkwAction& FindKeyword(std::string_view Word);

}  // namespace rtfreport
