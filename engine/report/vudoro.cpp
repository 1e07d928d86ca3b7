#include <algorithm>
#include <utility>

#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/engine/run/execute_pass.h>
#include <rtfreport/engine/template/block_links.h>
#include <rtfreport/engine/template/check_template.h>
#include <rtfreport/engine/template/compile_pass.h>
#include <rtfreport/engine/template/font_scripts.h>
#include <rtfreport/engine/template/section_headers.h>
#include <rtfreport/engine/template/template_position.h>
#include <rtfreport/engine/template/template_reader.h>
#include <rtfreport/platform/file_system.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

// What the compile pass made, kept for the next runs, and what it was made
// from. Nothing changes it once kept: runs read the command stream and the
// block descriptors, and copy the header tables.
struct TQvCompiledTemplate {
  std::string Template;
  std::vector<std::u16string> DataSetNames;
  VUdOROOptions Options;
  uint8_t Charset = 0;
  int32_t CodePage = 0;
  const TQvUDFList* UDFList = nullptr;
  // As the compile pass left them: pass 2 may add fonts and colours.
  TQvHeaderTables Tables;
  bool ValuesInUnicode = false;
  std::shared_ptr<const TQvBlockTable> Blocks;
  TQvCommandStream Commands;
};

VUdORO::VUdORO(TComponent* AOwner) : TQvBaseRTFReport(AOwner) {}

VUdORO::~VUdORO() = default;

void VUdORO::SetKeepCompiled(bool value) {
  if (!value && FKept && !FExecute) DropKeptCompile();
  FKeepCompiled = value;
}

void VUdORO::UseCompiledTemplate(std::shared_ptr<const TQvCompiledTemplate> Compiled) {
  FKept = std::move(Compiled);
  FKeepCompiled = true;
}

const TQvCommandStream& VUdORO::CommandStream() const {
  return FRunning ? FRunning->Commands : TQvBaseRTFReport::CommandStream();
}

// --- Entry points -------------------------------------------------------------

void VUdORO::Execute(std::span<TDataSet* const> DataSets) {
  FUseStream = false;
  Enter(DataSets, nullptr);
}

void VUdORO::ExecuteOpen(std::span<TDataSet* const> DataSets, int ShowCmd) {
  FUseStream = false;
  Enter(DataSets, [&] {
    int result = ShellOpenFile(OutFile(), ShowCmd);
    if (result <= 32)
      throw EIOError(u"Failed to open report results. Error message: " + ShellErrorText(result));
  });
}

void VUdORO::ExecuteStream(std::span<TDataSet* const> DataSets, TStream& Stream) {
  FOutStream = &Stream;
  FUseStream = true;
  Enter(DataSets, [&] { FUseStream = false; });
}

void VUdORO::Enter(std::span<TDataSet* const> DataSets, const std::function<void()>& after) {
  FExecuteSuccessful = true;
  FLastErrMsg = u"No errors.";
  FLastErrPosition = 0;
  FLastErrContext.clear();
  FLastErrOpenBlock.clear();
  bool saved = false;
  size_t claimed = 0;
  try {
    ClaimDataSets(DataSets, claimed);
    if (FDisableControls) {
      FControlStatus.assign(DataSets.size(), false);
      saved = true;
      SaveControlStates(DataSets);
    }
    PrepareRun(DataSets);
    if (after) after();
    if (FOnFinished && FRunMode == TRunMode::rmReport) FOnFinished(this);
    if (saved) {
      saved = false;
      RestoreControlStates(DataSets);
    }
    ReleaseDataSets(DataSets.first(claimed));
  } catch (...) {
    // Every failure marks the run failed and records its message (a foreign
    // exception's with its kind, so a caller that only checks the flag
    // learns what happened), ends stream mode and gives the datasets'
    // controls back (an error of that restoration is ignored), so the
    // component stays usable. The exception itself passes on untouched.
    FExecuteSuccessful = false;
    FLastErrMsg = CurrentExceptionText();
    FUseStream = false;
    if (saved) {
      try {
        RestoreControlStates(DataSets);
      } catch (...) {
      }
    }
    ReleaseDataSets(DataSets.first(claimed));
    throw;
  }
}

// Every dataset of the run is there and free: a null pointer would crash
// the run, and a dataset another report is running over would mix the
// records of both. `Claimed` counts the datasets claimed so far.
void VUdORO::ClaimDataSets(std::span<TDataSet* const> DataSets, size_t& Claimed) {
  for (size_t i = 0; i < DataSets.size(); ++i)
    if (DataSets[i] == nullptr)
      throw EIllegalScanUse(u"Dataset " + IntToStr(static_cast<int64_t>(i)) +
                            u" of the list is a null pointer");
  for (; Claimed < DataSets.size(); ++Claimed)
    if (!DataSets[Claimed]->Claim(this))
      throw EIllegalScanUse(u"Dataset " + DataSets[Claimed]->Name() +
                            u" is in use by another report");
}

void VUdORO::ReleaseDataSets(std::span<TDataSet* const> DataSets) {
  for (TDataSet* ds : DataSets) ds->Release(this);
}

void VUdORO::SaveControlStates(std::span<TDataSet* const> DataSets) {
  for (size_t i = 0; i < DataSets.size(); ++i) {
    FControlStatus[i] = DataSets[i]->ControlsDisabled();
    DataSets[i]->DisableControls();
  }
}

void VUdORO::RestoreControlStates(std::span<TDataSet* const> DataSets) {
  // One EnableControls for the one DisableControls of the run: a dataset
  // that was disabled before stays disabled at its old depth.
  for (TDataSet* ds : DataSets) ds->EnableControls();
}

void VUdORO::PrepareRun(std::span<TDataSet* const> DataSets) {
  FExecute = true;
  FScs = std::make_unique<TQvScans>(this, FManageResult);
  FManageResult = false;
  FInDList = std::make_unique<TStringList>();
  FInDListOneCharExists = false;
  FDFiles.assign(DataSets.begin(), DataSets.end());
  for (size_t i = 0; i < DataSets.size(); ++i) {
    const std::u16string& name = DataSets[i]->Name();
    FInDList->Add(UpperCase(name) + u"=" + IntToStr(static_cast<int64_t>(i)));
    if (name.size() == 1) FInDListOneCharExists = true;
  }
  Run();
}

int32_t VUdORO::AliasIndex(std::u16string_view Alias) const {
  std::u16string alias = UpperCase(Trim(Alias));
  if (alias.empty()) return -1;
  if (FInDList == nullptr) return -1;
  if (FInDListOneCharExists && alias.size() == 1) {
    std::u16string value = FInDList->Values(alias);
    if (!value.empty()) return StrToInt(value);
  }
  if (alias.size() == 1 && alias[0] >= u'A' && alias[0] <= u'Z') return alias[0] - u'A';
  std::u16string value = FInDList->Values(alias);
  return value.empty() ? -1 : StrToInt(value);
}

bool VUdORO::InTable() const {
  if (FExecutor) return FExecutor->InTable();
  return FReader && FReader->InTable();
}

// --- One run --------------------------------------------------------------------

void VUdORO::Run() {
  DetachOutput();
  FOutTab.clear();
  try {
    BeginHeaderTables();
    if (FRunMode == TRunMode::rmEval) {
      if (FKept) DropKeptCompile();
      RunEvaluation();
    } else {
      LoadAndCheckTemplate();
      const bool report = FRunMode == TRunMode::rmReport;
      std::shared_ptr<TQvCompiledTemplate> kept;
      if (report && KeptCompileFits()) {
        UseKeptCompile();
      } else {
        if (FKept) DropKeptCompile();
        CompilePass();
        if (report && FKeepCompiled && FTmLoaded) kept = KeepCompile();
      }
      if (report) {
        OpenOutput();
        ExecutePass();
        EndGuard(true);
        AssembleFinalOutput();
        CommitReplacement();
      } else {
        FinishCompileOnly();
      }
      if (kept) {
        // From now on the runs read the kept stream, never the report's own.
        kept->Commands.Swap(FCommands);
        FKept = std::move(kept);
      }
    }
  } catch (Exception& e) {
    // A failed report leaves no file behind: its replacement goes, and the
    // previous report stays as it was. (An output that is no regular file,
    // a device or a pipe, is written in place and never removed.)
    RecordErrorPlace(e);
    CleanUpRun();
    throw;
  } catch (...) {
    CleanUpRun();
    throw;
  }
  CleanUpRun();
}

// --- The kept compiled template ------------------------------------------------

bool VUdORO::KeptCompileFits() const {
  const TQvCompiledTemplate* k = FKept.get();
  if (k == nullptr || !FKeepCompiled || !FTmLoaded || k->Template != TemplateBytes() ||
      k->DataSetNames.size() != FDFiles.size() || !(k->Options == Options()) ||
      k->Charset != Charset() || k->CodePage != CodePage().Number() || k->UDFList != UDFList())
    return false;
  // The compile pass knows the datasets by name only (a scan by its
  // dataset's index, fields are looked up by each run).
  for (size_t i = 0; i < FDFiles.size(); ++i)
    if (k->DataSetNames[i] != FDFiles[i]->Name()) return false;
  return true;
}

// Pass 2 starts from the blocks and header tables as the compile pass left
// them; the command stream is read from its start.
void VUdORO::UseKeptCompile() {
  FRunning = FKept;
  FScs = std::make_unique<TQvScans>(this, FManageResult, FRunning->Blocks,
                                    [this](int32_t index) { return DataSetAt(index); });
  HeaderTables().CopyFrom(FRunning->Tables);
  FValuesInUnicode = FRunning->ValuesInUnicode;
}

std::shared_ptr<TQvCompiledTemplate> VUdORO::KeepCompile() {
  auto k = std::make_shared<TQvCompiledTemplate>();
  k->Template = TemplateBytes();
  for (TDataSet* ds : FDFiles) k->DataSetNames.push_back(ds->Name());
  k->Options = Options();
  k->Charset = Charset();
  k->CodePage = CodePage().Number();
  k->UDFList = UDFList();
  k->Tables.CopyFrom(HeaderTables());
  k->ValuesInUnicode = FValuesInUnicode;
  k->Blocks = FScs->Blocks();
  return k;
}

void VUdORO::DropKeptCompile() {
  FKept.reset();
}

void VUdORO::LoadAndCheckTemplate() {
  LoadTemplate();
  if (Flent < 5 || FPFile.compare(0, 5, "{\\rtf") != 0) {
    if (!FTmLoaded) std::string().swap(FPFile);
    throw EBadRtfFormat(u"Template is not RTF file.");
  }
  FTemplateCharset = UseTemplateCodePage(DeclaredCodePage(TemplateBytes()));
}

void VUdORO::CompilePass() {
  // A template dense with keywords compiles to about three and a half times
  // its size; one that is mostly text to much less.
  FCommands.OpenCommandStream(TemplateBytes().size() * 4);
  FReader = std::make_unique<TQvTemplateReader>(*this, TemplateBytes(), FCommands, HeaderTables());
  FReader->SetTemplateCharset(FTemplateCharset);
  FCompiler = std::make_unique<TQvCompiler>(*this, FCommands, *FScs, FReader.get());
  // Without data, a scan runs over a placeholder: the template is compiled
  // all the same. A check given data fails where the run would, at a scan
  // over a dataset nobody gives.
  FCompiler->SetPlaceholderDataSets(FRunMode == TRunMode::rmDump ||
                                    (FRunMode == TRunMode::rmCheck && FDFiles.empty()));
  FCommands.WriteStart(FReader->Position());
  FCompiler->CompilePass();
  FCommands.WriteEnd(FReader->Position());
  FCompiler->CheckNesting();
  LinkBlocks(FCommands, TemplateBytes());
  TQvHeaderTables& tables = HeaderTables();
  const int32_t charset = Charset() == 1 ? CodePage().FontCharset() : Charset();
  // Positions count from 1.
  const size_t body = static_cast<size_t>(std::max(0, tables.FFontTableEnd - 1));
  FValuesInUnicode =
      SelectsAnyFont(TemplateBytes(), body, FontsOfOtherScripts(tables.RTFFont(), charset));
}

// A report going to a regular file (or to a new one) is written straight
// into the file that replaces it: no temporary copy of the body to write,
// copy and delete.
void VUdORO::OpenOutput() {
  int64_t size = 0;
  FDirectOutput = !FUseStream && (!FileExists(FOutFile) || FindFileSize(FOutFile, size));
  if (FDirectOutput) {
    BeginReplacement();
    OpenFinalOutput();
  } else {
    OpenTempOutput();
    UseTempOutput();
  }
  FGuarded = FOutf;
  FGuard = std::make_unique<TQvGroupGuard>(*FOutf, CodePage());
  FOutf = FGuard.get();
}

void VUdORO::EndGuard(bool Written) {
  if (!FGuard) return;
  if (Written) FGuard->Flush();
  if (FOutf == FGuard.get()) FOutf = FGuarded;
  FGuard.reset();
  FGuarded = nullptr;
}

void VUdORO::ExecutePass() {
  FExecutor = std::make_unique<TQvExecutor>(
      *this, std::as_const(*this).CommandStream(), TemplateBytes(), *FScs, FManageResult, *FOutf,
      TQvScanEvents{FOnScanBefore, FOnScanRecord, FOnScanEof});
  FExecutor->SetOnInsertionPoint([this](int32_t id) { AddOutTab(id); });
  FExecutor->SetGroupGuard(FGuard.get());
  FExecutor->ExecutePass();
}

std::u16string VUdORO::FunctionName(int32_t Id) const {
  if (Id < 0) {
    const TQVBaseFunctionIDs* row = BuiltInRow(Id);
    return row != nullptr ? row->name : u"";
  }
  const TQvUDFList* list = UDFList();
  return list != nullptr && Id < list->Count() ? list->Functions().Items(Id).Name() : u"";
}

void VUdORO::FinishCompileOnly() {
  if (FRunMode == TRunMode::rmDump) {
    const TQvParagraphIndex paragraphs(TemplateBytes(), CodePage());
    FDump = FCommands.Dump([this](int32_t id) { return FunctionName(id); },
                           [&](int32_t pos) { return paragraphs.ParagraphOf(pos); });
    return;
  }
  std::vector<TQvMissingName> found;
  for (const auto* list :
       {&FCompiler->MissedFunctions(), &FCompiler->UnreadableKeywords(),
        &FCompiler->MissingDataSets(), &FReader->UnclosedKeywords(), &FCompiler->SplitRows()})
    found.insert(found.end(), list->begin(), list->end());
  const std::vector<TQvMissingName> headers =
      FieldsOfPagingScansInHeaders(FCommands, TemplateBytes(), *FScs, *this);
  found.insert(found.end(), headers.begin(), headers.end());
  FMissing = CollectMissingNames(FCommands, *this, found);
}

// One keyword compiled on its own and run as a report runs it; what it
// would print goes nowhere.
void VUdORO::RunEvaluation() {
  FCommands.OpenCommandStream();
  FCompiler = std::make_unique<TQvCompiler>(*this, FCommands, *FScs, nullptr);
  FCommands.WriteStart(0);
  FCompiler->CompileStandalone(*FEvalText);
  FCommands.WriteEnd(0);
  TMemoryStream nowhere;
  FExecutor = std::make_unique<TQvExecutor>(
      *this, FCommands, std::string_view(), *FScs, FManageResult, nowhere,
      TQvScanEvents{FOnScanBefore, FOnScanRecord, FOnScanEof});
  FExecutor->EvaluateStandalone(*FEvalText, *FEvalUse);
  FExecutor.reset();
}

// The template's bytes are at hand only here: the place the failing stage
// attached is described for people, in the exception and in the report.
void VUdORO::RecordErrorPlace(Exception& Failure) {
  const TErrorPlace& place = Failure.Place();
  const int32_t at = place.Position;
  if (at < 1 || at > static_cast<int32_t>(FPFile.size())) return;
  std::u16string open;
  if (place.OpenBlockPosition > 0)
    open = place.OpenBlock + u", " +
           DescribeTemplatePosition(FPFile, place.OpenBlockPosition, CodePage());
  Failure.DescribePlace(DescribeTemplatePosition(FPFile, at, CodePage()), open);
  FLastErrPosition = at;
  FLastErrContext = place.Context;
  FLastErrOpenBlock = place.OpenBlockContext;
}

void VUdORO::CleanUpRun() {
  FValuesInUnicode = false;
  FExecutor.reset();
  FCompiler.reset();
  FReader.reset();
  // A kept compiled template keeps its block descriptors and its command
  // stream; the blocks' run state goes.
  FScs.reset();
  EndGuard(false);
  CloseTempOutput();
  CloseFinalOutput();
  DiscardReplacement();
  FRunning.reset();
  FCommands.CloseCommandStream();
  if (!FTmLoaded) std::string().swap(FPFile);
  EndHeaderTables();
  FOutTab.clear();
  FDirectOutput = false;
  FExecute = false;
  FInDList.reset();
  FInDListOneCharExists = false;
  FDFiles.clear();
}

// --- Compiling without running ----------------------------------------------------

void VUdORO::RunMode(std::span<TDataSet* const> DataSets, TRunMode Mode) {
  FRunMode = Mode;
  try {
    FUseStream = false;
    Enter(DataSets, nullptr);
  } catch (...) {
    FRunMode = TRunMode::rmReport;
    throw;
  }
  FRunMode = TRunMode::rmReport;
}

std::string VUdORO::CompileDump(std::span<TDataSet* const> DataSets) {
  FDump.clear();
  RunMode(DataSets, TRunMode::rmDump);
  return std::move(FDump);
}

std::vector<TQvMissingName> VUdORO::CheckTemplate(std::span<TDataSet* const> DataSets) {
  FMissing.clear();
  RunMode(DataSets, TRunMode::rmCheck);
  return std::move(FMissing);
}

void VUdORO::EvaluateKeyword(std::span<TDataSet* const> DataSets, const std::u16string& Text,
                             const std::function<void(const TQvUDFArg& Value)>& Use) {
  FEvalText = &Text;
  FEvalUse = &Use;
  try {
    RunMode(DataSets, TRunMode::rmEval);
  } catch (...) {
    FEvalText = nullptr;
    FEvalUse = nullptr;
    throw;
  }
  FEvalText = nullptr;
  FEvalUse = nullptr;
}

// --- Shell result codes -----------------------------------------------------------

std::u16string VUdORO::ShellErrorText(int Code) {
  switch (Code) {
    case 0:
      return u"The operating system is out of memory or resources.";
    case 2:
      return u"The specified file was not found.";
    case 3:
      return u"The specified path was not found.";
    case 5:
      return u"The operating system denied access to the specified file.";
    case 8:
      return u"There was not enough memory to complete the operation.";
    case 11:
      return u"The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
    case 26:
      return u"A sharing violation occurred.";
    case 27:
      return u"The filename association is incomplete or invalid.";
    case 28:
      return u"The DDE transaction could not be completed because the request timed out.";
    case 29:
      return u"The DDE transaction failed.";
    case 30:
      return u"The DDE transaction could not be completed because other DDE transactions were "
             u"being processed.";
    case 31:
      return u"There is no application associated with the given filename extension.";
    case 32:
      return u"The specified dynamic-link library was not found.";
    default:
      return u"Reason unknown.";
  }
}

}  // namespace rtfreport
