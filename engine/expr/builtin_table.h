// The built-in functions of the template language, operators included, as
// one table: row k holds the function with id -k. The parser looks rows up
// by name, the evaluator by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <rtfreport/engine/core/conscom.h>

namespace rtfreport {

// The ids the engine refers to by name. Every other row is reached through
// the table only.
enum TQvBuiltInId : int32_t {
  fnSUM = -1,
  fnCTN = -2,
  fnCTS = -3,
  fnVAR = -4,
  fnSYS_AND = -5,
  fnSYS_OR = -6,
  fnSYS_LTEQ = -7,
  fnSYS_GTEQ = -8,
  fnSYS_NOTEQ = -9,
  fnSYS_UMINUS = -10,
  fnSYS_UPLUS = -11,
  fnSYS_NOT = -12,
  fnSYS_MULT = -13,
  fnSYS_DIV = -14,
  fnSYS_PERCENT = -15,
  fnSYS_ADD = -16,
  fnSYS_SUB = -17,
  fnSYS_GT = -18,
  fnSYS_LT = -19,
  fnIF = -20,
  fnWHILE = -21,
  fnBrackets = -22,
  fnSYS_EQ = -23,
  fnSET = -24,
  fnTRIM = -25,
  fnMID = -26,
  fnSUBSTR = -27,
  fnCOPY = -28,
  fnUPPER = -29,
  fnLOWER = -30,
  fnSTR = -31,
  fnVAL = -32,
  fnEOF = -33,
  fnBOF = -34,
  fnNEXT = -35,
  fnPRIOR = -36,
  fnFIRST = -37,
  fnLAST = -38,
  fnINT = -39,
  fnFRAC = -40,
  fnROUND = -41,
  fnNOW = -42,
  fnDATE = -43,
  fnTIME = -44,
  fnDATETOSTR = -45,
  fnDATETIMETOSTR = -46,
  fnTIMETOSTR = -47,
  fnSTRTODATE = -48,
  fnSTRTODATETIME = -49,
  fnSTRTOTIME = -50,
  fnYEAR = -51,
  fnMONTH = -52,
  fnDAY = -53,
  fnSYEAR = -54,
  fnSMONTH = -55,
  fnSDAY = -56,
  fnDTOS = -57,
  fnSTOD = -58,
  fnFORMATFLOAT = -59,
  fnPOWER = -60,
  fnINTPOWER = -61,
  fnIIF = -62,
  fnELSIF = -63,
  fnPOS = -64,
  fnSYS_LET = -65,
  fnSYS_IIF_TEST = -66,
  fnSYS_IIF_TRUE = -67,
  fnSYS_IIF_FALSE = -68,
};

inline constexpr int32_t BuiltInFunctionCount = 68;

// All rows in id order (-1 first).
std::span<const TQVBaseFunctionIDs> BuiltInFunctions();
// The row of a built-in id; nullptr outside -1..-68.
const TQVBaseFunctionIDs* BuiltInRow(int32_t id);
// The variables a call of `id` creates when they are missing (none for a
// user-defined or unknown id), and whether argument `index` (0-based) is one.
TQvCreatedVariables CreatedVariables(int32_t id);
bool CreatesVariable(int32_t id, size_t index);
// The accumulators SUM, CTN and CTS: (value, total[, NORESET]).
inline bool IsAccumulator(int32_t id) {
  return CreatedVariables(id) == TQvCreatedVariables::cvTotal;
}
inline constexpr size_t kTotalArgument = 1;
inline constexpr size_t kNoResetArgument = 2;

// The id of the first row whose name equals `upperName` exactly (callers
// upper-case and trim); 0 when none.
int32_t FindBuiltIn(std::u16string_view upperName);

}  // namespace rtfreport
