// Executing a compiled expression block: operands are pushed on a stack,
// each cmApply takes its arguments off it and pushes its result; IIF's
// branches are short-circuited through its markers. The result is printed,
// made the current condition, or both.
//
// block -> cmExprStart { operand | cmApply } cmExprEnd, in postfix order
#include <algorithm>

#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/render/picture_writer.h>
#include <rtfreport/engine/run/execute_pass.h>
#include <rtfreport/platform/picture.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {

namespace {

// Frees the evaluator's objects however the block ends.
struct TTemporariesGuard {
  TQvExprEvaluator& Evaluator;
  ~TTemporariesGuard() { Evaluator.FreeTemporaries(); }
};

bool IsIifBranchMarker(int32_t id) {
  return id == fnSYS_IIF_TRUE || id == fnSYS_IIF_FALSE;
}

}  // namespace

// Turns the operand command at hand into a stack value. With Prepare set the command's content is
// still read, because the stream has to move past it, but fields give an empty value and constants
// and strings a blank local variable.
TQvUDFArg TQvExecutor::ReadOperand(int32_t Id, bool Prepare, const std::u16string& Expr) {
  if (Id == cmFieldDot || Id == cmFieldColon) {
    // A passed-over branch never reads its fields.
    if (Prepare) {
      FCommands.ReadRowContent(FRowView);
      return std::monostate{};
    }
    TDataSet* dataSet = ResolveFieldCommand();
    if (dataSet == nullptr)
      throw EIllegalFunctionUse(u"Illegal function use: " + Expr + u" - dataset field " +
                                std::u16string(FRowView.Field) + u" not found");
    // The argument refers to the field itself, so a function sees the record the dataset stands on
    // when it reads it.
    return TQvFieldArg{&dataSet->Fields(FRowView.NField), dataSet};
  }
  FCommands.ReadRowContent(FRowView);
  if (Id == cmVariable) return FEvaluator.NewNamedVariable(FRowView.Field);
  if (Prepare) return FEvaluator.NewLocalVariable();
  if (Id != cmString) return FEvaluator.NewConstant(Id, FRowView.Field);
  // The compile pass took the quotes off already.
  TQvReportVariable* var = FEvaluator.NewLocalVariable();
  var->SetAsString(FRowView.Field);
  var->SetDataType(qvdtString);
  return var;
}

// Copies the top ArgCount values into FArgs in the order they were pushed and leaves FStack alone:
// with a, b, c on the stack and a count of 2, FArgs is b, c. A negative count takes none, one
// beyond the stack takes all, so callers pop by FArgs.size(), not by ArgCount.
void TQvExecutor::TakeArguments(int32_t ArgCount) {
  const size_t n = std::min(static_cast<size_t>(std::max(ArgCount, 0)), FStack.size());
  FArgs.assign(FStack.end() - static_cast<std::ptrdiff_t>(n), FStack.end());
}

// Returns true when skipping a branch ran into the end of the block, which tells RunBlock to stop
// reading.
bool TQvExecutor::Apply(const TQvApplyCommand& Cmd, const std::u16string& Expr, TQvUDFArg& Result) {
  const int32_t fn = Cmd.FunctionId;
  TakeArguments(Cmd.ArgCount);
  Result = FEvaluator.CreateResultHolder(fn);
  FEvaluator.MarkNoReset(fn, FArgs);
  FEvaluator.ApplyFunction(fn, FArgs, Expr, Result, Cmd.ArgCount);
  // A branch marker leaves the branch's value where IIF takes it.
  if (!IsIifBranchMarker(fn)) {
    FStack.resize(FStack.size() - FArgs.size());
    FStack.push_back(Result);
  }
  if (fn == fnSYS_IIF_TEST) {
    const TQvReportVariable* test = AsVariableArg(Result);
    if (test != nullptr && test->AsBoolean()) {
      // The number stays listed until the next block starts, so that this IIF's true marker knows
      // its branch was the one evaluated.
      FActiveIif.push_back(Cmd.IifNumber);
      return false;
    }
    // A false test, or one that is not a variable, passes over the true branch up to its marker;
    // evaluation then goes on with the false branch.
    return PrepareForward(Expr, fnSYS_IIF_TRUE, Cmd.IifNumber);
  }
  if (fn == fnSYS_IIF_TRUE &&
      std::find(FActiveIif.begin(), FActiveIif.end(), Cmd.IifNumber) != FActiveIif.end())
    return PrepareForward(Expr, fnSYS_IIF_FALSE, Cmd.IifNumber);
  return false;
}

// The value returned is that of the last cmApply, not the top of the stack. A block without one
// returns the default-constructed result and leaves LastId as the caller set it.
TQvUDFArg TQvExecutor::RunBlock(const std::u16string& Expr, int32_t& LastId) {
  FStack.clear();
  FActiveIif.clear();
  TQvUDFArg result;
  TQvApplyCommand apply;
  for (;;) {
    const int32_t id = FCommands.ReadCommandHeader();
    if (id == cmExprEnd) {
      FCommands.SkipCommand();
      return result;
    }
    if (IsRowContentCommand(id)) {
      FStack.push_back(ReadOperand(id, false, Expr));
    } else if (id == cmApply) {
      FCommands.ReadApply(apply);
      LastId = apply.FunctionId;
      if (Apply(apply, Expr, result)) return result;
    } else {
      throw EIOError(u"Undefined argument in UDF");
    }
  }
}

// Walks the commands without applying functions, keeping the stack depth as if they had run.
// Returns false once past the given marker, true at the end of the block; Marker 0 matches nothing
// and so goes to the end.
bool TQvExecutor::PrepareForward(const std::u16string& Expr, int32_t Marker, int32_t Iif) {
  TQvApplyCommand apply;
  for (;;) {
    const int32_t id = FCommands.ReadCommandHeader();
    if (id == cmExprEnd || id == cmEnd) {
      // cmExprEnd belongs to the block and is consumed; cmEnd is left for the caller.
      if (id == cmExprEnd) FCommands.SkipCommand();
      return true;
    }
    if (IsRowContentCommand(id)) {
      FStack.push_back(ReadOperand(id, true, Expr));
    } else if (id == cmApply) {
      FCommands.ReadApply(apply);
      TakeArguments(apply.ArgCount);
      if (apply.FunctionId < 0) {
        FEvaluator.MarkNoReset(apply.FunctionId, FArgs);
        FEvaluator.PrepareFunctionArgs(apply.FunctionId, FArgs, Expr, apply.ArgCount);
      }
      FStack.resize(FStack.size() - FArgs.size());
      // The empty value stands for the result not computed: 3 values with 2 arguments become 2.
      FStack.push_back(std::monostate{});
      // Comparing the number as well keeps a nested IIF's marker from ending the pass early.
      if (Marker != 0 && apply.FunctionId == Marker && apply.IifNumber == Iif) return false;
    } else {
      FCommands.SkipCommand();
    }
  }
}

const TQvExprStartCommand& TQvExecutor::ReadExprStartOnce() {
  // Taken before the read moves the stream, since this offset is the key under which the block is
  // found again.
  const auto at = static_cast<size_t>(FCommands.Offset());
  if (at < FExprStartAt.size() && FExprStartAt[at] > 0) {
    const TReadExprStart& known = FExprStarts[static_cast<size_t>(FExprStartAt[at] - 1)];
    FCommands.ResumeAfterRecord(known.End, known.RecordStart);
    return known.Cmd;
  }
  TReadExprStart& entry = FExprStarts.emplace_back();
  FCommands.ReadExprStart(entry.Cmd);
  entry.End = FCommands.Offset();
  entry.RecordStart = FCommands.RecordStart();
  if (at >= FExprStartAt.size())
    FExprStartAt.resize(std::max(at + 1, static_cast<size_t>(FCmStream.Size()) + 1), 0);
  // Stores the index plus one, as 0 means not read yet: the first block read is entry 0 and is
  // stored as 1.
  FExprStartAt[at] = static_cast<int32_t>(FExprStarts.size());
  return entry.Cmd;
}

void TQvExecutor::EvaluateBlock() {
  // Its texts are read once per run: a block inside a scan runs per record.
  const TQvExprStartCommand& head = ReadExprStartOnce();
  FScs.SetCurrentScan(head.BlockNumber);
  // Declared before the result, so the temporaries outlive the printing and the condition test
  // that use it.
  TTemporariesGuard guard{FEvaluator};
  int32_t lastId = head.Content.NField;
  const TQvUDFArg result = RunBlock(head.Content.Field, lastId);
  if (head.Print) PrintResult(head, lastId, result);
  if (head.Condition) {
    const TQvReportVariable* var = AsVariableArg(result);
    // A result that is not a variable counts as false.
    FManageResult = var != nullptr && var->AsBoolean();
  }
}

void TQvExecutor::PrintResult(const TQvExprStartCommand& Head, int32_t LastId,
                              const TQvUDFArg& Result) {
  // The last applied function's result type picks the writer; a picture or stream type whose value
  // is something else writes only Content.sout.
  switch (FEvaluator.Parser().FunctionResultType(LastId)) {
    case udfrTQvReportVariable:
      if (const TQvReportVariable* var = AsVariableArg(Result))
        FValueWriter.WriteFormattedValue(var->AsString(), Head.Content.fmt, Head.Content.sout);
      else
        WriteOut(Head.Content.sout);
      break;
    case udfrTPicture:
      // Without a format function the picture reaches OnImageFormat with
      // the precision slot's default, 18.
      if (TPicture* const* picture = std::get_if<TPicture*>(&Result))
        WritePicture(FSettings, *FOut, **picture, Head.Content.fmt);
      WriteOut(Head.Content.sout);
      break;
    case udfrTMemoryStream:
      if (TMemoryStream* const* stream = std::get_if<TMemoryStream*>(&Result)) {
        if ((*stream)->Size() > 0) WriteOutBytes((*stream)->Bytes());
      }
      WriteOut(Head.Content.sout);
      break;
    default:
      WriteOut(Head.Content.sout);
      break;
  }
}

void TQvExecutor::SkipEvaluateBlock() {
  TQvExprStartCommand& head = FExprCmd;
  FCommands.ReadExprStart(head);
  FScs.SetCurrentScan(head.BlockNumber);
  TTemporariesGuard guard{FEvaluator};
  // PrepareForward pushes onto FStack without clearing it, as RunBlock does for itself.
  FStack.clear();
  PrepareForward(head.Content.Field, 0, 0);
}

// Use runs before the guard frees the temporaries, so it must not keep the value. It is not called
// when the first command is neither a block nor an operand.
void TQvExecutor::EvaluateStandalone(const std::u16string& Text,
                                     const std::function<void(const TQvUDFArg& Value)>& Use) {
  FCommands.Rewind();
  FCommands.ReadCommandHeader();  // cmStart
  FCommands.SkipCommand();
  const int32_t id = FCommands.ReadCommandHeader();
  TTemporariesGuard guard{FEvaluator};
  if (id == cmExprStart) {
    FCommands.ReadExprStart(FExprCmd);
    int32_t lastId = FExprCmd.Content.NField;
    Use(RunBlock(Text, lastId));
  } else if (IsRowContentCommand(id)) {
    // A lone operand has no cmApply to produce a result, so its own value is handed over.
    Use(ReadOperand(id, false, Text));
  }
}

}  // namespace rtfreport
