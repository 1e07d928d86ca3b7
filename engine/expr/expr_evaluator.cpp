// The evaluator's objects and the steps around every call: operands,
// result holders, reference checks, VAR and accumulator preparation.
#include <rtfreport/engine/core/dataset_ops.h>
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/copy_to_variable.h>
#include <rtfreport/engine/expr/expr_evaluator.h>
#include <rtfreport/engine/expr/keyword_codes.h>
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/platform/picture.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// True for any variable that is not local, even with a blank name, so callers that need a usable
// name test IsBlank as well.
bool IsNamedVariable(const TQvUDFArg& arg) {
  const TQvReportVariable* var = AsVariableArg(arg);
  return var != nullptr && !var->Local();
}

// SUM(value, total, NORESET): the third argument names the word.
bool IsNoReset(std::span<const TQvUDFArg> args) {
  // Does not ask whether the variable is local: by the time PrepareTotal calls this, MarkNoReset
  // may have made it local, and only the name still tells. Case and surrounding blanks do not
  // matter.
  if (args.size() <= kNoResetArgument) return false;
  const TQvReportVariable* var = AsVariableArg(args[kNoResetArgument]);
  return var != nullptr && UpperCase(Trim(var->Name())) == u"NORESET";
}

}  // namespace

TQvExprEvaluator::TQvExprEvaluator(TQvRunContext& report) : FReport(report), FParser(report) {}

// Defined here because the header only forward-declares TQvReportVariable, and destroying the
// unique_ptr members needs the complete type.
TQvExprEvaluator::~TQvExprEvaluator() = default;

// --- Operand objects ----------------------------------------------------------------

TQvReportVariable* TQvExprEvaluator::TakeVariable(bool Local) {
  // The pool grows only when all its variables are in use. It holds pointers, so variables handed
  // out earlier stay where they are when the vector reallocates. The Reset below clears what an
  // earlier keyword left behind.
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
      // Drops the first and last character, the quotes: five characters give the middle three. A
      // text shorter than two characters gives an empty string.
      var->SetAsString(Text.size() >= 2 ? Text.substr(1, Text.size() - 2) : std::u16string_view());
      break;
    case kcBoolean:
      var->SetAsString(Text);
      var->SetDataType(qvdtBoolean);
      break;
    case kcDate:
      // Year, month and day are cut out by position: characters 1 to 4, 6 to 7 and 9 to 10. The
      // character before the year and the separators at 5 and 8 are skipped without being checked.
      var->SetAsDate(EncodeDate(StrToInt(Text.substr(1, 4)), StrToInt(Text.substr(6, 2)),
                                StrToInt(Text.substr(9, 2))));
      break;
    default:
      break;
  }
  return var;
}

// Pictures and streams are destroyed, while variables only go back to the pool to be reused. Call
// it between keywords, as every argument and result handed out before is invalid afterwards.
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

// There is one scratch variable for all readers, so the reference holds good only until the next
// read. It is made on first use, and is mutable because the readers are const.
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

// The reader returns its copy before the writer touches Target, so Arg may refer to the same
// variable as Target. Nothing, pictures and streams have no known type and so clear Target.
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
    case udfrTPicture: {
      // The argument carries a bare pointer, and the entry in FTemporaries is what keeps the
      // object alive until FreeTemporaries. shared_ptr<void> remembers the real deleter, so
      // pictures and streams can share one list.
      auto picture = std::make_shared<TPicture>();
      FTemporaries.push_back(picture);
      return picture.get();
    }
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
  if (!IsAccumulator(FunctionId) || Args.size() != kNoResetArgument + 1) return;
  if (!IsNamedVariable(Args[kNoResetArgument]) || !IsNoReset(Args)) return;
  TQvReportVariable* var = AsVariableArg(Args[kNoResetArgument]);
  // SetLocal has to come first. While the variable is still a named one, writing False would go to
  // the report variable called NORESET.
  var->SetLocal(true);
  var->SetAsBoolean(false);
}

void TQvExprEvaluator::ApplyFunction(int32_t FunctionId, TQvUDFArgs& Args,
                                     const std::u16string& ExprText, TQvUDFArg Result,
                                     int32_t ArgCount) {
  // A view of the prefix: a string made per call would allocate per record.
  auto mustExist = [&](const TQvUDFArg& arg, std::u16string_view prefix) {
    // Constants, nested results, fields and the other kinds of argument have no name to look up,
    // so only named variables are tested. GetVarNumber gives 0 for a name that is not in the list.
    if (!IsNamedVariable(arg)) return;
    const std::u16string& name = AsVariableArg(arg)->Name();
    if (FReport.GetVarNumber(name) == 0)
      throw EIllegalFunctionUse(std::u16string(prefix) + ExprText + u" - report variable " + name +
                                u" not found");
  };
  if (FunctionId >= 0) {
    for (const TQvUDFArg& arg : Args) mustExist(arg, u"Illegal function use: ");
    const TQvUDFList* list = FReport.UDFList();
    // An id without a function, or a function without a handler, is no error: the result holder
    // stays as it was created.
    if (list == nullptr || FunctionId >= list->Count()) return;
    const TQvUDF& udf = list->Functions().Items(FunctionId);
    if (udf.OnCalculate()) udf.OnCalculate()(FReport.ReportObject(), Args, ArgCount, Result);
    return;
  }
  if (FunctionId == fnBrackets) {
    if (Args.empty() || AsVariableArg(Args[0]) == nullptr)
      throw EIllegalFunctionUse(
          u"Illegal brackets use in expression: " + ExprText +
          u" - result type udfrTQvReportVariable expected inside the brackets");
    mustExist(Args[0], u"Illegal expression: ");
  }
  // Has to come before PrepareFunctionArgs, which creates a missing total: in SUM(x, x) an unknown
  // x is reported here instead of being created. The total itself is not tested, as it may be new.
  if (IsAccumulator(FunctionId) && !Args.empty()) mustExist(Args[0], u"Illegal function use: ");
  PrepareFunctionArgs(FunctionId, Args, ExprText, ArgCount);
  // For a function without a result the holder is nothing and this passes nullptr, which
  // EvaluateBuiltIn replaces with a variable of its own.
  EvaluateBuiltIn(FunctionId, Args, ExprText, AsVariableArg(Result));
}

// Also called without ApplyFunction, by PrepareNode for an IIF branch that is passed over, so it
// must not rely on the reference checks made there.
void TQvExprEvaluator::PrepareFunctionArgs(int32_t FunctionId, TQvUDFArgs& Args,
                                           const std::u16string& ExprText, int32_t /*ArgCount*/) {
  switch (CreatedVariables(FunctionId)) {
    case TQvCreatedVariables::cvEvery:
      // All arguments are checked before the first variable is created, so a VAR call that fails
      // leaves the list unchanged. A variable that already exists keeps its value.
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
    case TQvCreatedVariables::cvTotal:
      PrepareTotal(Args, ExprText);
      return;
    case TQvCreatedVariables::cvNone:
      return;
  }
}

// The accumulator must be a named variable: anything else would create a
// nameless line in the variable list. It starts from 0 on a first pass
// unless told NORESET.
void TQvExprEvaluator::PrepareTotal(TQvUDFArgs& Args, const std::u16string& ExprText) {
  TQvReportVariable* total =
      Args.size() > kTotalArgument ? AsVariableArg(Args[kTotalArgument]) : nullptr;
  if (total == nullptr || total->Local() || IsBlank(total->Name()))
    throw EIllegalFunctionUse(u"Illegal function use: " + ExprText +
                              u" - report variable expected as second argument");
  // A missing total is created at 0 even with NORESET, which only prevents the reset below. On
  // later passes the total is left alone, so it keeps what it has added up.
  if (FReport.GetVarNumber(total->Name()) == 0) FReport.CreateVar(total->Name(), 0.0L);
  if (!IsNoReset(Args) && (!FFirstPass || FFirstPass())) total->SetAsInteger(0);
}

}  // namespace rtfreport
