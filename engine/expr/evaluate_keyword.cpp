// Evaluating a whole keyword: its call tree is walked the way the
// execution pass walks the compiled postfix commands, arguments before the
// call that takes them, each call applied through the same steps
// (result holder, NORESET, ApplyFunction).
#include "engine/core/qvvariables.h"
#include "engine/core/vudoro.h"
#include "engine/expr/builtin_table.h"
#include "engine/expr/expr_evaluator.h"
#include "engine/expr/expression_tree.h"
#include "engine/expr/keyword_codes.h"

namespace rtfreport {

TQvUDFArg TQvExprEvaluator::EvaluateKeyword(const std::u16string& Text,
                                            TQvUDFResultType& ResultKind) {
  const TQvExprNode tree = CompileKeyword(FParser, Text, FReport.Options().Contains(qoDotAsColon));
  ResultKind =
      tree.Code == kcCall ? FParser.FunctionResultType(tree.FunctionId) : udfrTQvReportVariable;
  return EvaluateNode(tree, Text);
}

TQvUDFArg TQvExprEvaluator::EvaluateNode(const TQvExprNode& Node, const std::u16string& E) {
  switch (Node.Code) {
    case kcVariable:
      return NewNamedVariable(Node.Text);
    case kcFieldDot:
    case kcFieldColon:
      return ResolveField(Node.Code, Node.Text, E);
    case kcCall:
      break;
    default:
      return NewConstant(Node.Code, Node.Text);
  }
  if (Node.FunctionId == fnIIF) return EvaluateIif(Node, E);
  TQvUDFArgs args;
  for (const TQvExprNode& arg : Node.Args) args.push_back(EvaluateNode(arg, E));
  return Apply(Node.FunctionId, args, E);
}

// IIF(test, a, b): the test is applied as SYS_IIF_TEST; only the chosen
// branch is evaluated, the other is prepared and stays nothing.
TQvUDFArg TQvExprEvaluator::EvaluateIif(const TQvExprNode& Node, const std::u16string& E) {
  TQvUDFArgs test{EvaluateNode(Node.Args[0], E)};
  TQvUDFArgs args{Apply(fnSYS_IIF_TEST, test, E)};
  const bool chosen = AsVariableArg(args[0])->AsBoolean();
  if (chosen) {
    TQvUDFArgs branch{EvaluateNode(Node.Args[1], E)};
    Apply(fnSYS_IIF_TRUE, branch, E);
    args.push_back(branch[0]);
    args.push_back(PrepareNode(Node.Args[2], E));
  } else {
    args.push_back(PrepareNode(Node.Args[1], E));
    TQvUDFArgs branch{EvaluateNode(Node.Args[2], E)};
    Apply(fnSYS_IIF_FALSE, branch, E);
    args.push_back(branch[0]);
  }
  return Apply(fnIIF, args, E);
}

TQvUDFArg TQvExprEvaluator::Apply(int32_t Id, TQvUDFArgs& Args, const std::u16string& E) {
  TQvUDFArg result = CreateResultHolder(Id);
  MarkNoReset(Id, Args);
  ApplyFunction(Id, Args, E, result, static_cast<int32_t>(Args.size()));
  return result;
}

// A branch passed over: operands become placeholders and built-in calls
// are only prepared, so that VAR variables and accumulators exist (and
// are reset) as they would after the branch ran.
TQvUDFArg TQvExprEvaluator::PrepareNode(const TQvExprNode& Node, const std::u16string& E) {
  switch (Node.Code) {
    case kcVariable:
      return NewNamedVariable(Node.Text);
    case kcFieldDot:
    case kcFieldColon:
      return std::monostate{};
    case kcCall:
      break;
    default:
      return NewLocalVariable();
  }
  TQvUDFArgs args;
  for (const TQvExprNode& arg : Node.Args) args.push_back(PrepareNode(arg, E));
  if (Node.FunctionId < 0) {
    MarkNoReset(Node.FunctionId, args);
    PrepareFunctionArgs(Node.FunctionId, args, E, static_cast<int32_t>(args.size()));
  }
  return std::monostate{};
}

}  // namespace rtfreport
