// Evaluation of function calls: the built-in functions and operators
// (EvaluateBuiltIn), the steps around every call (result holder, NORESET,
// ApplyFunction, PrepareFunctionArgs) and, on top of them, the evaluation of
// one whole keyword text.
//
// The execution pass makes one evaluator per expression block and, for each
// cmApply, takes the argument objects off its operand stack and calls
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

#include "engine/core/conscom.h"
#include "engine/expr/expr_argument.h"
#include "engine/expr/expression_parser.h"

namespace rtfreport {

class VUdORO;
class TQvReportVariable;
struct TQvExprNode;

class TQvExprEvaluator {
 public:
  // Over the datasets of the report's run in progress.
  explicit TQvExprEvaluator(VUdORO& report);
  // Over the given datasets, addressed by name or letter as a run would
  // address them (for evaluating outside a run).
  TQvExprEvaluator(VUdORO& report, std::span<TDataSet* const> dataSets);
  ~TQvExprEvaluator();
  TQvExprEvaluator(const TQvExprEvaluator&) = delete;
  TQvExprEvaluator& operator=(const TQvExprEvaluator&) = delete;

  VUdORO& Report() const { return FReport; }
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
  // a local variable (1), a picture (2, through the picture factory), a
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
  // The field of a field token (alias:field, alias.field, alias:(n));
  // EIllegalFunctionUse "... - dataset field F not found" when the alias or
  // the field does not exist.
  TQvFieldArg ResolveField(int32_t Code, const std::u16string& Token,
                           const std::u16string& ExprText);
  void FreeTemporaries();

  // --- A whole keyword -------------------------------------------------------
  // Classifies, rewrites and parses a keyword text (the compile pass's
  // rules) and evaluates it as one printed expression block: nested calls
  // first, IIF branches short-circuited (the branch passed over is only
  // prepared). ResultKind tells what the returned object is.
  TQvUDFArg EvaluateKeyword(const std::u16string& Text, TQvUDFResultType& ResultKind);

  // --- Datasets --------------------------------------------------------------
  int32_t AliasIndex(std::u16string_view Alias) const;
  int32_t DataSetCount() const;
  TDataSet* DataSetAt(int32_t Index) const;

  // --- Hooks of the execution pass -------------------------------------------
  // Whether accumulators are reset now: no block is current, or the current
  // block is on its first pass. Unset: always.
  void SetFirstPassQuery(std::function<bool()> Query) { FFirstPass = std::move(Query); }
  // Makes the empty picture a picture-returning function fills.
  void SetPictureFactory(std::function<std::shared_ptr<TPicture>()> Factory) {
    FPictureFactory = std::move(Factory);
  }

 private:
  // Built-in groups, each in its own file.
  void EvaluateOperator(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& E,
                        TQvReportVariable& Result);
  void EvaluateAssignment(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& E);
  void EvaluateCondition(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& E,
                         TQvReportVariable& Result);
  void EvaluateString(int32_t Id, std::span<const TQvUDFArg> Args, TQvReportVariable& Result);
  void EvaluateNumber(int32_t Id, std::span<const TQvUDFArg> Args, TQvReportVariable& Result);
  void EvaluateDate(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& E,
                    TQvReportVariable& Result);
  void EvaluateDataSet(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& E,
                       TQvReportVariable* Result);
  void EvaluateAggregate(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& E);
  void CheckValueArgs(int32_t Id, std::span<const TQvUDFArg> Args, const std::u16string& E) const;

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

  // The keyword's call tree: evaluated, or only prepared when an IIF passes
  // over it.
  TQvUDFArg EvaluateNode(const TQvExprNode& Node, const std::u16string& E);
  TQvUDFArg EvaluateIif(const TQvExprNode& Node, const std::u16string& E);
  TQvUDFArg PrepareNode(const TQvExprNode& Node, const std::u16string& E);
  TQvUDFArg Apply(int32_t Id, TQvUDFArgs& Args, const std::u16string& E);
  // The variable the readers convert through, reset; never handed out.
  TQvReportVariable& Scratch() const;
  // A pooled variable, reset to local or named (see Reset).
  TQvReportVariable* TakeVariable(bool Local);
  std::u16string FunctionName(int32_t Id) const;

  VUdORO& FReport;
  TQvExprParser FParser;
  bool FOwnDataSets = false;
  std::vector<TDataSet*> FDataSets;
  std::vector<std::u16string> FAliases;  // upper-cased names, by position
  std::function<bool()> FFirstPass;
  std::function<std::shared_ptr<TPicture>()> FPictureFactory;
  // Everything made for the keyword, each with its own deleter.
  std::vector<std::shared_ptr<void>> FTemporaries;
  // Operand and result variables, reused from keyword to keyword: the
  // first FVariablesInUse belong to the keyword being evaluated.
  std::vector<std::unique_ptr<TQvReportVariable>> FVariables;
  size_t FVariablesInUse = 0;
  mutable std::unique_ptr<TQvReportVariable> FScratch;
};

}  // namespace rtfreport
