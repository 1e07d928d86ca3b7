// VUdORO, the report component applications use: the three run entry points,
// the run-wide bookkeeping around them, and the order of one report run.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/qvbasertfreport.h"
#include "platform/dataset.h"

namespace rtfreport {

using arrdataset = std::vector<TDataSet*>;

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

  bool FManageResult = false;
  bool FDisableControls = true;
  TQvControlStatus FControlStatus;
  bool FExecuteSuccessful = false;
  std::u16string FLastErrMsg = u"No errors.";
  int32_t FLastErrPosition = 0;
  std::u16string FLastErrContext;
};

}  // namespace rtfreport
