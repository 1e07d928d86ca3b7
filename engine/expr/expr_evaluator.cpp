// The evaluator's objects and the steps around every call: operands,
// result holders, reference checks, VAR and accumulator preparation.
#include "engine/expr/expr_evaluator.h"

#include "engine/core/dataset_ops.h"
#include "engine/core/qvvariables.h"
#include "engine/core/vudoro.h"
#include "engine/expr/builtin_table.h"
#include "engine/expr/copy_to_variable.h"
#include "engine/expr/keyword_codes.h"
#include "engine/expr/qvfunc.h"
#include "platform/stream.h"
#include "platform/ustring.h"

namespace rtfreport {

namespace {

bool IsNamedVariable(const TQvUDFArg& arg) {
  const TQvReportVariable* var = AsVariableArg(arg);
  return var != nullptr && !var->Local();
}

bool IsAggregate(int32_t id) {
  return id == fnSUM || id == fnCTN || id == fnCTS;
}

// SUM(value, total, NORESET): the third argument names the word.
bool IsNoReset(std::span<const TQvUDFArg> args) {
  if (args.size() < 3) return false;
  const TQvReportVariable* var = AsVariableArg(args[2]);
  return var != nullptr && UpperCase(Trim(var->Name())) == u"NORESET";
}

}  // namespace

TQvExprEvaluator::TQvExprEvaluator(VUdORO& report) : FReport(report), FParser(report) {}

TQvExprEvaluator::TQvExprEvaluator(VUdORO& report, std::span<TDataSet* const> dataSets)
    : FReport(report), FParser(report), FOwnDataSets(true) {
  for (TDataSet* ds : dataSets) {
    FDataSets.push_back(ds);
    FAliases.push_back(UpperCase(ds->Name()));
  }
}

TQvExprEvaluator::~TQvExprEvaluator() = default;

// --- Datasets ---------------------------------------------------------------------

int32_t TQvExprEvaluator::AliasIndex(std::u16string_view Alias) const {
  if (!FOwnDataSets) return FReport.AliasIndex(Alias);
  // The run's rules: names first when a dataset has a one-letter name,
  // then the letters A to Z by position, then names.
  const std::u16string alias = UpperCase(Trim(Alias));
  if (alias.empty()) return -1;
  auto byName = [&]() -> int32_t {
    for (size_t i = 0; i < FAliases.size(); ++i)
      if (FAliases[i] == alias) return static_cast<int32_t>(i);
    return -1;
  };
  if (alias.size() == 1) {
    if (int32_t i = byName(); i >= 0) return i;
    if (alias[0] >= u'A' && alias[0] <= u'Z') return alias[0] - u'A';
  }
  return byName();
}

int32_t TQvExprEvaluator::DataSetCount() const {
  return FOwnDataSets ? static_cast<int32_t>(FDataSets.size()) : FReport.DataSetCount();
}

TDataSet* TQvExprEvaluator::DataSetAt(int32_t Index) const {
  if (!FOwnDataSets) return FReport.DataSetAt(Index);
  return Index >= 0 && Index < DataSetCount() ? FDataSets[static_cast<size_t>(Index)] : nullptr;
}

// --- Operand objects ----------------------------------------------------------------

TQvReportVariable* TQvExprEvaluator::TakeVariable(bool Local) {
  if (FVariablesInUse == FVariables.size())
    FVariables.push_back(std::make_unique<TQvReportVariable>(&FReport));
  TQvReportVariable* var = FVariables[FVariablesInUse++].get();
  var->Reset(Local);
  return var;
}

TQvReportVariable* TQvExprEvaluator::NewLocalVariable() {
  return TakeVariable(true);
}

TQvReportVariable* TQvExprEvaluator::NewNamedVariable(std::u16string_view Name) {
  TQvReportVariable* var = TakeVariable(false);
  var->AssignVarName(Name);
  return var;
}

TQvReportVariable* TQvExprEvaluator::NewConstant(int32_t Code, std::u16string_view Text) {
  TQvReportVariable* var = NewLocalVariable();
  switch (Code) {
    case kcNumber:
      var->SetAsString(Text);
      var->SetDataType(qvdtNumber);
      break;
    case kcString:
      var->SetAsString(Text.size() >= 2 ? Text.substr(1, Text.size() - 2) : std::u16string_view());
      break;
    case kcBoolean:
      var->SetAsString(Text);
      var->SetDataType(qvdtBoolean);
      break;
    case kcDate:
      var->SetAsDate(EncodeDate(StrToInt(Text.substr(1, 4)), StrToInt(Text.substr(6, 2)),
                                StrToInt(Text.substr(9, 2))));
      break;
    default:
      break;
  }
  return var;
}

TQvFieldArg TQvExprEvaluator::ResolveField(int32_t Code, const std::u16string& Token,
                                           const std::u16string& ExprText) {
  const size_t b = Token.find(Code == kcFieldColon ? u':' : u'.');
  const std::u16string alias = b == 1 ? Token.substr(0, 1) : UpperCase(Token.substr(0, b));
  const std::u16string field = b == std::u16string::npos ? u"" : Token.substr(b + 1);
  TDataSet* dataSet = DataSetAt(AliasIndex(alias));
  const int32_t index = dataSet != nullptr ? FindFieldIndex(*dataSet, field) : -1;
  if (index < 0)
    throw EIllegalFunctionUse(u"Illegal function use: " + ExprText + u" - dataset field " + field +
                              u" not found");
  return TQvFieldArg{&dataSet->Fields(index), dataSet};
}

void TQvExprEvaluator::FreeTemporaries() {
  FTemporaries.clear();
  FVariablesInUse = 0;
}

// --- Reading values -------------------------------------------------------------------

TQvDataType TQvExprEvaluator::TypeOf(const TQvUDFArg& Arg) const {
  if (const TQvReportVariable* var = AsVariableArg(Arg)) return var->DataType();
  if (const TQvFieldArg* field = AsFieldArg(Arg))
    return FieldTypeToDataType(field->Field->DataType());
  return qvdtUnknown;
}

TQvReportVariable& TQvExprEvaluator::Scratch() const {
  if (!FScratch) FScratch = std::make_unique<TQvReportVariable>(&FReport);
  FScratch->Reset(true);
  return *FScratch;
}

std::u16string TQvExprEvaluator::ReadString(const TQvUDFArg& Arg) const {
  TQvReportVariable& var = Scratch();
  CopyToVariable(Arg, var, TypeOf(Arg));
  return var.AsString();
}

long double TQvExprEvaluator::ReadFloat(const TQvUDFArg& Arg) const {
  TQvReportVariable& var = Scratch();
  CopyToVariable(Arg, var, TypeOf(Arg));
  return var.AsFloat();
}

int64_t TQvExprEvaluator::ReadInteger(const TQvUDFArg& Arg) const {
  TQvReportVariable& var = Scratch();
  CopyToVariable(Arg, var, TypeOf(Arg));
  return var.AsInteger();
}

bool TQvExprEvaluator::ReadBoolean(const TQvUDFArg& Arg) const {
  TQvReportVariable& var = Scratch();
  CopyToVariable(Arg, var, TypeOf(Arg));
  return var.AsBoolean();
}

double TQvExprEvaluator::ReadDateTime(const TQvUDFArg& Arg) const {
  TQvReportVariable& var = Scratch();
  CopyToVariable(Arg, var, TypeOf(Arg));
  return var.AsDateTime();
}

void TQvExprEvaluator::CopyValue(const TQvUDFArg& Arg, TQvReportVariable& Target) const {
  switch (TypeOf(Arg)) {
    case qvdtString:
      Target.SetAsString(ReadString(Arg));
      break;
    case qvdtNumber:
      Target.SetAsFloat(ReadFloat(Arg));
      break;
    case qvdtBoolean:
      Target.SetAsBoolean(ReadBoolean(Arg));
      break;
    case qvdtDateTime:
      Target.SetAsDateTime(ReadDateTime(Arg));
      break;
    case qvdtUnknown:
      Target.SetAsString(u"");
      Target.SetDataType(qvdtUnknown);
      break;
  }
}

// --- Applying a call --------------------------------------------------------------------

std::u16string TQvExprEvaluator::FunctionName(int32_t Id) const {
  if (Id < 0) {
    const TQVBaseFunctionIDs* row = BuiltInRow(Id);
    return row != nullptr ? row->name : u"";
  }
  const TQvUDFList* list = FReport.UDFList();
  return list != nullptr && Id < list->Count() ? list->Functions().Items(Id).Name() : u"";
}

TQvUDFArg TQvExprEvaluator::CreateResultHolder(int32_t FunctionId) {
  switch (FParser.FunctionResultType(FunctionId)) {
    case udfrNil:
      return std::monostate{};
    case udfrTQvReportVariable:
      return NewLocalVariable();
    case udfrTPicture:
      if (FPictureFactory) {
        std::shared_ptr<TPicture> picture = FPictureFactory();
        FTemporaries.push_back(picture);
        return picture.get();
      }
      break;  // no pictures without a factory: refused like an unknown kind
    case udfrTMemoryStream: {
      auto stream = std::make_shared<TMemoryStream>();
      FTemporaries.push_back(stream);
      return stream.get();
    }
    default:
      break;
  }
  throw EIllegalFunctionUse(u"Result type defined in function" + FunctionName(FunctionId) +
                            u" is not supported");
}

void TQvExprEvaluator::MarkNoReset(int32_t FunctionId, TQvUDFArgs& Args) {
  if (!IsAggregate(FunctionId) || Args.size() != 3 || !IsNamedVariable(Args[2])) return;
  if (!IsNoReset(Args)) return;
  TQvReportVariable* var = AsVariableArg(Args[2]);
  var->SetLocal(true);
  var->SetAsBoolean(false);
}

void TQvExprEvaluator::ApplyFunction(int32_t FunctionId, TQvUDFArgs& Args,
                                     const std::u16string& ExprText, TQvUDFArg Result,
                                     int32_t ArgCount) {
  auto mustExist = [&](const TQvUDFArg& arg, const std::u16string& prefix) {
    if (!IsNamedVariable(arg)) return;
    const std::u16string& name = AsVariableArg(arg)->Name();
    if (FReport.GetVarNumber(name) == 0)
      throw EIllegalFunctionUse(prefix + ExprText + u" - report variable " + name + u" not found");
  };
  if (FunctionId >= 0) {
    for (const TQvUDFArg& arg : Args) mustExist(arg, u"Illegal function use: ");
    const TQvUDFList* list = FReport.UDFList();
    if (list == nullptr || FunctionId >= list->Count()) return;
    const TQvUDF& udf = list->Functions().Items(FunctionId);
    if (udf.OnCalculate()) udf.OnCalculate()(&FReport, Args, ArgCount, Result);
    return;
  }
  if (FunctionId == fnBrackets) {
    if (Args.empty() || AsVariableArg(Args[0]) == nullptr)
      throw EIllegalFunctionUse(
          u"Illegal brackets use in expression: " + ExprText +
          u" - result type udfrTQvReportVariable expected inside the brackets");
    mustExist(Args[0], u"Illegal expression: ");
  }
  if (IsAggregate(FunctionId) && !Args.empty()) mustExist(Args[0], u"Illegal function use: ");
  PrepareFunctionArgs(FunctionId, Args, ExprText, ArgCount);
  EvaluateBuiltIn(FunctionId, Args, ExprText, AsVariableArg(Result));
}

void TQvExprEvaluator::PrepareFunctionArgs(int32_t FunctionId, TQvUDFArgs& Args,
                                           const std::u16string& ExprText, int32_t /*ArgCount*/) {
  if (FunctionId == fnVAR) {
    for (const TQvUDFArg& arg : Args) {
      if (!IsNamedVariable(arg) || IsBlank(AsVariableArg(arg)->Name()))
        throw EIllegalFunctionUse(u"Illegal function use: " + ExprText +
                                  u" - VAR function may be used only with variable identifiers");
    }
    for (const TQvUDFArg& arg : Args) {
      const std::u16string& name = AsVariableArg(arg)->Name();
      if (FReport.GetVarNumber(name) == 0) FReport.CreateVar(name, u"");
    }
    return;
  }
  if (!IsAggregate(FunctionId)) return;
  // The accumulator must be a named variable: anything else would create a
  // nameless line in the variable list.
  if (Args.size() < 2 || !IsNamedVariable(Args[1]) || IsBlank(AsVariableArg(Args[1])->Name()))
    throw EIllegalFunctionUse(u"Illegal function use: " + ExprText +
                              u" - report variable expected as second argument");
  TQvReportVariable* total = AsVariableArg(Args[1]);
  if (FReport.GetVarNumber(total->Name()) == 0) FReport.CreateVar(total->Name(), 0.0);
  if (!IsNoReset(Args) && (!FFirstPass || FFirstPass())) total->SetAsInteger(0);
}

}  // namespace rtfreport
