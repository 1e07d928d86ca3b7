// Rewriting an infix expression into one nested call of SYS_ functions:
// tokens are read and checked against the token before them, put in
// postfix order with an operator stack, and the postfix list is folded into
// call text. a<b becomes SYS_LT(b,a): each call lists its operands as they
// come off the stack, the right one first.
//
// expression -> unary* operand (binary unary* operand)*
//   operand  -> token of ReadOperand | "(" expression ")"
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/expr/expression_parser.h>
#include <rtfreport/engine/expr/expression_tokens.h>
#include <rtfreport/engine/expr/keyword_codes.h>
#include <rtfreport/engine/expr/operator_table.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

bool OneOf(std::u16string_view token, std::initializer_list<std::u16string_view> set) {
  for (std::u16string_view s : set)
    if (token == s) return true;
  return false;
}

// Whether operator `current` may directly follow operator `previous`.
bool MayFollow(std::u16string_view previous, std::u16string_view current) {
  if (OneOf(previous, {u"+", u"-", u"*", u"/", u"%"})) return OneOf(current, {u"(", u"u+", u"u-"});
  if (OneOf(previous, {u"&&", u"||"})) return OneOf(current, {u"!", u"("});
  if (OneOf(previous, {u"<", u">", u"=", u"<=", u">=", u"=>", u"<>", u"!=", u":="}))
    return OneOf(current, {u"(", u"u+", u"u-"});
  if (OneOf(previous, {u"u+", u"u-"})) return current == u"(";
  if (previous == u"!") return OneOf(current, {u"!", u"("});
  if (previous == u"(") return OneOf(current, {u"u+", u"u-", u"!", u"("});
  if (previous == u")") return !OneOf(current, {u"u+", u"u-", u"!", u"("});
  return true;
}

// After these a sign is unary.
bool OpensOperand(std::u16string_view op) {
  return OneOf(op, {u"(", u"+", u"-", u"*", u"/", u"%", u"<", u">", u"=", u"<=", u">=", u"=>",
                    u"<>", u"!=", u":="});
}

bool StartsOperator(char16_t ch) {
  return std::u16string_view(u"!%&()*+-/:<=>|").find(ch) != std::u16string_view::npos;
}

// The token reader and its checks (steps 1 to 4 of the rewrite); collects
// the tokens in order.
class TQvTokenReader {
 public:
  TQvTokenReader(const TQvExprParser& parser, const std::u16string& text, bool dotAsColon)
      : FParser(parser),
        FText(text),
        FDotAsColon(dotAsColon),
        P(u"Cannot process an expression: " + text) {}

  TQvExpression Read() {
    std::u16string text = FText, token, rest;
    int32_t code = FParser.ReadOperand(text, token, FDotAsColon, rest);
    if (code == kcText) Fail(P);
    if (code == kcExpression) {
      if (!FParser.ReadOperation(text, token, true, rest)) Fail(P);
      if (!OneOf(token, {u"u+", u"u-", u"!", u"("})) Fail(P);
      HandleOperator(token);
    } else {
      HandleOperand(token, code);
    }
    while (!IsBlank(rest)) {
      text = rest;
      if (StartsOperator(text.front())) {
        FPrevious = FCurrent;
        if (!FParser.ReadOperation(text, token, FUnary, rest)) Fail(P + u" error after " + FSeen);
        HandleOperator(token);
      } else {
        code = FParser.ReadOperand(text, token, FDotAsColon, rest);
        if (code == kcText || code == kcExpression) Fail(P + u" error after " + FSeen);
        HandleOperand(token, code);
      }
    }
    if (FDepth > 0) Fail(P + u" \")\" expected");
    if (!FLastWasOperand && FCurrent != u")") Fail(u"Unexpected end of expression: " + FText);
    return std::move(FTokens);
  }

 private:
  void HandleOperand(const std::u16string& token, int32_t code) {
    if (FLastWasOperand || FCurrent == u")")
      Fail(P + u" error after " + FSeen + u" operation expected");
    FSeen += token;
    FTokens.Add(token, true, code, false, false, false, 0, 0);
    FUnary = false;
    FLastWasOperand = true;
    FLastWasOperator = false;
  }

  void HandleOperator(const std::u16string& token) {
    FCurrent = token;
    const std::u16string notExpected =
        P + u" error after " + FSeen + u" \"" + FCurrent + u"\" not expected";
    if (FLastWasOperand && (FCurrent == u"!" || FCurrent == u"(")) Fail(notExpected);
    if (FLastWasOperator && !MayFollow(FPrevious, FCurrent)) Fail(notExpected);
    TQvOperand record;
    OperatorRecord(FCurrent, record);
    FTokens.Add(record);
    if (FCurrent == u"(") ++FDepth;
    if (FCurrent == u")" && --FDepth < 0)
      Fail(P + u" - number of \")\" is more than number of \"(\" brackets");
    FUnary = OpensOperand(FCurrent);
    FLastWasOperand = false;
    FLastWasOperator = true;
  }

  [[noreturn]] void Fail(const std::u16string& message) { throw EIllegalFunctionUse(message); }

  const TQvExprParser& FParser;
  const std::u16string& FText;
  const bool FDotAsColon;
  const std::u16string P;  // the prefix of most messages
  TQvExpression FTokens;
  int32_t FDepth = 0;
  std::u16string FSeen;  // operand texts read so far, for messages
  std::u16string FCurrent = u" ";
  std::u16string FPrevious = u" ";
  bool FUnary = true;
  bool FLastWasOperand = false;
  bool FLastWasOperator = false;
};

bool IsUnary(const TQvOperand& op) {
  return OneOf(op.Text, {u"u+", u"u-", u"!"});
}

// Shunting: operands go out, operators wait on the stack until one that
// binds no tighter arrives. Equal priorities group from the left.
TQvExpression ToPostfix(const TQvExpression& tokens) {
  TQvExpression output;
  TQvOperationStack stack;
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const TQvOperand token = tokens.Operand(i);
    if (token.IsOperand) {
      output.Add(token);
    } else if (token.Text == u"(" || IsUnary(token)) {
      stack.Push(token);
    } else if (token.Text == u")") {
      while (stack.Count() > 0 && stack.Operation(stack.Count() - 1).Text != u"(")
        output.Add(stack.Pop());
      stack.Pop();  // the "("; the reader has matched every ")"
    } else {
      while (stack.Count() > 0 && stack.Operation(stack.Count() - 1).Priority >= token.Priority)
        output.Add(stack.Pop());
      stack.Push(token);
    }
  }
  while (stack.Count() > 0) output.Add(stack.Pop());
  return output;
}

// Folds the postfix list into call text.
std::u16string ToCallText(const TQvExpression& postfix) {
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < postfix.Count(); ++i) {
    const TQvOperand token = postfix.Operand(i);
    if (token.IsOperand) {
      texts.push_back(token.Text);
      continue;
    }
    std::u16string call = std::u16string(OperatorFunction(OperatorNumber(token.Text))) + u"(";
    for (int32_t k = 0; k < token.ArgsNeed; ++k) {
      if (texts.empty()) throw Exception(u"TQvExpression: operand missing for " + token.Text);
      if (k > 0) call += u",";
      call += texts.back();
      texts.pop_back();
    }
    texts.push_back(call + u")");
  }
  return texts.empty() ? std::u16string() : texts.back();
}

}  // namespace

void TQvExprParser::RewriteExpression(std::u16string& Text, bool DotAsColon,
                                      std::u16string& CallText) const {
  Text = Trim(Text);
  const TQvExpression postfix = ToPostfix(TQvTokenReader(*this, Text, DotAsColon).Read());
  const TQvOperand last = postfix.Operand(postfix.Count() - 1);
  if (last.IsOperand)
    throw EIllegalFunctionUse(u"Operation or function name missed in expression: " + Text +
                              u", operand: " + last.Text);
  CallText = ToCallText(postfix);
}

}  // namespace rtfreport
