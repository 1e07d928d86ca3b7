/*
 * Holds what a report run needs around its rendering: the template bytes, the named report
 * variables, the code page in use, the link to a function list, and the streams the result goes
 * to. A template comes either from a buffer handed in or from the input file, and both routes
 * refuse more than kMaxTemplateBytes. Output passes through FOutf, which points at the caller's
 * stream or at a file opened here. For a file, BeginReplacement picks a temporary name before
 * OpenFinalOutput, and CommitReplacement then renames it over the target. While FExecute is set,
 * the code page, the template buffer and the function list cannot be changed.
 */
#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/render/number_format.h>
#include <rtfreport/engine/report/qvbasereport.h>
#include <rtfreport/platform/date_text.h>
#include <rtfreport/platform/file_system.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/shell.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

TQvBaseReport::TQvBaseReport(TComponent* AOwner)
    : TComponent(AOwner),
      FVarList(std::make_unique<TQvVarList>()),
      FmtSett(DefaultFormatSettings()),
      FCodePage(std::make_unique<TCodePage>(1252)),
      FActivePage(FCodePage.get()) {
  FReportVariable = std::make_unique<TQvReportVariable>(this);
}

TQvBaseReport::~TQvBaseReport() {
  FreeTemplate();
  FCommands.CloseCommandStream();
  // Ends the registration made in SetUDFList, so the list does not later notify a destroyed
  // report.
  if (FUDFList != nullptr) FUDFList->RemoveFreeNotification(this);
}

void TQvBaseReport::SetInFile(const std::u16string& value) {
  if (value == FInFile) return;
  FInFile = value;
  // A new name makes LoadTemplate read again; assigning the same name keeps a loaded template.
  FTmLoaded = false;
}

void TQvBaseReport::SetOutFile(const std::u16string& value) {
  if (value != FOutFile) FOutFile = value;
}

void TQvBaseReport::SetTrueValue(const std::u16string& value) {
  if (value != FTrueValue) FTrueValue = value;
}

void TQvBaseReport::SetFalseValue(const std::u16string& value) {
  if (value != FFalseValue) FFalseValue = value;
}

void TQvBaseReport::SetCodePage(int codePage) {
  // The run's readers and writers hold the page they started with.
  if (FExecute) throw EIOError(u"Can't set code page while executing report");
  FCodePage = std::make_unique<TCodePage>(codePage);
  FCodePageSet = true;
  // The assignment above destroyed the old page, so FActivePage must be pointed at the new one.
  // This also puts an explicitly set page ahead of one a template declares.
  FActivePage = FCodePage.get();
}

// Takes the code page a template declares and returns its font charset, or 0 when the page is not
// supported. The declared page becomes active only if SetCodePage was never called: after
// SetCodePage(1250), a supported 1251 still yields its charset, but 1250 stays active.
int32_t TQvBaseReport::UseTemplateCodePage(int32_t Declared) {
  if (!TCodePage::IsSupported(Declared)) {
    // Drops the page of an earlier template, which would otherwise stay active for this one.
    if (!FCodePageSet) FActivePage = FCodePage.get();
    return 0;
  }
  if (!FTemplatePage || FTemplatePage->Number() != Declared)
    FTemplatePage = std::make_unique<TCodePage>(Declared);
  if (!FCodePageSet) FActivePage = FTemplatePage.get();
  return FTemplatePage->FontCharset();
}

// Throws if the list may not be attached. The list already in use passes even during a run, and
// null skips the version comparison, so detaching is possible between runs.
void TQvBaseReport::CheckUDFList(const TQvUDFList* value) const {
  if (value == FUDFList) return;
  if (FExecute) throw EIllegalFunctionUse(u"Can't set UDFList while executing report");
  if (value != nullptr && value->Version() != Version())
    throw EIllegalFunctionUse(u"VUdORO version " + IntToStr(Version()) +
                              u" doesn't equal TQvUDFList version " + IntToStr(value->Version()));
}

void TQvBaseReport::SetUDFList(TQvUDFList* value) {
  if (value == FUDFList) return;
  // Checked before anything is touched: when this throws, the old list and its registration
  // remain.
  CheckUDFList(value);
  if (FUDFList != nullptr) FUDFList->RemoveFreeNotification(this);
  FUDFList = value;
  if (FUDFList != nullptr) FUDFList->FreeNotification(this);
}

void TQvBaseReport::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent != nullptr &&
      AComponent == static_cast<TComponent*>(FUDFList))
    FUDFList = nullptr;
}

// --- Report variables -------------------------------------------------------

namespace {
std::u16string AlreadyExists(const std::u16string& name) {
  return u"Can't add report variable " + name + u" - variable already exists";
}
}  // namespace

void TQvBaseReport::CreateVar(const std::u16string& Name, const std::u16string& Value) {
  // The existence check uses the name as given, the stored name is trimmed.
  if (GetVarNumber(Name) > 0) throw EIOError(AlreadyExists(Name));
  // Variables are kept as "Name=Value" entries, and the index Add returns is needed to attach the
  // data type to that same entry.
  int i = FVarList->Add(Trim(Name) + u"=" + Value);
  FVarList->SetDataType(i, qvdtString);
}

void TQvBaseReport::CreateVar(const std::u16string& Name, long double Value) {
  if (GetVarNumber(Name) > 0) throw EIOError(AlreadyExists(Name));
  int i = FVarList->Add(Trim(Name) + u"=" + TQvReportVariable::StoredNumber(Value, FmtSett));
  FVarList->SetDataType(i, qvdtNumber);
}

void TQvBaseReport::CreateVar(const std::u16string& Name, double Value) {
  CreateVar(Name, static_cast<long double>(Value));
}

void TQvBaseReport::CreateVar(const std::u16string& Name, TDateTime Value, bool IgnoreTime) {
  if (GetVarNumber(Name) > 0) throw EIOError(AlreadyExists(Name));
  std::u16string text =
      IgnoreTime ? TQvReportVariable::StoredDate(Value) : TQvReportVariable::StoredDateTime(Value);
  int i = FVarList->Add(Trim(Name) + u"=" + text);
  FVarList->SetDataType(i, qvdtDateTime);
}

void TQvBaseReport::CreateVar(const std::u16string& Name, bool Value) {
  if (GetVarNumber(Name) > 0) throw EIOError(AlreadyExists(Name));
  // The texts as they stand: no "True"/"False" fallback here.
  int i = FVarList->Add(Trim(Name) + u"=" + (Value ? FTrueValue : FFalseValue));
  FVarList->SetDataType(i, qvdtBoolean);
}

void TQvBaseReport::FreeVar(const std::u16string& Name) {
  int n = GetVarNumber(Name);
  if (n > 0) FVarList->Delete(n - 1);
}

void TQvBaseReport::ClearVars() {
  FVarList->Clear();
  // The shared accessor may still carry the name of a variable just removed.
  FReportVariable->SetVarName(std::u16string());
}

// Each call returns the same object with its name changed, so a reference kept from VarByName("A")
// refers to B after VarByName("B").
TQvReportVariable& TQvBaseReport::VarByName(const std::u16string& VarName) {
  FReportVariable->SetVarName(VarName);
  return *FReportVariable;
}

int TQvBaseReport::GetVarNumber(std::u16string_view ident) const {
  if (!FVarList)
    throw Exception(u"Incorrect using report variable (or variable doesn't exist):" +
                    std::u16string(ident));
  // Numbers start at 1 so that 0 can mean absent: index 0 gives 1, and -1 gives 0. FreeVar
  // subtracts the 1 again before deleting.
  return FVarList->IndexOfName(ident) + 1;
}

// --- Template buffer ------------------------------------------------------

void TQvBaseReport::SetTemplateBuffer(std::string Buffer) {
  if (FExecute) throw EIOError(u"Can't set template while executing report");
  if (Buffer.size() > static_cast<size_t>(kMaxTemplateBytes))
    throw EIOError(u"Template too large: buffer of " +
                   IntToStr(static_cast<int64_t>(Buffer.size())) + u" bytes (limit is " +
                   IntToStr(int64_t{kMaxTemplateBytes}) + u" bytes)");
  // The size check above comes first, so the length fits the 32-bit field.
  Flent = static_cast<int32_t>(Buffer.size());
  FPFile = std::move(Buffer);
  FTmLoaded = true;
  // With the name empty, setting the former file name again counts as a change in SetInFile and
  // brings the file back.
  FInFile.clear();
}

// Copies the bytes, so the caller may release its buffer afterwards. Size must not be negative, as
// the cast to size_t would make it a huge length.
void TQvBaseReport::SetTemplateBuffer(const void* Buffer, int32_t Size) {
  SetTemplateBuffer(std::string(static_cast<const char*>(Buffer), static_cast<size_t>(Size)));
}

void TQvBaseReport::FreeTemplate() {
  if (!FTmLoaded) return;
  // Swapping with an empty string gives the memory back, whereas clear() may keep the capacity.
  std::string().swap(FPFile);
  FTmLoaded = false;
  Flent = -1;
}

void TQvBaseReport::LoadTemplate() {
  if (FTmLoaded) return;
  int64_t size = 0;
  if (!FindFileSize(FInFile, size)) throw EIOError(u"Can't read file " + FInFile);
  // Template positions are 32-bit: a larger file is refused before it is read.
  if (size > kMaxTemplateBytes)
    throw EIOError(u"Template too large: " + FInFile + u" (limit is " +
                   IntToStr(int64_t{kMaxTemplateBytes}) + u" bytes)");
  FPFile.assign(static_cast<size_t>(size), '\0');
  int64_t got = 0;
  {
    TFileStream in(FInFile, TFileMode::fmOpenRead);
    got = in.Read(FPFile.data(), size);
  }
  // The file can shrink between the size query and the read, so the length is what was really
  // read, and a short read is an error.
  Flent = static_cast<int32_t>(got);
  if (got < size) throw EIOError(u"Can't read report template from file: " + FInFile);
}

bool TQvBaseReport::ZeroOut(std::u16string_view S) {
  return rtfreport::ZeroOut(S);
}

// --- Output ---------------------------------------------------------------

void TQvBaseReport::WriteOutBytes(std::string_view Bytes) {
  FOutf->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

// A report going to a memory stream gets its temporary data in memory too; any other target uses a
// temporary file. An empty FTmpFileName tells CloseTempOutput that there is no file to delete.
void TQvBaseReport::OpenTempOutput() {
  FTmpFileName.clear();
  if (FUseStream && dynamic_cast<TMemoryStream*>(FOutStream) != nullptr) {
    FTmpStream = std::make_unique<TMemoryStream>();
    return;
  }
  FTmpFileName = CreateTmpFileName(u"qvr");
  FTmpStream = std::make_unique<TFileStream>(FTmpFileName, TFileMode::fmCreate);
}

void TQvBaseReport::CloseTempOutput() {
  // FOutf only borrows the stream, so it is cleared before the stream goes. The stream in turn is
  // closed before its file is deleted, since Windows can refuse to delete an open file.
  if (FOutf == FTmpStream.get()) FOutf = nullptr;
  FTmpStream.reset();
  if (!FTmpFileName.empty()) {
    DeleteFile(FTmpFileName);
    FTmpFileName.clear();
  }
}

void TQvBaseReport::OpenFinalOutput() {
  if (FUseStream) {
    FOutStream->SetPosition(0);
    FOutf = FOutStream;
    return;
  }
  FOutfOwned = std::make_unique<TFileStream>(FReplacement.empty() ? FOutFile : FReplacement,
                                             TFileMode::fmCreate);
  FOutf = FOutfOwned.get();
  FOutfCreated = true;
}

void TQvBaseReport::CloseFinalOutput() {
  if (FUseStream) {
    // Rewinds the caller's stream so it can be read from the start; the stream itself is left
    // open.
    if (FOutf != nullptr && FOutf == FOutStream) FOutStream->SetPosition(0);
  } else if (FOutfCreated) {
    if (FOutf == FOutfOwned.get()) FOutf = nullptr;
    FOutfOwned.reset();  // write errors were reported by the final assembly's flush
    FOutfCreated = false;
  }
}

void TQvBaseReport::BeginReplacement() {
  // Resolving a link first makes the later rename replace the file it points to, not the link.
  FReplaced = LinkTarget(FOutFile);
  try {
    // The new file sits in the target's own folder, which keeps the rename within one file system.
    // For out.rtf the prefix is ".out.rtf.".
    FReplacement =
        CreateTmpFileIn(ExtractFileDir(FReplaced), u"." + ExtractFileName(FReplaced) + u".");
  } catch (const Exception&) {
    // A folder that takes no new file (the report's file is writable, its
    // folder is not): the report is written in place, as it can only be.
    FReplacement.clear();
  }
}

void TQvBaseReport::CommitReplacement() {
  if (FReplacement.empty()) return;
  // The file must be closed, with its contents written out, before it takes the target's name.
  CloseFinalOutput();
  std::u16string error;
  // On failure FReplacement keeps its name, so DiscardReplacement can still delete the file; after
  // success the name is cleared and discarding does nothing.
  if (!RenameFile(FReplacement, FReplaced, error))
    throw EIOError(u"Cannot write the report to " + FOutFile + u": " + error);
  FReplacement.clear();
}

void TQvBaseReport::DiscardReplacement() {
  if (FReplacement.empty()) return;
  DeleteFile(FReplacement);
  FReplacement.clear();
}

// --- Platform services ------------------------------------------------------

int TQvBaseReport::ShellOpenFile(const std::u16string& FileName, int ShowCmd) {
  // The qualified name reaches the free function; unqualified, the call would find this method
  // again.
  return rtfreport::ShellOpenFile(FileName, ShowCmd);
}

std::u16string TQvBaseReport::CreateTmpFileName(const std::u16string& Prefix) {
  return rtfreport::CreateTmpFileName(Prefix);
}

}  // namespace rtfreport
