#include <algorithm>
#include <set>
#include <utility>

#include <rtfreport/engine/core/command_cursor.h>
#include <rtfreport/engine/core/dataset_ops.h>
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/expr_evaluator.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/template/check_template.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// The walk over the compiled stream: every value record, and inside
// expression blocks the operands each call takes, which tell whether a
// variable is read (it must exist) or created.
class TNameCollector {
 public:
  TNameCollector(TQvCommandStream& stream, const TQvRunContext& settings)
      : FStream(stream), FCursor(stream), FSettings(settings) {}

  void Walk();
  // Where the keyword being walked stands: after a failure, the failing one.
  int32_t Position() const { return FPosition; }
  // An FDTM picture that names a variable nothing provides fails the run
  // at the first value it formats, whatever the data: it fails the check
  // with the run's message.
  void CheckDatePictures() const;
  std::vector<TQvMissingName>& Found() { return FFound; }
  const std::set<std::u16string>& Created() const { return FCreated; }

 private:
  // An operand on the block's stack: a variable it names, or anything else.
  struct TOperand {
    bool Variable = false;
    std::u16string Name;
    int32_t Position = 0;
    // Whether its type is known before the report runs (a constant, a
    // field of a dataset given, an operator's result over such), and which.
    bool Typed = false;
    TQvDataType Type = qvdtUnknown;
  };

  void ValueRecord(int32_t id, int32_t place);
  void NoteFormat(const TQvFieldFormat& format);
  void Call(const TQvApplyCommand& apply);
  // The type a call's result has for sure, after the checks the run makes
  // on its operands' types (raising what the run raises); untyped when any
  // operand's type is not known, or for any call but an operator.
  TOperand CallResult(int32_t fn, size_t first) const;
  bool VariableMissing(const std::u16string& name) const {
    return FSettings.GetVarNumber(name) == 0;
  }

  TQvCommandStream& FStream;
  TQvCommandCursor FCursor;
  const TQvRunContext& FSettings;
  // FDTM pictures that name variables, and where their keywords stand.
  std::vector<std::pair<std::u16string, int32_t>> FPictureNames;
  std::vector<TQvMissingName> FFound;
  std::set<std::u16string> FCreated;  // upper-cased
  std::vector<TOperand> FStack;
  TQvRowContent FRow;
  int32_t FBlockPos = -1;  // keyword position of the expression block being walked
  mutable int32_t FPosition = 0;
  std::u16string FBlockText;  // ... and its text, as the run's messages quote it
};

void TNameCollector::Walk() {
  TQvExprStartCommand head;
  TQvApplyCommand apply;
  for (int32_t id = FCursor.ReadCommandHeader(); id != cmEnd; id = FCursor.ReadCommandHeader()) {
    const int32_t place = FBlockPos >= 0 ? FBlockPos : FCursor.LastPosition();
    FPosition = place;
    if (IsRowContentCommand(id)) {
      ValueRecord(id, place);
    } else if (id == cmExprStart) {
      FCursor.ReadExprStart(head);
      FBlockPos = FCursor.LastPosition();
      FPosition = FBlockPos;
      NoteFormat(head.Content.fmt);
      FBlockText = head.Content.Field;
      FStack.clear();
    } else if (id == cmExprEnd) {
      FCursor.SkipCommand();
      FBlockPos = -1;
    } else if (id == cmApply) {
      FCursor.ReadApply(apply);
      Call(apply);
    } else {
      FCursor.SkipCommand();
    }
  }
}

// A variable outside a block is printed, so it must exist; inside one, the
// call that takes it decides.
void TNameCollector::ValueRecord(int32_t id, int32_t place) {
  FCursor.ReadRowContent(FRow);
  NoteFormat(FRow.fmt);
  const bool inBlock = FBlockPos >= 0;
  if (id == cmVariable) {
    if (inBlock)
      FStack.push_back({true, FRow.Field, place});
    else if (VariableMissing(FRow.Field))
      FFound.push_back({TQvMissingKind::mkVariable, FRow.Field, place});
    return;
  }
  TOperand operand;
  if (id == cmFieldDot || id == cmFieldColon) {
    TDataSet* ds = FSettings.DataSetAt(FSettings.AliasIndex(FRow.Dalias));
    const int32_t field = ds != nullptr ? FindFieldIndex(*ds, FRow.Field) : -1;
    if (ds == nullptr)
      FFound.push_back({TQvMissingKind::mkDataSet, FRow.Dalias, place});
    else if (field < 0)
      FFound.push_back({TQvMissingKind::mkField,
                        FRow.Dalias + (id == cmFieldColon ? u":" : u".") + FRow.Field, place});
    else
      operand = {false, {}, 0, true, FieldTypeToDataType(ds->Fields(field).DataType())};
  } else if (id == cmNumber || id == cmString || id == cmBoolean || id == cmDate) {
    operand.Typed = true;
    operand.Type = id == cmNumber    ? qvdtNumber
                   : id == cmString  ? qvdtString
                   : id == cmBoolean ? qvdtBoolean
                                     : qvdtDateTime;
  }
  if (inBlock) FStack.push_back(operand);
}

void TNameCollector::NoteFormat(const TQvFieldFormat& format) {
  if (format.fmtnumber != fmtFDTM) return;
  std::u16string picture = Trim(FStream.CmString(format.NDtStr));
  if (!picture.empty() && !FSettings.IsQuotedLiteral(picture))
    FPictureNames.emplace_back(std::move(picture), FPosition);
}

void TNameCollector::CheckDatePictures() const {
  for (const auto& [name, position] : FPictureNames)
    if (VariableMissing(name) && FCreated.count(UpperCase(name)) == 0) {
      FPosition = position;
      throw EIOError(u"Get variable: report variable not found: " + name);
    }
}

void TNameCollector::Call(const TQvApplyCommand& apply) {
  const int32_t fn = apply.FunctionId;
  const size_t n = std::min(static_cast<size_t>(std::max(apply.ArgCount, 0)), FStack.size());
  const size_t first = FStack.size() - n;
  for (size_t i = first; i < FStack.size(); ++i) {
    const TOperand& op = FStack[i];
    if (!op.Variable) continue;
    const size_t k = i - first;
    if (CreatesVariable(fn, k))
      FCreated.insert(UpperCase(op.Name));
    else if (!(IsAccumulator(fn) && k == kNoResetArgument) && VariableMissing(op.Name))
      FFound.push_back({TQvMissingKind::mkVariable, op.Name, op.Position});
  }
  // An IIF branch marker leaves its value for IIF itself, read already.
  if (fn == fnSYS_IIF_TRUE || fn == fnSYS_IIF_FALSE) {
    for (size_t i = first; i < FStack.size(); ++i) FStack[i].Variable = false;
    return;
  }
  const TOperand result = CallResult(fn, first);
  FStack.resize(first);
  FStack.push_back(result);
}

TNameCollector::TOperand TNameCollector::CallResult(int32_t fn, size_t first) const {
  std::vector<TQvDataType> types;
  for (size_t i = first; i < FStack.size(); ++i) {
    if (!FStack[i].Typed) return {};
    types.push_back(FStack[i].Type);
  }
  TOperand result;
  if (IsOperatorCall(fn)) {
    result.Typed = true;
    result.Type = OperatorResultType(fn, types, FBlockText);
  } else if (fn < 0 && fn != fnIIF && fn != fnSYS_IIF_TEST) {
    CheckArgumentTypes(fn, types, FBlockText);
  }
  return result;
}

}  // namespace

std::vector<TQvMissingName> CollectMissingNames(TQvCommandStream& Stream,
                                                const TQvRunContext& Settings,
                                                std::span<const TQvMissingName> Found) {
  TNameCollector collector(Stream, Settings);
  try {
    collector.Walk();
    collector.CheckDatePictures();
  } catch (Exception& e) {
    e.AtKeyword(collector.Position());
    throw;
  }
  std::vector<TQvMissingName>& found = collector.Found();
  found.insert(found.end(), Found.begin(), Found.end());

  // Each name once, at its first place.
  std::stable_sort(
      found.begin(), found.end(),
      [](const TQvMissingName& a, const TQvMissingName& b) { return a.Position < b.Position; });
  std::set<std::pair<int, std::u16string>> seen;
  std::vector<TQvMissingName> missing;
  for (TQvMissingName& m : found) {
    const std::u16string key = UpperCase(m.Name);
    if (m.Kind == TQvMissingKind::mkVariable && collector.Created().count(key) != 0) continue;
    if (!seen.insert({static_cast<int>(m.Kind), key}).second) continue;
    missing.push_back(std::move(m));
  }
  return missing;
}

}  // namespace rtfreport
