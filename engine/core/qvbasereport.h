// The format-neutral base of the report component: report variables, the
// template buffer and its position, the command stream, and the temporary and
// final outputs that both passes share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/command_stream.h"
#include "engine/core/conscom.h"
#include "engine/core/qvvariables.h"
#include "platform/codepage.h"
#include "platform/component.h"
#include "platform/format_settings.h"
#include "platform/stream.h"
#include "platform/string_list.h"

namespace rtfreport {

class TQvUDFList;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TQvBaseReport : public TComponent {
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
  const std::u16string& TrueValue() const { return FTrueValue; }
  void SetTrueValue(const std::u16string& value);
  const std::u16string& FalseValue() const { return FFalseValue; }
  void SetFalseValue(const std::u16string& value);
  char16_t DecimalRTerminator() const { return FDecimalRTerminator; }
  void SetDecimalRTerminator(char16_t value) { FDecimalRTerminator = value; }
  char16_t DecimalRSeparator() const { return FDecimalRSeparator; }
  void SetDecimalRSeparator(char16_t value) { FDecimalRSeparator = value; }
  bool UnicodeByDefault() const { return FUnicodeByDefault; }
  void SetUnicodeByDefault(bool value) { FUnicodeByDefault = value; }
  TQvUDFList* UDFList() const { return FUDFList; }
  void SetUDFList(TQvUDFList* value);
  const TNotifyEvent& OnFinished() const { return FOnFinished; }
  void SetOnFinished(TNotifyEvent fn) { FOnFinished = std::move(fn); }

  // The locale settings captured at construction; the tool replaces them
  // with a named locale.
  const TFormatSettings& FormatSettings() const { return FmtSett; }
  void SetFormatSettings(const TFormatSettings& fs) { FmtSett = fs; }
  // The single-byte code page of the template and the output (1252 unless
  // changed).
  const TCodePage& CodePage() const { return *FCodePage; }
  void SetCodePage(int codePage);

  // --- Report variables ---------------------------------------------------
  TQvVarList& VarList() { return *FVarList; }
  const TQvVarList& VarList() const { return *FVarList; }
  void SetVarList(const TQvVarList& value) { FVarList->Assign(value); }
  void CreateVar(const std::u16string& Name, const std::u16string& Value);
  void CreateVar(const std::u16string& Name, const char16_t* Value) {
    CreateVar(Name, std::u16string(Value));
  }
  void CreateVar(const std::u16string& Name, double Value);
  void CreateVar(const std::u16string& Name, long double Value);
  void CreateVar(const std::u16string& Name, TDateTime Value, bool IgnoreTime);
  void CreateVar(const std::u16string& Name, bool Value);
  void FreeVar(const std::u16string& Name);
  void ClearVars();
  TQvReportVariable& VarByName(const std::u16string& VarName);
  // 1-based number of the first line named `ident` (not trimmed); 0 if none.
  int GetVarNumber(std::u16string_view ident) const;

  // --- Template buffer ----------------------------------------------------
  // The bytes become the template of every run until FreeTemplate or a
  // change of InFile.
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
  // Dataset position that an alias names, or -1.
  virtual int32_t AliasIndex(std::u16string_view Alias) const = 0;
  // Quoted strings inside keywords: which characters open one, which closes
  // what, and whether a whole text is one quoted literal.
  virtual bool IsQuoteChar(char16_t Ch) const = 0;
  virtual bool IsClosingQuote(char16_t OpenCh, char16_t Ch) const = 0;
  virtual bool IsQuotedLiteral(std::u16string_view S) const = 0;

  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DefineProperties(TFiler& Filer) override;

  // --- For the renderers, during a run ---
  // Writes text converted to the output code page to the current output.
  void WriteOut(std::u16string_view Text);
  // Writes bytes as they are.
  void WriteOutBytes(std::string_view Bytes);
  // The compiled command stream of the run in progress (its string pool).
  const TQvCommandStream& CommandStream() const { return FCm; }
  TQvCommandStream& CommandStream() { return FCm; }

 protected:
  // --- Template buffer, for the passes ---
  void LoadTemplate();
  bool AtTemplateEnd() const { return Flent < Fpnt; }
  void SkipTemplate(int32_t N) { Fpnt += N; }
  // Writes Count template bytes from 0-based Index to the current output.
  void CopyTemplate(int32_t Index, int32_t Count);

  void OpenTempOutput();
  void UseTempOutput() { FOutf = FTmpStream.get(); }
  void DetachOutput() { FOutf = nullptr; }
  void OpenFinalOutput();
  void CloseFinalOutput();
  void CloseTempOutput();

  TQvCommandStream& Cm() { return FCm; }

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
  int32_t Fpnt = 0;
  int32_t Flent = -1;
  int32_t FLastBoundaryPnt = -1;
  int32_t FKwdPnt = -1;
  const int32_t FSzi = 4;
  std::unique_ptr<TStream> FTmpStream;
  std::u16string FTmpFileName;
  TStream* FOutStream = nullptr;
  bool FUseStream = false;
  TStream* FOutf = nullptr;
  std::unique_ptr<TStream> FOutfOwned;  // the final output file while it is open
  bool FOutfCreated = false;
  int32_t FiifNumber = 0;
  TQvCommandStream FCm{Fpnt};
  TFormatSettings FmtSett;
  bool FUnicodeByDefault = false;
  std::unique_ptr<TCodePage> FCodePage;
  std::string FOutBuffer;  // scratch for WriteOut's conversion
};

}  // namespace rtfreport
