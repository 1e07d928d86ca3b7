/*
 * Holds the tokens that the rewriter collects, stacks and folds. Both containers hand out copies,
 * so changing a returned token leaves the stored one as it was. Both refresh FCount from the
 * vector after every change, because the bounds checks and Count() read FCount and not the vector.
 */
#include <rtfreport/engine/expr/expression_tokens.h>
#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

void TQvExpression::Add(std::u16string MText, bool MIsOperand, int32_t MArgsNeed, bool MReqBoolArg,
                        bool MAllowBoolArg, bool MRetBoolRes, int32_t MPriority, int32_t MFldnum) {
  Add(TQvOperand{std::move(MText), MIsOperand, MArgsNeed, MReqBoolArg, MAllowBoolArg, MRetBoolRes,
                 MPriority, MFldnum});
}

void TQvExpression::Add(const TQvOperand& MOperand) {
  // Tested before push_back, so a refused record leaves the list unchanged.
  if (MOperand.ReqBoolArg && !MOperand.AllowBoolArg)
    throw Exception(
        u"TQvExpression Add  - cannot set AllowBoolArg to false when ReqBoolArg is true");
  FExpression.push_back(MOperand);
  FCount = static_cast<int32_t>(FExpression.size());
}

TQvOperand TQvExpression::GetOperand(int32_t index) const {
  if (index < 0 || index >= FCount)
    throw Exception(u"TQvExpression GetOperand " + IntToStr(index) +
                    u" - invalid index of operand");
  return FExpression[static_cast<size_t>(index)];
}

void TQvOperationStack::Push(const TQvOperand& MOperand) {
  FExpression.push_back(MOperand);
  FCount = static_cast<int32_t>(FExpression.size());
}

TQvOperand TQvOperationStack::Pop() {
  // Must come before pop_back: on an empty stack this asks for index -1 and throws, whereas
  // pop_back on an empty vector is undefined.
  TQvOperand top = GetOperation(FCount - 1);
  FExpression.pop_back();
  FCount = static_cast<int32_t>(FExpression.size());
  return top;
}

TQvOperand TQvOperationStack::GetOperation(int32_t index) const {
  if (index < 0 || index >= FCount)
    throw Exception(u"TQvOperationStack GetOperation " + IntToStr(index) +
                    u" - invalid index of operation");
  return FExpression[static_cast<size_t>(index)];
}

}  // namespace rtfreport
