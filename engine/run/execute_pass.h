// Pass 2: the command stream into the report. Template text is copied,
// values printed, expression blocks evaluated (evaluate_block.cpp); scan
// blocks repeat and branches are taken or passed over (execute_blocks.cpp)
// with their braces kept balanced. A run only reads the compiled stream:
// whatever it learns on its way (field resolutions, expression starts read)
// it keeps here, so several runs may share one compiled template.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/engine/core/command_cursor.h>
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/expr/expr_argument.h>
#include <rtfreport/engine/expr/expr_evaluator.h>
#include <rtfreport/engine/render/group_guard.h>
#include <rtfreport/engine/render/value_writer.h>
#include <rtfreport/engine/template/qvscans.h>

namespace rtfreport {

class TStream;

// The scan events of the report, called as the blocks run.
struct TQvScanEvents {
  const TQvScanEvent& Before;  // before a scan positions its first record
  const TQvScanEvent& Record;  // each time a record is about to be written
  const TQvScanEvent& Eof;     // when a scan ends, or is left out under noeof
};

class TQvExecutor {
 public:
  // Runs `Stream` (compiled from `Template`) into `Out`; `Scans` holds its
  // blocks, `ManageResult` receives every condition's value.
  TQvExecutor(TQvRunContext& Settings, const TQvCommandStream& Stream, std::string_view Template,
              TQvScans& Scans, bool& ManageResult, TStream& Out, TQvScanEvents Events);
  TQvExecutor(const TQvExecutor&) = delete;
  TQvExecutor& operator=(const TQvExecutor&) = delete;
  ~TQvExecutor();

  // Called at each header-table command and, with 0, at the end: where the
  // final assembly puts the tables.
  void SetOnInsertionPoint(std::function<void(int32_t Id)> Fn) {
    FOnInsertionPoint = std::move(Fn);
  }

  // The guard the output is written through: read at every block command,
  // so that a report that would not be one balanced document fails, naming
  // the block where its top group closed. Null: nothing is watched.
  void SetGroupGuard(TQvGroupGuard* Guard) { FGuard = Guard; }

  // Every command up to cmEnd; with a guard, then checks that the document
  // closed at its end (EBadRtfFormat otherwise).
  void ExecutePass();
  // A stream that CompileStandalone made: its one value or expression,
  // handed to `Use` while it exists (it is freed afterwards).
  void EvaluateStandalone(const std::u16string& Text,
                          const std::function<void(const TQvUDFArg& Value)>& Use);

  bool InTable() const { return FInTable; }

 private:
  // Runs commands from the cursor until the next would begin at `StopAt`
  // or later, or the stream ends. A failure while a keyword's value is
  // printed carries that keyword's opening delimiter.
  void RunCommands(int32_t StopAt);
  // The loop itself; `KeywordAt` is the keyword being printed, -1 between.
  void DispatchCommands(int32_t StopAt, int32_t& KeywordAt);
  void CopyTemplate(int32_t Index, int32_t Count);
  void WriteOut(std::u16string_view Text);
  void WriteOutBytes(std::string_view Bytes);

  // --- Values ---
  void PrintVariable();
  void PrintConstant(int32_t Id);
  void PrintField();
  // Reads a field record and resolves it once per run; the field's
  // dataset, or null when the field does not exist. A record met again in
  // the same run is taken from FResolvedFields.
  TDataSet* ResolveFieldCommand();
  TDataSet* ReadFieldCommand();
  int32_t CachedAliasIndex(std::u16string_view Alias);

  // --- Expression blocks (evaluate_block.cpp) ---
  void EvaluateBlock();
  // A block passed over by a scan that is left out: only prepared.
  void SkipEvaluateBlock();
  void PrintResult(const TQvExprStartCommand& Head, int32_t LastId, const TQvUDFArg& Result);
  // The argument object of the operand record whose header was just read;
  // preparing, the placeholder a passed-over branch leaves.
  TQvUDFArg ReadOperand(int32_t Id, bool Prepare, const std::u16string& Expr);
  // Runs the rest of the block whose start was just read; the value of its
  // outermost call, and that call's id in `LastId`.
  TQvUDFArg RunBlock(const std::u16string& Expr, int32_t& LastId);
  // Applies the cmApply just read; true when an IIF passed over the rest of
  // the block.
  bool Apply(const TQvApplyCommand& Cmd, const std::u16string& Expr, TQvUDFArg& Result);
  // Walks forward preparing instead of evaluating: operands become
  // placeholders, built-in calls only create and reset the variables they
  // need. Stops after the cmApply of IIF marker `Marker` of IIF `Iif` (never
  // for Marker 0), or after cmExprEnd: then true.
  bool PrepareForward(const std::u16string& Expr, int32_t Marker, int32_t Iif);
  // Takes the last `ArgCount` operands off the stack into FArgs.
  void TakeArguments(int32_t ArgCount);

  // --- Blocks (execute_blocks.cpp) ---
  void StartScan();
  void EnterScanRecord(TQvScanInfo& Info, const TQvBlockCommand& Cmd);
  TQvScanInfo* ReachBlockEnd(TQvBlockCommand& Cmd);
  void EndRepetition();
  void RepeatScan(TQvScanInfo& Info, const TQvBlockCommand& Repeat);
  void StartBranch();
  void EndBranch();
  bool SkipToBlockEnd(const TQvBlockCommand& Start, TQvBlockCommand& End);
  bool WalkScanBody(TQvBlockCommand& End);
  void LeaveScanOut(TQvScanInfo& Info, const TQvBlockCommand& Start);
  void LeaveBranchOut(TQvScanInfo& Info, const TQvBlockCommand& Start);
  void FireScanEvent(const TQvScanEvent& Event);

  // --- Sections per record (execute_sections.cpp) ---
  // A section break, then the header and footer groups of the scan's
  // section run again with the current record.
  void StartSection(const TQvScanInfo& Info);
  // The same for a scan's first record, but for the first the scan writes
  // in the run: that stays in the section the scan stands in.
  void StartFirstSection(const TQvScanInfo& Info);
  // The commands of a header or footer group, and where copying the group's
  // text is cut: the record before its first command (whose template
  // position is where that command's text begins) and the first command
  // after it.
  struct TReplayRange {
    int32_t PreviousRecord = 0;
    int32_t StopAt = 0;
    int32_t From = 0;  // 0-based template indexes, `To` after the group
    int32_t To = 0;
  };
  const std::vector<TReplayRange>& SectionGroups(const TQvScanInfo& Info);
  void Replay(const TReplayRange& Range);

  // --- The document's balance (watch_groups.cpp) ---
  // Reads what was written since the last call: by a block command's
  // handler (`BlockCommand`), or before one by the commands since.
  void WatchGroups(bool BlockCommand) {
    if (FGuard != nullptr && FGuard->HasUnread()) GroupsWritten(BlockCommand);
  }
  void GroupsWritten(bool BlockCommand);
  void CheckGroupsAtEnd();
  // "paragraph N" of a template position.
  std::u16string Paragraph(int32_t Position) const;
  [[noreturn]] void RaiseUnbalanced(const std::u16string& Message, int32_t Position);

  TQvRunContext& FSettings;
  const TQvCommandStream& FCmStream;
  TQvCommandCursor FCommands;
  std::string_view FPFile;
  TQvScans& FScs;
  bool& FManageResult;
  TStream* FOut;
  TQvScanEvents FEvents;
  std::function<void(int32_t)> FOnInsertionPoint;
  bool FInTable = false;
  // While a header group runs again, CopyTemplate copies only template
  // bytes [FClipFrom, FClipTo); FClipTo is INT32_MAX otherwise.
  int32_t FClipFrom = 0;
  int32_t FClipTo = INT32_MAX;
  // By block number: the groups a section scan repeats (found once), and
  // whether the scan has written a record yet in this run.
  std::vector<std::vector<TReplayRange>> FSectionGroups;
  std::vector<bool> FSectionFound;
  std::vector<bool> FSectionBegun;

  TQvGroupGuard* FGuard = nullptr;
  // Where the document's top group closed: inside a block (the one that
  // wrote its "}": its kind and keyword position), or in the template text
  // before the position FClosedPnt.
  bool FClosedInBlock = false;
  TQvBlockKind FClosedKind = qvlngScan;
  int32_t FClosedPnt = -1;

  // State reused from command to command so that the common case allocates
  // nothing.
  TQvValueWriter FValueWriter;
  TQvExprEvaluator FEvaluator;
  TQvExprStartCommand FExprCmd;
  TQvRowContent FRow;
  // Printed values and field operands are read as views: no copies per record.
  TQvRowContentView FRowView;
  TQvReportVariable FPrintVar;
  TQvUDFArgs FStack;
  TQvUDFArgs FArgs;
  std::vector<int32_t> FActiveIif;
  std::u16string FLastAlias;
  int32_t FLastAliasIndex = -1;
  std::string FOutBuffer;  // WriteOut's conversion
  // Where the output stood right after template text that ended in a
  // control word without its delimiter (the keyword after it was the
  // delimiter), -1 otherwise, and where that text ended in the template:
  // text copied right there from further on, a keyword that printed
  // nothing taken out between, that would run on into the word's name gets
  // a space first.
  int64_t FOpenControlWordAt = -1;
  int32_t FOpenControlWordEnd = -1;
  // Field records already resolved in this run, by where their payload
  // starts: a scan reads the same few records for every row, and once
  // resolved a record reads the same every time.
  struct TResolvedField {
    TQvRowContentView Row;
    TDataSet* DataSet;    // null when the field is missing
    int32_t End;          // stream offset after the record
    int32_t RecordStart;  // where it begins
  };
  std::vector<TResolvedField> FResolvedFields;
  // By the stream offset where a field record's payload starts: 1 + its
  // index in FResolvedFields, 0 for a record not resolved yet. One load per
  // field and row instead of a hash look-up.
  std::vector<int32_t> FResolvedAt;
  // Expression starts read once, likewise (deque: a block being evaluated
  // keeps its reference while others are added).
  struct TReadExprStart {
    TQvExprStartCommand Cmd;
    int32_t End;
    int32_t RecordStart;
  };
  std::deque<TReadExprStart> FExprStarts;
  std::vector<int32_t> FExprStartAt;
  // The cmExprStart whose header was just read, from FExprStarts when it was
  // read before in this run.
  const TQvExprStartCommand& ReadExprStartOnce();
};

}  // namespace rtfreport
