// The format-neutral base of the report component: report variables, the
// template buffer, the command stream, and the temporary and final outputs
// that a run writes into. It is what the layers below read their settings
// from (TQvRunContext).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/component.h>
#include <rtfreport/platform/format_settings.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/string_list.h>

namespace rtfreport {

// The largest template: positions in it are 32-bit. A larger file or
// buffer is refused with EIOError "Template too large: ...".
inline constexpr int32_t kMaxTemplateBytes = INT32_MAX;

class TQvUDFList;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TQvBaseReport : public TComponent, public TQvRunContext {
 public:
  explicit TQvBaseReport(TComponent* AOwner = nullptr);
  ~TQvBaseReport() override;
  const char16_t* ClassName() const override { return u"TQvBaseReport"; }

  static constexpr int32_t Version() { return 310; }

  // --- Properties ---------------------------------------------------------
  const std::u16string& InFile() const { return FInFile; }
  void SetInFile(const std::u16string& value);
  const std::u16string& OutFile() const { return FOutFile; }
  void SetOutFile(const std::u16string& value);
  const std::u16string& TrueValue() const override { return FTrueValue; }
  void SetTrueValue(const std::u16string& value);
  const std::u16string& FalseValue() const override { return FFalseValue; }
  void SetFalseValue(const std::u16string& value);
  char16_t DecimalRTerminator() const override { return FDecimalRTerminator; }
  void SetDecimalRTerminator(char16_t value) { FDecimalRTerminator = value; }
  char16_t DecimalRSeparator() const override { return FDecimalRSeparator; }
  void SetDecimalRSeparator(char16_t value) { FDecimalRSeparator = value; }
  bool UnicodeByDefault() const override { return FUnicodeByDefault; }
  void SetUnicodeByDefault(bool value) { FUnicodeByDefault = value; }
  bool ValuesInUnicode() const override { return FValuesInUnicode; }
  TQvUDFList* UDFList() const override { return FUDFList; }
  void SetUDFList(TQvUDFList* value);
  // Raises what SetUDFList raises for value: EIllegalFunctionUse during a
  // run, or for a list of another Version.
  void CheckUDFList(const TQvUDFList* value) const;
  const TNotifyEvent& OnFinished() const { return FOnFinished; }
  void SetOnFinished(TNotifyEvent fn) { FOnFinished = std::move(fn); }

  // The locale settings captured at construction; the tool replaces them
  // with a named locale.
  const TFormatSettings& FormatSettings() const override { return FmtSett; }
  void SetFormatSettings(const TFormatSettings& fs) { FmtSett = fs; }
  // The code page of the template and the output: the one set here, else
  // the one the template declares (\ansicpgN, when supported), else 1252.
  // Setting it is refused while a run is in progress (EIOError).
  const TCodePage& CodePage() const override { return *FActivePage; }
  void SetCodePage(int codePage);
  bool CodePageSet() const { return FCodePageSet; }

  // --- Report variables ---------------------------------------------------
  TQvVarList& VarList() override { return *FVarList; }
  const TQvVarList& VarList() const override { return *FVarList; }
  void SetVarList(const TQvVarList& value) { FVarList->Assign(value); }
  void CreateVar(const std::u16string& Name, const std::u16string& Value) override;
  void CreateVar(const std::u16string& Name, const char16_t* Value) {
    CreateVar(Name, std::u16string(Value));
  }
  void CreateVar(const std::u16string& Name, double Value);
  void CreateVar(const std::u16string& Name, long double Value) override;
  void CreateVar(const std::u16string& Name, TDateTime Value, bool IgnoreTime);
  void CreateVar(const std::u16string& Name, bool Value);
  void FreeVar(const std::u16string& Name);
  void ClearVars();
  // A trap, kept because callers rely on it: the result is ONE view that
  // the report owns and that every call re-points to the name asked for.
  //   TQvReportVariable& a = report.VarByName(u"a");
  //   TQvReportVariable& b = report.VarByName(u"b");  // a now shows "b" too
  // Use the reference right away, before the next call, or set values with
  // CreateVar (or the front door's Report::Set), which has no such view.
  TQvReportVariable& VarByName(const std::u16string& VarName);
  // 1-based number of the first line named `ident` (not trimmed); 0 if none.
  int GetVarNumber(std::u16string_view ident) const override;

  // --- Template buffer ----------------------------------------------------
  // The bytes become the template of every run until FreeTemplate or a
  // change of InFile. More than kMaxTemplateBytes raise EIOError.
  void SetTemplateBuffer(std::string Buffer);
  void SetTemplateBuffer(const void* Buffer, int32_t Size);
  void FreeTemplate();
  bool TemplateLoaded() const { return FTmLoaded; }

  // --- Helpers ------------------------------------------------------------
  static bool Letter(char16_t Ch) {
    return (Ch >= u'A' && Ch <= u'Z') || (Ch >= u'a' && Ch <= u'z');
  }
  static bool Digit(char16_t Ch) { return Ch >= u'0' && Ch <= u'9'; }
  // True when S holds no digit other than "0".
  static bool ZeroOut(std::u16string_view S);

  // Opens a document with the desktop's default application; the result is
  // the shell's code (greater than 32 means success).
  virtual int ShellOpenFile(const std::u16string& FileName, int ShowCmd);
  // A new unique empty file in the user's temporary directory.
  virtual std::u16string CreateTmpFileName(const std::u16string& Prefix);

  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DefineProperties(TFiler& Filer) override;

  // The compiled command stream of the run in progress (its string pool).
  const TQvCommandStream& CommandStream() const override { return FCommands; }
  TQvCommandStream& CommandStream() override { return FCommands; }
  TObject* ReportObject() override { return this; }

 protected:
  // --- Template buffer, for the run ---
  void LoadTemplate();
  // The template of the run in progress.
  std::string_view TemplateBytes() const { return std::string_view(FPFile).substr(0, Flent); }

  // A template declaring code page `Declared` (0 for none) is read and
  // written in it unless a page was set. Returns the font charset of the
  // declared page (0 when it declares none the engine knows).
  int32_t UseTemplateCodePage(int32_t Declared);

  // --- Outputs ---
  void OpenTempOutput();
  void UseTempOutput() { FOutf = FTmpStream.get(); }
  void DetachOutput() { FOutf = nullptr; }
  // Opens the report's file, or the replacement file when there is one.
  void OpenFinalOutput();
  void CloseFinalOutput();
  // A report that replaces a regular file (or makes a new one) is written
  // to a file of its own next to it and renamed over it once whole, so a
  // failed run leaves the previous report as it was. Begin makes that file;
  // Commit closes the output and renames it (EIOError when it cannot);
  // Discard removes it.
  void BeginReplacement();
  void CommitReplacement();
  void DiscardReplacement();
  void CloseTempOutput();
  void WriteOutBytes(std::string_view Bytes);

  std::unique_ptr<TQvVarList> FVarList;
  std::unique_ptr<TQvReportVariable> FReportVariable;
  std::u16string FTrueValue = u"True";
  std::u16string FFalseValue = u"False";
  char16_t FDecimalRTerminator = u'=';
  char16_t FDecimalRSeparator = u'-';
  TQvUDFList* FUDFList = nullptr;
  std::u16string FInFile;
  std::u16string FOutFile;
  std::unique_ptr<TStringList> FInDList;
  bool FInDListOneCharExists = false;
  bool FExecute = false;
  TNotifyEvent FOnFinished;
  std::string FPFile;
  bool FTmLoaded = false;
  int32_t Flent = -1;
  std::unique_ptr<TStream> FTmpStream;
  std::u16string FTmpFileName;
  TStream* FOutStream = nullptr;
  bool FUseStream = false;
  TStream* FOutf = nullptr;
  std::unique_ptr<TStream> FOutfOwned;  // the final output file while it is open
  bool FOutfCreated = false;
  std::u16string FReplacement;  // the file that will replace ...
  std::u16string FReplaced;     // ... this one: FOutFile, or where its link leads
  TQvCommandStream FCommands;
  TFormatSettings FmtSett;
  bool FUnicodeByDefault = false;
  bool FValuesInUnicode = false;             // for the run in progress
  std::unique_ptr<TCodePage> FCodePage;      // the property
  bool FCodePageSet = false;                 // ... set by the caller
  std::unique_ptr<TCodePage> FTemplatePage;  // the last template's own
  const TCodePage* FActivePage = nullptr;
};

}  // namespace rtfreport
