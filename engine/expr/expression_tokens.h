// The token list and the operator stack of the expression rewriter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rtfreport {

// One token of an expression: an operand, an operator ("u+" and "u-" for
// the unary signs), or an already rewritten sub-call.
struct TQvOperand {
  std::u16string Text;
  bool IsOperand = false;
  // Operators: number of operands (0 for brackets); operands: the
  // classification code ReadOperand gave; sub-calls: 0.
  int32_t ArgsNeed = 0;
  // Recorded for every operator but deciding nothing: operand types are
  // checked when the function runs.
  bool ReqBoolArg = false;
  bool AllowBoolArg = false;
  bool RetBoolRes = false;
  // Binding strength; 0 for "(" and operands, 1 for ")".
  int32_t Priority = 0;
  int32_t Fldnum = 0;
};

// An ordered list of tokens. Add refuses a record that requires boolean
// operands without accepting them.
class TQvExpression {
 public:
  void Add(std::u16string MText, bool MIsOperand, int32_t MArgsNeed, bool MReqBoolArg,
           bool MAllowBoolArg, bool MRetBoolRes, int32_t MPriority, int32_t MFldnum);
  void Add(const TQvOperand& MOperand);
  // A copy of record `index` (from 0); an index outside the list raises the
  // base exception: nothing in a correct engine asks for one.
  TQvOperand GetOperand(int32_t index) const;
  TQvOperand Operand(int32_t index) const { return GetOperand(index); }
  int32_t Count() const { return FCount; }

 private:
  std::vector<TQvOperand> FExpression;
  int32_t FCount = 0;
};

// A stack of tokens; 0 is the bottom. Popping an empty stack raises the
// GetOperation error for index -1.
class TQvOperationStack {
 public:
  void Push(const TQvOperand& MOperand);
  TQvOperand Pop();
  TQvOperand GetOperation(int32_t index) const;
  TQvOperand Operation(int32_t index) const { return GetOperation(index); }
  int32_t Count() const { return FCount; }

 private:
  std::vector<TQvOperand> FExpression;
  int32_t FCount = 0;
};

}  // namespace rtfreport
