// The infix operators of the expression language: their symbols, the SYS_
// functions they become, and their token records.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <rtfreport/engine/expr/expression_tokens.h>

namespace rtfreport {

// A (number, name) pair of OperatorSymbols and OperatorFunctions.
struct TQvOperatorName {
  int32_t Number;
  const char16_t* Name;
};

// 19 rows each, numbers 0..18: "=>" and ">=" share SYS_GTEQ, "<>" and "!="
// share SYS_NOTEQ.
std::span<const TQvOperatorName> OperatorSymbols();
std::span<const TQvOperatorName> OperatorFunctions();

// The number of an operator token ("u-" for the unary minus), -1 for the
// brackets and for anything that is no operator.
int32_t OperatorNumber(std::u16string_view token);
// The SYS_ function an operator number stands for.
const char16_t* OperatorFunction(int32_t number);
// The token record of an operator or bracket; false for any other text.
bool OperatorRecord(std::u16string_view token, TQvOperand& record);

}  // namespace rtfreport
