// The expression parser: reads operand and operator tokens of keyword
// text, rewrites infix expressions into nested calls of the SYS_ operator
// functions, and parses call texts into a function id and argument texts.
//
// The compile pass constructs one parser over its report and calls, per
// keyword (already cleaned by the template reader and stripped of its
// format function):
//   ReadOperand        to classify the keyword and each call argument;
//   RewriteExpression  for a keyword or argument of code kcExpression;
//   ParseCall          for a call (or a rewritten expression);
// and the execution pass calls FunctionResultType to decide what kind of
// result object a call needs. Everything here is a pure function of its
// arguments, the report's quote tests, its UDFList and the built-in table.
// Positions in the implementation are 1-based, as the algorithms count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/engine/core/conscom.h>

namespace rtfreport {

class TQvRunContext;

class TQvExprParser {
 public:
  explicit TQvExprParser(const TQvRunContext& report) : FReport(report) {}

  // Trims Text in place and reads its first operand token. Returns the
  // classification code (TQvKeywordCode: 0..5, -1, -2, -5, -13); Token is
  // the operand as read (alias.field becomes alias:field under DotAsColon)
  // and Rest the text after it. For -5 and -13 Token is empty and Rest is
  // the whole trimmed text.
  int32_t ReadOperand(std::u16string& Text, std::u16string& Token, bool DotAsColon,
                      std::u16string& Rest) const;
  // Trims Text in place and reads its first operator token; with Unary a
  // leading "+" or "-" reads as "u+" or "u-". False when there is none.
  bool ReadOperation(std::u16string& Text, std::u16string& Token, bool Unary,
                     std::u16string& Rest) const;
  // Trims Text in place and rewrites the infix expression into CallText,
  // one nested call of SYS_ functions whose operands appear in reverse
  // order: a-b*2 becomes SYS_SUB(SYS_MULT(2,b),a). Operand tokens are
  // carried through as read. Raises EIllegalFunctionUse for malformed text.
  void RewriteExpression(std::u16string& Text, bool DotAsColon, std::u16string& CallText) const;
  // NAME(args) or (arg): the function id and the argument texts, in order
  // and untrimmed. False when Text is no call or names no known function;
  // EIllegalFunctionUse for unbalanced brackets and argument counts outside
  // the function's range.
  bool ParseCall(const std::u16string& Text, std::vector<std::u16string>& Args,
                 int32_t& FunctionId) const;

  // A user-defined function of the report's UDFList (id = its index, 0 or
  // more) hides a built-in one of the same name (id below 0). Names are
  // compared upper-cased and trimmed.
  bool FindFunctionId(std::u16string_view Name, int32_t& Id) const;
  // 0 for ids that name nothing.
  int32_t FunctionArgMin(int32_t Id) const;
  int32_t FunctionArgMax(int32_t Id) const;
  TQvUDFResultType FunctionResultType(int32_t Id) const;

  // The character classes of the scanner.
  static bool IsNameChar(char16_t ch);
  static bool IsNameStart(char16_t ch);

 private:
  int32_t ReadNumber(const std::u16string& Text, std::u16string& Token, std::u16string& Rest) const;
  // Steps 5 and 6 of reading an operand: a quoted string, or a name with
  // what follows it (variable, call, field). -5 when neither applies.
  int32_t ReadQuoted(const std::u16string& Text, std::u16string& Token, std::u16string& Rest) const;
  int32_t ReadName(const std::u16string& Text, std::u16string& Token, bool DotAsColon,
                   std::u16string& Rest) const;
  int32_t ReadField(const std::u16string& Text, size_t s, std::u16string& Token, bool DotAsColon,
                    std::u16string& Rest) const;
  // 1-based position of the ")" that closes the "(" at position `open`,
  // brackets inside quoted strings not counting; 0 when there is none.
  size_t MatchingBracket(const std::u16string& Text, size_t open) const;

  const TQvRunContext& FReport;
};

}  // namespace rtfreport
