// Executing a compiled expression block: operands are pushed on a stack,
// each cmApply takes its arguments off it and pushes its result; IIF's
// branches are short-circuited through its markers. The result is printed,
// made the current condition, or both.
#include <algorithm>

#include "engine/core/dataset_ops.h"
#include "engine/core/vudoro.h"
#include "engine/expr/builtin_table.h"
#include "engine/expr/expr_evaluator.h"
#include "engine/expr/keyword_codes.h"
#include "engine/render/value_writer.h"
#include "platform/stream.h"

namespace rtfreport {

namespace {

// Frees the evaluator's objects however the block ends.
struct TTemporariesGuard {
  TQvExprEvaluator& Evaluator;
  ~TTemporariesGuard() { Evaluator.FreeTemporaries(); }
};

}  // namespace

// Walks forward, preparing instead of evaluating: operands become
// placeholders, built-in calls only create and reset the variables they
// need. Stops after the cmApply of `Marker` with `Iif` (never for Marker 0)
// or after cmExprEnd; true when the block's end was reached.
static bool SkipForward(TQvCommandStream& Cm, TQvExprEvaluator& Ev, TQvUDFArgs& Stack,
                        TQvUDFArgs& Args, TQvRowContent& Row, const std::u16string& Expr,
                        int32_t Marker, int32_t Iif) {
  TQvApplyCommand apply;
  for (;;) {
    Cm.ReadCommandHeader();
    const int32_t id = Cm.CmLastId();
    switch (id) {
      // Both ends give true, but only cmExprEnd has a record body to read; cmEnd stops on its
      // header alone.
      case cmExprEnd:
        Cm.ReadExprEnd();
        return true;
      case cmEnd:
        return true;
      case cmVariable:
        Cm.ReadRowContent(Row);
        Stack.push_back(Ev.NewNamedVariable(Row.Field));
        break;
      case cmNumber:
      case cmString:
      case cmBoolean:
      case cmDate:
        Cm.ReadRowContent(Row);
        // The constant's value is dropped. The row is read to bring the stream past its record,
        // and an empty variable takes the operand's place.
        Stack.push_back(Ev.NewLocalVariable());
        break;
      case cmFieldDot:
      case cmFieldColon:
        Cm.ReadRowContent(Row);
        Stack.push_back(std::monostate{});
        break;
      case cmApply: {
        Cm.ReadApply(apply);
        // The count is held between 0 and the stack's size: ArgCount 3 with two operands on the
        // stack gives n = 2, and a negative count gives 0. PrepareFunctionArgs still gets the
        // unclamped ArgCount.
        const size_t n = std::min(static_cast<size_t>(std::max(apply.ArgCount, 0)), Stack.size());
        Args.assign(Stack.end() - static_cast<std::ptrdiff_t>(n), Stack.end());
        if (apply.FunctionId < 0) {
          Ev.MarkNoReset(apply.FunctionId, Args);
          Ev.PrepareFunctionArgs(apply.FunctionId, Args, Expr, apply.ArgCount);
        }
        // Markers are popped and replaced here like any other call, while EvaluateBlock leaves the
        // stack alone at them. For a marker with one argument both ways end at the same depth.
        Stack.resize(Stack.size() - n);
        Stack.push_back(std::monostate{});
        // Tested after the placeholder is pushed, so the caller resumes with the skipped branch's
        // slot on the stack. The marker of a nested IIF has another IifNumber and is passed over.
        if (Marker != 0 && apply.FunctionId == Marker && apply.IifNumber == Iif) return false;
        break;
      }
      default:
        Cm.SkipCommand();
        break;
    }
  }
}

// Expects the block's header to be read already and FExprCmd and FEvaluator to exist, as
// ExecutePass arranges. Operands and intermediate results live on FStack; `result` keeps only what
// the latest cmApply gave, and that is what gets printed or tested at the end.
void VUdORO::EvaluateBlock() {
  TQvExprStartCommand& head = *FExprCmd;
  FCm.ReadExprStart(head);
  FScs->SetCurrentScan(head.BlockNumber);
  TQvExprEvaluator& ev = *FEvaluator;
  TTemporariesGuard guard{ev};
  const std::u16string& expr = head.Content.Field;
  // Cleared at the start because entries of the previous block may point at temporaries its guard
  // has already freed.
  FStack.clear();
  FActiveIif.clear();
  TQvUDFArg result;
  // Without a cmApply in the block, the type used for printing comes from the head record.
  int32_t lastId = head.Content.NField;
  TQvApplyCommand apply;
  for (bool done = false; !done;) {
    FCm.ReadCommandHeader();
    const int32_t id = FCm.CmLastId();
    switch (id) {
      case cmExprEnd:
        FCm.ReadExprEnd();
        done = true;
        break;
      case cmVariable:
        FCm.ReadRowContent(FRowView);
        FStack.push_back(ev.NewNamedVariable(FRowView.Field));
        break;
      case cmNumber:
      case cmBoolean:
      case cmDate:
        FCm.ReadRowContent(FRowView);
        FStack.push_back(ev.NewConstant(id, FRowView.Field));
        break;
      case cmString: {
        FCm.ReadRowContent(FRowView);
        TQvReportVariable* var = ev.NewLocalVariable();
        var->SetAsString(FRowView.Field);
        var->SetDataType(qvdtString);
        FStack.push_back(var);
        break;
      }
      case cmFieldDot:
      case cmFieldColon: {
        TDataSet* dataSet = ResolveFieldCommand();
        // ResolveFieldCommand fills FRowView even when it returns null, so the message can name
        // the field. PrintField treats the same null as a value to leave out, not as an error.
        if (dataSet == nullptr)
          throw EIllegalFunctionUse(u"Illegal function use: " + expr + u" - dataset field " +
                                    std::u16string(FRowView.Field) + u" not found");
        // The operand refers to the field and its dataset; no value is read from the record at
        // this point.
        FStack.push_back(TQvFieldArg{&dataSet->Fields(FRowView.NField), dataSet});
        break;
      }
      case cmApply: {
        FCm.ReadApply(apply);
        const int32_t fn = apply.FunctionId;
        const size_t n = std::min(static_cast<size_t>(std::max(apply.ArgCount, 0)), FStack.size());
        FArgs.assign(FStack.end() - static_cast<std::ptrdiff_t>(n), FStack.end());
        result = ev.CreateResultHolder(fn);
        ev.MarkNoReset(fn, FArgs);
        ev.ApplyFunction(fn, FArgs, expr, result, apply.ArgCount);
        // A marker only ends a branch: the branch's value has to stay on the stack for the call
        // that follows, so nothing is popped or pushed.
        if (fn != fnIifTrue && fn != fnIifFalse) {
          FStack.resize(FStack.size() - n);
          FStack.push_back(result);
        }
        lastId = fn;
        bool ended = false;
        // Take IIF number 2. If its test is true, 2 is noted, the first branch is evaluated, and
        // at fnIifTrue the walk skips to fnIifFalse of 2. If it is false, the walk skips through
        // fnIifTrue of 2 at once and evaluation goes on with the second branch.
        if (fn == fnIifTest) {
          const TQvReportVariable* test = AsVariableArg(result);
          if (test != nullptr && test->AsBoolean())
            FActiveIif.push_back(apply.IifNumber);
          else
            ended = SkipForward(FCm, ev, FStack, FArgs, FRow, expr, fnIifTrue, apply.IifNumber);
        } else if (fn == fnIifTrue) {
          if (std::find(FActiveIif.begin(), FActiveIif.end(), apply.IifNumber) != FActiveIif.end())
            ended = SkipForward(FCm, ev, FStack, FArgs, FRow, expr, fnIifFalse, apply.IifNumber);
        }
        // SkipForward has then consumed the block's end, so another header read here would belong
        // to the command after the block.
        if (ended) done = true;
        break;
      }
      default:
        // cmEnd lands here too, so a stream that stops inside a block being evaluated is an error,
        // unlike in SkipForward.
        throw EIOError(u"Undefined argument in UDF");
    }
  }

  if (head.Print) {
    // The function applied last decides how `result` is read. The trailing codes in sout are
    // written in every case, even when there is no variable or the stream is empty.
    switch (FParser.FunctionResultType(lastId)) {
      case udfrTQvReportVariable:
        if (const TQvReportVariable* var = AsVariableArg(result))
          FValueWriter->WriteFormattedValue(var->AsString(), head.Content.fmt, head.Content.sout);
        else
          WriteOut(head.Content.sout);
        break;
      case udfrTMemoryStream:
        if (TMemoryStream* const* stream = std::get_if<TMemoryStream*>(&result)) {
          if ((*stream)->Size() > 0) WriteOutBytes((*stream)->Bytes());
        }
        WriteOut(head.Content.sout);
        break;
      default:
        WriteOut(head.Content.sout);
        break;
    }
  }
  if (head.Condition) {
    const TQvReportVariable* var = AsVariableArg(result);
    // A result that is no variable counts as false. StartBranch later compares this flag with the
    // branch part's ElsePart.
    FManageResult = var != nullptr && var->AsBoolean();
  }
}

void VUdORO::SkipEvaluateBlock() {
  TQvExprStartCommand& head = *FExprCmd;
  FCm.ReadExprStart(head);
  FScs->SetCurrentScan(head.BlockNumber);
  TTemporariesGuard guard{*FEvaluator};
  FStack.clear();
  // Marker 0 makes the walk run to the block's end. Nothing is printed and FManageResult keeps its
  // value.
  SkipForward(FCm, *FEvaluator, FStack, FArgs, FRow, head.Content.Field, 0, 0);
}

}  // namespace rtfreport
