// VUdORO, the report component applications use: the three run entry points,
// the run-wide bookkeeping around them (success flag, last error, locked
// dataset controls, aliases), and the order of one report run: template
// reader, compile pass, execution pass, final assembly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <rtfreport/engine/core/image_format.h>
#include <rtfreport/engine/expr/expr_argument.h>
#include <rtfreport/engine/render/group_guard.h>
#include <rtfreport/engine/report/qvbasertfreport.h>
#include <rtfreport/engine/template/missing_name.h>
#include <rtfreport/engine/template/qvscans.h>
#include <rtfreport/platform/dataset.h>

namespace rtfreport {

using arrdataset = std::vector<TDataSet*>;

// Called for every picture before its header is written, with the format
// number of its keyword (FIMG's second argument, 0 without one, 18 for a
// picture a function returns without FIMG) and its format to adjust in place.
using TQvOnImageFormat = std::function<void(int32_t FormatIndex, TQvImageFormat& ImageFormat)>;

class TQvTemplateReader;
// What a compile pass made, shared by the runs of the same template.
struct TQvCompiledTemplate;
class TQvCompiler;
class TQvExecutor;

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
  // Keeps the compiled template from one run for the next ones: a run
  // skips the compile pass when its template (given with SetTemplateBuffer),
  // datasets (the same objects, in the same order), options, charset, code
  // page and UDF list are those the kept template was compiled with, and
  // compiles (and keeps) anew otherwise. For applications that run one
  // template many times while the datasets' records change, a report per
  // record say: the compile pass is most of the cost of a short report.
  // The datasets must keep their fields, and the UDF list its functions,
  // while the compiled template is kept. Off by default; turning it off
  // drops the kept template.
  bool KeepCompiled() const { return FKeepCompiled; }
  void SetKeepCompiled(bool value);
  // The compiled template kept (KeepCompiled), null when none is. Runs only
  // read it: other report objects may take it (UseCompiledTemplate) and
  // run it at the same time, each over its own datasets.
  std::shared_ptr<const TQvCompiledTemplate> CompiledTemplate() const { return FKept; }
  // Runs take `Compiled` in place of a compile pass while it fits them: the
  // same template text, datasets of the same names in the same order, the
  // same options, character set, code page and function list. Sets
  // KeepCompiled.
  void UseCompiledTemplate(std::shared_ptr<const TQvCompiledTemplate> Compiled);
  // The command stream a run reads: the one it compiled, or the kept one it
  // runs. (Compiling writes into the report's own.)
  using TQvBaseRTFReport::CommandStream;
  const TQvCommandStream& CommandStream() const override;

  bool ExecuteSuccessful() const { return FExecuteSuccessful; }
  const std::u16string& LastErrMsg() const { return FLastErrMsg; }
  // Where the keyword that made the last run fail stands in the template:
  // the 1-based position of its opening delimiter (0 when the failure had
  // no keyword), and that position described for people ("paragraph 12:
  // …Dear \Customer.Nmae\, thank you…"; empty when 0). Both are reset at
  // the start of every run, like LastErrMsg.
  int32_t LastErrPosition() const { return FLastErrPosition; }
  std::u16string LastErrContext() const { return FLastErrContext; }
  // When the last run failed because a block keyword does not fit the block
  // that is open there: that block, e.g. "IF, paragraph 3: \IF(x)\ …";
  // empty otherwise. Reset like LastErrMsg.
  std::u16string LastErrOpenBlock() const { return FLastErrOpenBlock; }

  int32_t AliasIndex(std::u16string_view Alias) const override;
  // The datasets of the run in progress, by position (none between runs).
  int32_t DataSetCount() const override { return static_cast<int32_t>(FDFiles.size()); }
  TDataSet* DataSetAt(int32_t Index) const override {
    return Index >= 0 && Index < DataSetCount() ? FDFiles[Index] : nullptr;
  }
  bool InTable() const override;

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

  // --- Pictures ---
  const TQvOnImageFormat& OnImageFormat() const { return FOnImageFormat; }
  void SetOnImageFormat(TQvOnImageFormat fn) { FOnImageFormat = std::move(fn); }
  void ImageFormat(int32_t FormatIndex, TQvImageFormat& Format) override {
    if (FOnImageFormat) FOnImageFormat(FormatIndex, Format);
  }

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
  // Evaluates one keyword text (what could stand between the delimiters,
  // cleaned) against the report's variables and the current records of
  // `DataSets`, compiled and run as a report would run it, and hands the
  // value to `Use` while it exists. A format function around it is refused:
  // it belongs to a template. Errors are raised and recorded as a run
  // records them.
  void EvaluateKeyword(std::span<TDataSet* const> DataSets, const std::u16string& Text,
                       const std::function<void(const TQvUDFArg& Value)>& Use);

  // Published properties and the binary "VarDataTypes", for the stored form.
  void DefineProperties(TFiler& Filer) override;

  // The message for a shell result code of 32 or less.
  static std::u16string ShellErrorText(int Code);

 protected:
  // One run, both passes; called only by PrepareRun.
  virtual void Run();
  // Pass 1: the template into commands.
  virtual void CompilePass();
  // Pass 2: the commands into the current output.
  virtual void ExecutePass();

  arrdataset FDFiles;

 private:
  // The entry protocol shared by the three entry points; `after` runs
  // between the run and OnFinished (ExecuteOpen's shell call).
  void Enter(std::span<TDataSet* const> DataSets, const std::function<void()>& after);
  void PrepareRun(std::span<TDataSet* const> DataSets);
  void ClaimDataSets(std::span<TDataSet* const> DataSets, size_t& Claimed);
  void ReleaseDataSets(std::span<TDataSet* const> DataSets);
  void SaveControlStates(std::span<TDataSet* const> DataSets);
  void RestoreControlStates(std::span<TDataSet* const> DataSets);
  // The steps of Run.
  void LoadAndCheckTemplate();
  void OpenOutput();
  // The report passes through FGuard on its way to the output while pass 2
  // runs; ending the watch hands the output its last bytes.
  void EndGuard(bool Written);
  void FinishCompileOnly();
  void CleanUpRun();
  // Describes the failure's place while the template is still there.
  void RecordErrorPlace(Exception& Failure);
  // The kept compiled template (KeepCompiled): whether it fits this run,
  // putting it in place of a compile pass, and keeping this run's.
  bool KeptCompileFits() const;
  void UseKeptCompile();
  std::shared_ptr<TQvCompiledTemplate> KeepCompile();
  void DropKeptCompile();

  // How far Run goes: a report, the dump of the compiled stream, the check
  // for names nothing provides, or one keyword evaluated.
  enum class TRunMode { rmReport, rmDump, rmCheck, rmEval };
  void RunMode(std::span<TDataSet* const> DataSets, TRunMode Mode);
  void RunEvaluation();
  std::u16string FunctionName(int32_t Id) const;

  TQvScanEvent FOnScanBefore;
  TQvScanEvent FOnScanRecord;
  TQvScanEvent FOnScanEof;
  TQvOnImageFormat FOnImageFormat;
  std::unique_ptr<TQvScans> FScs;
  bool FManageResult = false;
  // The run's passes, while it runs.
  std::unique_ptr<TQvTemplateReader> FReader;
  std::unique_ptr<TQvCompiler> FCompiler;
  std::unique_ptr<TQvExecutor> FExecutor;
  std::unique_ptr<TQvGroupGuard> FGuard;
  TStream* FGuarded = nullptr;  // the output FGuard writes to
  TRunMode FRunMode = TRunMode::rmReport;
  int32_t FTemplateCharset = 0;  // of the page the run's template declares
  std::string FDump;
  std::vector<TQvMissingName> FMissing;
  const std::u16string* FEvalText = nullptr;
  const std::function<void(const TQvUDFArg&)>* FEvalUse = nullptr;
  bool FKeepCompiled = false;
  std::shared_ptr<const TQvCompiledTemplate> FKept;
  // The kept template the run in progress executes (FKept may change under
  // a handler's call to UseCompiledTemplate).
  std::shared_ptr<const TQvCompiledTemplate> FRunning;
  bool FDisableControls = true;
  TQvControlStatus FControlStatus;
  bool FExecuteSuccessful = false;
  std::u16string FLastErrMsg = u"No errors.";
  int32_t FLastErrPosition = 0;
  std::u16string FLastErrContext;
  std::u16string FLastErrOpenBlock;
};

}  // namespace rtfreport
