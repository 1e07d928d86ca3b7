// Evaluation of function calls: the built-in functions and operators
// (EvaluateBuiltIn) and the steps around every call (result holder, NORESET,
// ApplyFunction, PrepareFunctionArgs).
//
// The execution pass keeps one evaluator per run and, for each cmApply of
// an expression block, takes the argument objects off its operand stack and
// calls
//   Result = CreateResultHolder(Id);
//   MarkNoReset(Id, Args);
//   ApplyFunction(Id, Args, ExprText, Result, ArgCount);
// Operand objects come from NewNamedVariable, NewConstant and ResolveField.
// Every object the evaluator makes belongs to it and lives until
// FreeTemporaries or its destruction, whatever was raised.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/engine/expr/expr_argument.h>
#include <rtfreport/engine/expr/expression_parser.h>

namespace rtfreport {

class TQvRunContext;
class TQvReportVariable;

// Type checks on types alone, for checking a template without running it.
// Whether `Id` is an operator's function (SYS_ADD, SYS_LT, ...).
bool IsOperatorCall(int32_t Id);
// The operator `Id` over operands of `Types` (as its call lists them, the
// right one first): raises what evaluating it would raise for those types,
// else gives the type of its result.
TQvDataType OperatorResultType(int32_t Id, std::span<const TQvDataType> Types,
                               const std::u16string& ExprText);
// A built-in function's checks of its first arguments' types, where the
// evaluation makes them (every type in `Types` known): raises what it would.
void CheckArgumentTypes(int32_t Id, std::span<const TQvDataType> Types,
                        const std::u16string& ExprText);

class TQvExprEvaluator {
 public:
  // Over the report's variables, functions and the datasets of its run in
  // progress.
  explicit TQvExprEvaluator(TQvRunContext& report);
  ~TQvExprEvaluator();
  TQvExprEvaluator(const TQvExprEvaluator&) = delete;
  TQvExprEvaluator& operator=(const TQvExprEvaluator&) = delete;

  TQvRunContext& Report() const { return FReport; }
  const TQvExprParser& Parser() const { return FParser; }

  // --- One built-in call --------------------------------------------------
  // Computes built-in Id (-1..-68) on Args in the order of the call text (so
  // an infix operator's right operand comes first) into Result (a fresh
  // local variable for functions that yield a value, else nullptr), or
  // performs its effect. ExprText is the keyword as typed, for messages.
  // Raises the function's errors; checks come in a fixed order and nothing
  // is written before they have all passed.
  void EvaluateBuiltIn(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& ExprText,
                       TQvReportVariable* Result);

  // --- The steps of applying a call ----------------------------------------
  // The result object a call of FunctionId needs: nothing (result type 0),
  // a local variable (1), an empty picture (2), a
  // memory stream (3). EIllegalFunctionUse for any other result type.
  TQvUDFArg CreateResultHolder(int32_t FunctionId);
  // SUM, CTN, CTS whose third argument is the variable NORESET: that
  // argument becomes a local variable holding False (it keeps its name).
  void MarkNoReset(int32_t FunctionId, TQvUDFArgs& Args);
  // Checks references, prepares VAR and the accumulators, then evaluates a
  // built-in or calls a user-defined function's OnCalculate.
  void ApplyFunction(int32_t FunctionId, TQvUDFArgs& Args, const std::u16string& ExprText,
                     TQvUDFArg Result, int32_t ArgCount);
  // VAR creates its missing variables; SUM, CTN, CTS create a missing
  // accumulator and reset it on a first pass unless told NORESET.
  void PrepareFunctionArgs(int32_t FunctionId, TQvUDFArgs& Args, const std::u16string& ExprText,
                           int32_t ArgCount);

  // --- Operand objects -----------------------------------------------------
  TQvReportVariable* NewLocalVariable();
  // A view onto the report variable of that name (which need not exist).
  TQvReportVariable* NewNamedVariable(std::u16string_view Name);
  // A constant of code kcNumber, kcString (quotes included), kcBoolean or
  // kcDate as a local variable of that type.
  TQvReportVariable* NewConstant(int32_t Code, std::u16string_view Text);
  void FreeTemporaries();

  // --- Hooks of the execution pass -------------------------------------------
  // Whether accumulators are reset now: no block is current, or the current
  // block is on its first pass. Unset: always.
  void SetFirstPassQuery(std::function<bool()> Query) { FFirstPass = std::move(Query); }

 private:
  // Built-in groups, each in its own file.
  void EvaluateOperator(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& ExprText,
                        TQvReportVariable& Result);
  void EvaluateUnary(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& ExprText,
                     TQvReportVariable& Result);
  // Below, equal or above zero as Left is below, equal to or above Right,
  // both of type Type.
  int CompareValues(const TQvUDFArg& Left, const TQvUDFArg& Right, TQvDataType Type) const;
  // "+" and "-" on a pair AcceptedPair took: two texts joined ("+" only),
  // two numbers, or date-times and numbers of days.
  void EvaluateAddOrSubtract(bool Add, const TQvUDFArg& Left, TQvDataType LeftType,
                             const TQvUDFArg& Right, TQvDataType RightType,
                             TQvReportVariable& Result);
  void EvaluateAssignment(int32_t Id, std::span<const TQvUDFArg> Args,
                          const std::u16string& ExprText);
  void EvaluateCondition(int32_t Id, std::span<const TQvUDFArg> Args,
                         const std::u16string& ExprText, TQvReportVariable& Result);
  void EvaluateString(int32_t Id, std::span<const TQvUDFArg> Args, TQvReportVariable& Result);
  void EvaluateNumber(int32_t Id, std::span<const TQvUDFArg> Args, TQvReportVariable& Result);
  void EvaluateDate(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& ExprText,
                    TQvReportVariable& Result);
  void EvaluateDataSet(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& ExprText,
                       TQvReportVariable* Result);
  void EvaluateAggregate(int32_t Id, std::span<const TQvUDFArg> Args,
                         const std::u16string& ExprText);
  void PrepareTotal(TQvUDFArgs& Args, const std::u16string& ExprText);
  void CheckValueArgs(int32_t Id, std::span<const TQvUDFArg> Args,
                      const std::u16string& ExprText) const;

  // Reading a value as a type: the value is copied as its own type into a
  // scratch local variable, which is then read with the reader for that
  // type.
  TQvDataType TypeOf(const TQvUDFArg& Arg) const;
  std::u16string ReadString(const TQvUDFArg& Arg) const;
  long double ReadFloat(const TQvUDFArg& Arg) const;
  int64_t ReadInteger(const TQvUDFArg& Arg) const;
  bool ReadBoolean(const TQvUDFArg& Arg) const;
  double ReadDateTime(const TQvUDFArg& Arg) const;
  // Copies a value into Target with the writer of its own type; a value of
  // unknown type leaves Target empty and untyped.
  void CopyValue(const TQvUDFArg& Arg, TQvReportVariable& Target) const;

  // The variable the readers convert through, reset; never handed out.
  TQvReportVariable& Scratch() const;
  // A pooled variable, reset to local or named (see Reset).
  TQvReportVariable* TakeVariable(bool Local);
  std::u16string FunctionName(int32_t Id) const;

  TQvRunContext& FReport;
  TQvExprParser FParser;
  std::function<bool()> FFirstPass;
  // Everything made for the keyword, each with its own deleter.
  std::vector<std::shared_ptr<void>> FTemporaries;
  // Operand and result variables, reused from keyword to keyword: the
  // first FVariablesInUse belong to the keyword being evaluated.
  std::vector<std::unique_ptr<TQvReportVariable>> FVariables;
  size_t FVariablesInUse = 0;
  mutable std::unique_ptr<TQvReportVariable> FScratch;
};

}  // namespace rtfreport
