// VUdORO, the report component applications use: the three run entry points,
// the run-wide bookkeeping around them, and the order of one report run.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/qvbasertfreport.h"
#include "engine/expr/expr_argument.h"
#include "engine/expr/expression_parser.h"
#include "engine/template/missing_name.h"
#include "engine/template/qvscans.h"
#include "platform/dataset.h"

namespace rtfreport {

using arrdataset = std::vector<TDataSet*>;

class TQvExprEvaluator;
class TQvValueWriter;
struct TQvExprStartCommand;

// The scan events: each receives the block being scanned.
using TQvScanEvent = std::function<void(TQvScanInfo& ScanInfo)>;

class VUdORO : public TQvBaseRTFReport {
 public:
  explicit VUdORO(TComponent* AOwner = nullptr);
  ~VUdORO() override;
  const char16_t* ClassName() const override { return u"VUdORO"; }

  // Writes the report to OutFile.
  virtual void Execute(std::span<TDataSet* const> DataSets);
  // As Execute, then has the desktop shell open the report.
  virtual void ExecuteOpen(std::span<TDataSet* const> DataSets, int ShowCmd);
  // Writes the report into the caller's stream (left positioned at 0).
  virtual void ExecuteStream(std::span<TDataSet* const> DataSets, TStream& Stream);

  bool DisableControls() const { return FDisableControls; }
  void SetDisableControls(bool value) {
    if (value != FDisableControls) FDisableControls = value;
  }
  bool ExecuteSuccessful() const { return FExecuteSuccessful; }
  const std::u16string& LastErrMsg() const { return FLastErrMsg; }
  // Where the keyword that made the last run fail stands in the template:
  // the 1-based position of its opening delimiter (0 when the failure had
  // no keyword), and that position described for people ("paragraph 12:
  // …Dear \Customer.Nmae\, thank you…"; empty when 0). Both are reset at
  // the start of every run, like LastErrMsg.
  int32_t LastErrPosition() const { return FLastErrPosition; }
  std::u16string LastErrContext() const { return FLastErrContext; }

  int32_t AliasIndex(std::u16string_view Alias) const override;
  // The datasets of the run in progress, by position (none between runs).
  int32_t DataSetCount() const { return static_cast<int32_t>(FDFiles.size()); }
  TDataSet* DataSetAt(int32_t Index) const {
    return Index >= 0 && Index < DataSetCount() ? FDFiles[Index] : nullptr;
  }

  // --- Scan events ---
  // Before a scan positions its first record (a handler may select rows).
  const TQvScanEvent& OnScanBefore() const { return FOnScanBefore; }
  void SetOnScanBefore(TQvScanEvent fn) { FOnScanBefore = std::move(fn); }
  // Each time a record is about to be written.
  const TQvScanEvent& OnScanRecord() const { return FOnScanRecord; }
  void SetOnScanRecord(TQvScanEvent fn) { FOnScanRecord = std::move(fn); }
  // When a scan ends, or is left out under noeof.
  const TQvScanEvent& OnScanEof() const { return FOnScanEof; }
  void SetOnScanEof(TQvScanEvent fn) { FOnScanEof = std::move(fn); }

  // The block list of the run in progress (null between runs) and the value
  // of the last evaluated condition.
  TQvScans* Scans() const { return FScs.get(); }
  bool ManageResult() const { return FManageResult; }

  // Compiles the template without executing it and returns the command
  // stream's dump. Errors are raised and recorded as a run records them;
  // nothing is written and OnFinished is not called.
  std::string CompileDump(std::span<TDataSet* const> DataSets);
  // Compiles the template without executing it and lists the variables,
  // dataset fields and functions it names that the report's variables, the
  // datasets and the functions do not provide (each once, at its first
  // place). Errors are raised and recorded as a run records them.
  std::vector<TQvMissingName> CheckTemplate(std::span<TDataSet* const> DataSets);

  // Published properties and the binary "VarDataTypes", for the stored form.
  void DefineProperties(TFiler& Filer) override;

  // The message for a shell result code of 32 or less.
  static std::u16string ShellErrorText(int Code);

 protected:
  // One run, both passes; called only by PrepareRun.
  virtual void Run();
  // Pass 1: the template into commands.
  virtual void CompilePass();
  // Pass 2: the commands into the temporary output.
  virtual void ExecutePass();

  // --- Pass 1 (compile_pass.cpp, compile_expression.cpp, compile_blocks.cpp) ---
  // The keyword's classification code (TQvKeywordCode); may rewrite Text
  // (format function removed, operand token) and fills Format.
  int32_t ClassifyKeyword(std::u16string& Text, TQvFieldFormat& Format);
  void CompileKeyword(const std::u16string& Raw, const std::u16string& Keyword,
                      const std::u16string& Codes);
  void CompileValue(int32_t Code, const std::u16string& Raw, const std::u16string& Token,
                    const std::u16string& Codes, const TQvFieldFormat& Format);
  void CompileFunctionKeyword(int32_t Code, const std::u16string& Text, const std::u16string& Codes,
                              const TQvFieldFormat& Format);
  // One expression block for a call text (or an expression when
  // `Rewrite`): cmExprStart, the arguments in postfix order, cmExprEnd.
  // False when the text names no known function.
  bool CompileExpressionBlock(const std::u16string& Text, bool Rewrite, const std::u16string& Codes,
                              const TQvFieldFormat& Format, bool Print, bool Condition);
  void CompileArguments(int32_t FunctionId, std::vector<std::u16string>& Args, int32_t EnclosingIif,
                        int32_t Position, int32_t EnclosingFunction);
  void CompileBranchKeyword(int32_t Code, const std::u16string& Keyword,
                            const std::u16string& Codes);
  void CompileScanKeyword(int32_t Code, const std::u16string& Keyword, const std::u16string& Codes);
  // A condition block (IF, ELSIF, while) for the call text `Condition`.
  void CompileCondition(const std::u16string& Condition);
  // The side-effect functions among a scan keyword's parts.
  void CompileSideEffects(const std::vector<std::u16string>& Parts, size_t From,
                          const std::u16string& Keyword);
  // After a keyword that opens a block.
  void MarkBoundary() {
    if (FLastBoundaryPnt == -1) FLastBoundaryPnt = FKwdPnt;
  }
  // Raises the nesting errors for a block left open at the template's end.
  void CheckNesting();

  // --- Pass 2 (execute_pass.cpp, execute_blocks.cpp, brace_balance.cpp,
  // evaluate_block.cpp) ---
  void PrintVariable();
  void PrintConstant(int32_t Id);
  void PrintField();
  // Reads a field record and resolves it once (patching the record);
  // the field's dataset, or null when the field does not exist. A record
  // met again in the same run is taken from FResolvedFields.
  TDataSet* ResolveFieldCommand();
  TDataSet* ReadFieldCommand();
  int32_t CachedAliasIndex(std::u16string_view Alias);
  void StartScan();
  void EndRepetition();
  void StartBranch();
  void EndBranch();
  // From a block's start command (just read) to its own end command; the
  // walk stops with that end command read.
  bool WalkToBlockEnd(bool Scan, TQvBlockCommand& Cmd);
  void LeaveScanOut(TQvScanInfo& Info);
  void LeaveBranchOut(TQvScanInfo& Info);
  // EmptyBalance and, for scans, FullBalance; the stream returns to the
  // block's start command, read again.
  void ComputeBalances(TQvScanInfo& Info, int32_t StartOffset, bool IsScan);
  void EvaluateBlock();
  void SkipEvaluateBlock();
  void FireScanEvent(const TQvScanEvent& Event);

  arrdataset FDFiles;
  // The keyword being compiled or executed: the 1-based template position
  // of its opening delimiter, -1 when none. The compile pass sets it from
  // FKwdPnt for each keyword; the execution pass sets it before running the
  // commands of a keyword (the position a command records is where its
  // keyword ends, not where it starts) and back to -1 after. A run that
  // fails with an engine error reports this keyword in LastErrPosition and
  // LastErrContext.
  int32_t FErrKwdPnt = -1;

 private:
  // The entry protocol shared by the three entry points; `after` runs
  // between the run and OnFinished (ExecuteOpen's shell call).
  void Enter(std::span<TDataSet* const> DataSets, const std::function<void()>& after);
  void PrepareRun(std::span<TDataSet* const> DataSets);
  void SaveControlStates(std::span<TDataSet* const> DataSets);
  void RestoreControlStates(std::span<TDataSet* const> DataSets);
  void CleanUpRun();
  // Takes the failing keyword's position while the template is still there.
  void RecordErrorPosition();

  // How far Run goes: a report, the dump of the compiled stream, or the
  // check for names nothing provides.
  enum class TRunMode { rmReport, rmDump, rmCheck };
  void RunCompileOnly(std::span<TDataSet* const> DataSets, TRunMode Mode);
  // Walks the compiled stream for the names nothing provides.
  void CollectMissingNames();

  TQvScanEvent FOnScanBefore;
  TQvScanEvent FOnScanRecord;
  TQvScanEvent FOnScanEof;
  std::unique_ptr<TQvScans> FScs;
  bool FManageResult = false;
  TQvExprParser FParser{*this};
  TRunMode FRunMode = TRunMode::rmReport;
  std::string FDump;
  std::vector<TQvMissingName> FMissing;
  // Function keywords naming no known function, with their places (pass 1).
  std::vector<TQvMissingName> FMissedFunctions;
  // Pass 2 state, reused from command to command so that the common case
  // allocates nothing.
  std::unique_ptr<TQvValueWriter> FValueWriter;
  std::unique_ptr<TQvExprEvaluator> FEvaluator;
  std::unique_ptr<TQvExprStartCommand> FExprCmd;
  TQvRowContent FRow;
  // Printed values and field operands are read as views: no copies per record.
  TQvRowContentView FRowView;
  std::unique_ptr<TQvReportVariable> FPrintVar;
  TQvUDFArgs FStack;
  TQvUDFArgs FArgs;
  std::vector<int32_t> FActiveIif;
  std::u16string FLastAlias;
  int32_t FLastAliasIndex = -1;
  // Field records already resolved in this run, by where their payload
  // starts: a scan reads the same few records for every row, and once
  // resolved (and patched) a record reads the same every time.
  struct TResolvedField {
    TQvRowContentView Row;
    TDataSet* DataSet;  // null when the field is missing
    int32_t End;        // stream position after the record
    int32_t CmPos;      // its trailer
  };
  std::unordered_map<int32_t, TResolvedField> FResolvedFields;
  bool FDisableControls = true;
  TQvControlStatus FControlStatus;
  bool FExecuteSuccessful = false;
  std::u16string FLastErrMsg = u"No errors.";
  int32_t FLastErrPosition = 0;
  std::u16string FLastErrContext;
};

}  // namespace rtfreport
