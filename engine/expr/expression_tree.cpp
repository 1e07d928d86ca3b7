/*
 * Turns a keyword text into a tree: the text is classified, and a call is split into argument
 * texts that are classified and compiled the same way, recursively. An infix expression is first
 * rewritten into call text, so the finished tree holds only calls and single operands. Arguments
 * keep the order in which ParseCall lists them.
 */
#include "engine/expr/expression_tree.h"

#include "engine/core/conscom.h"
#include "engine/expr/keyword_codes.h"
#include "platform/ustring.h"

namespace rtfreport {

namespace {

// A call text, or an expression rewritten into one, with its arguments.
TQvExprNode CompileCall(const TQvExprParser& parser, const std::u16string& text, int32_t code,
                        bool dotAsColon) {
  std::u16string callText = text;
  if (code == kcExpression) {
    // RewriteExpression trims its argument in place, so it gets a copy.
    std::u16string expression = text;
    parser.RewriteExpression(expression, dotAsColon, callText);
  }
  TQvExprNode node;
  node.Code = kcCall;
  node.Text = callText;
  std::vector<std::u16string> args;
  if (!parser.ParseCall(callText, args, node.FunctionId))
    throw EIllegalFunctionUse(u"Function not found: " + text);
  for (std::u16string& arg : args) {
    std::u16string token;
    // Also trims arg in place, so the recursion and the error message below work with the trimmed
    // text.
    const int32_t argCode = ClassifyOperand(parser, arg, dotAsColon, token);
    switch (argCode) {
      case kcCall:
      case kcExpression:
        node.Args.push_back(CompileCall(parser, arg, argCode, dotAsColon));
        break;
      case kcVariable:
      case kcNumber:
      case kcString:
      case kcBoolean:
      case kcDate:
      case kcFieldDot:
      case kcFieldColon:
        node.Args.push_back(TQvExprNode{argCode, token, 0, {}});
        break;
      default:
        throw EIllegalFunctionUse(u"Cannot use " + (arg.empty() ? u"empty string" : arg) +
                                  u" as argument for another expression");
    }
  }
  return node;
}

}  // namespace

int32_t ClassifyOperand(const TQvExprParser& Parser, std::u16string& Text, bool DotAsColon,
                        std::u16string& Token) {
  std::u16string rest;
  const int32_t code = Parser.ReadOperand(Text, Token, DotAsColon, rest);
  // An operand with text behind it is only the start of something longer: a+1 reads as variable a
  // with rest +1, so the whole counts as an expression.
  if (code != kcText && code != kcExpression && !rest.empty()) return kcExpression;
  return code;
}

TQvExprNode CompileKeyword(const TQvExprParser& Parser, const std::u16string& Text,
                           bool DotAsColon) {
  std::u16string text = Text, token;
  const int32_t code = ClassifyOperand(Parser, text, DotAsColon, token);
  if (code == kcText) throw Exception(u"Not an expression: " + text);
  if (code == kcCall || code == kcExpression) return CompileCall(Parser, text, code, DotAsColon);
  return TQvExprNode{code, token, 0, {}};
}

}  // namespace rtfreport
