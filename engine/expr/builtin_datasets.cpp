// The dataset functions (EOF, BOF, NEXT, PRIOR, FIRST, LAST), whose
// argument is an alias written as a bare name, and the aggregates SUM, CTN
// and CTS, which add into a report variable.
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/expr_evaluator.h>
#include <rtfreport/engine/expr/number_result.h>
#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

void TQvExprEvaluator::EvaluateDataSet(int32_t Id, std::span<const TQvUDFArg> Args,
                                       const std::u16string& ExprText, TQvReportVariable* Result) {
  const std::u16string name = u"\"" + std::u16string(BuiltInRow(Id)->name) + u"\"";
  // The alias is compiled as a variable reference; no variable of that
  // name need exist.
  const TQvReportVariable* var = Args.empty() ? nullptr : AsVariableArg(Args[0]);
  if (var == nullptr)
    throw EIllegalFunctionUse(u"Illegal function use: " + ExprText +
                              u" - dataset identifier expected as argument of function " + name);
  const std::u16string alias = Trim(var->Name());
  if (var->Local() || alias.empty())
    throw EIllegalFunctionUse(u"Illegal function use: " + ExprText +
                              u" - dataset identifier expected as a first argument of function " +
                              name);
  TDataSet* dataSet = FReport.DataSetAt(FReport.AliasIndex(alias));
  if (dataSet == nullptr)
    throw EIllegalFunctionUse(u"Illegal function use: " + ExprText +
                              u" - dataset alias not found: " + alias);
  switch (Id) {
    case fnEOF:
      Result->SetAsBoolean(dataSet->Eof());
      return;
    case fnBOF:
      Result->SetAsBoolean(dataSet->Bof());
      return;
    case fnNEXT:
      dataSet->Next();
      return;
    case fnPRIOR:
      dataSet->Prior();
      return;
    case fnFIRST:
      dataSet->First();
      return;
    default:  // fnLAST
      dataSet->Last();
      return;
  }
}

void TQvExprEvaluator::EvaluateAggregate(int32_t Id, std::span<const TQvUDFArg> Args,
                                         const std::u16string& ExprText) {
  TQvReportVariable* total = Args.size() > 1 ? AsVariableArg(Args[1]) : nullptr;
  if (total == nullptr)
    throw EIllegalFunctionUse(u"Illegal function use: " + ExprText +
                              u" - report variable expected as second argument");
  const TQvUDFArg& value = Args[0];
  const TQvFieldArg* field = AsFieldArg(value);
  const TQvReportVariable* var = AsVariableArg(value);
  // No value to add: a picture, a stream or nothing.
  if (field == nullptr && var == nullptr)
    throw EIllegalFunctionUse(u"Illegal function use: " + ExprText +
                              u" - value expected as argument of function \"" +
                              BuiltInRow(Id)->name + u"\"");
  long double t = total->AsFloat();
  if (field != nullptr && field->DataSet->Eof()) {
    // A field of a dataset at its end adds nothing and counts nothing.
  } else if (Id == fnCTS) {
    const std::u16string text = field != nullptr ? field->Field->AsString() : var->AsString();
    if (!IsBlank(text)) t += 1;
  } else {
    const long double x = field != nullptr ? field->Field->AsFloat() : var->AsFloat();
    t += Id == fnSUM ? x : (x != 0 ? 1 : 0);
  }
  SetNumberResult(*total, t);
}

}  // namespace rtfreport
