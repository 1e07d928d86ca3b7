// A keyword compiled into a tree of calls and operands, the nested form
// that the compile pass writes out as postfix commands. The tree follows
// the same classification rules, so evaluating it walks the same paths as
// executing the compiled keyword.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/expr/expression_parser.h"

namespace rtfreport {

struct TQvExprNode {
  // kcCall for a call; otherwise the operand's code (kcVariable, kcNumber,
  // kcString, kcBoolean, kcDate, kcFieldDot, kcFieldColon).
  int32_t Code = 0;
  std::u16string Text;     // the operand token, or the call text
  int32_t FunctionId = 0;  // calls
  std::vector<TQvExprNode> Args;
};

// The classification of a keyword or argument: ReadOperand's code, turned
// into kcExpression when text remains after the first token. Token gets
// the token (for operands), Text is trimmed in place.
int32_t ClassifyOperand(const TQvExprParser& Parser, std::u16string& Text, bool DotAsColon,
                        std::u16string& Token);

// A keyword text into its tree. Raises the parser's errors, and
// EIllegalFunctionUse "Function not found: " + text for an unknown
// function and "Cannot use " + argument + " as argument for another
// expression" for an argument that is no operand. A keyword that is plain
// text raises Exception "Not an expression: " + text.
TQvExprNode CompileKeyword(const TQvExprParser& Parser, const std::u16string& Text,
                           bool DotAsColon);

}  // namespace rtfreport
