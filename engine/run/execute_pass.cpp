// Pass 2: the command stream into the report. Text is copied, values
// printed, expression blocks evaluated; the scan and branch commands are in
// execute_blocks.cpp.
#include <algorithm>

#include <rtfreport/engine/core/dataset_ops.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/run/execute_pass.h>
#include <rtfreport/platform/ascii_case.h>
#include <rtfreport/platform/date_text.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

TQvExecutor::TQvExecutor(TQvRunContext& Settings, const TQvCommandStream& Stream,
                         std::string_view Template, TQvScans& Scans, bool& ManageResult,
                         TStream& Out, TQvScanEvents Events)
    : FSettings(Settings),
      FCmStream(Stream),
      FCommands(Stream),
      FPFile(Template),
      FScs(Scans),
      FManageResult(ManageResult),
      FOut(&Out),
      FEvents(Events),
      FValueWriter(Settings, Out),
      FEvaluator(Settings),
      FPrintVar(&Settings) {
  FEvaluator.SetFirstPassQuery([this] {
    const TQvScanInfo* info = FScs.CurrentScanInfo();
    return info == nullptr || info->FirstPass();
  });
}

TQvExecutor::~TQvExecutor() = default;

void TQvExecutor::ExecutePass() {
  FCommands.Rewind();
  RunCommands(INT32_MAX);
  if (FOnInsertionPoint) FOnInsertionPoint(0);
  if (FGuard != nullptr) CheckGroupsAtEnd();
}

void TQvExecutor::RunCommands(int32_t StopAt) {
  int32_t keywordAt = -1;
  try {
    DispatchCommands(StopAt, keywordAt);
  } catch (Exception& e) {
    e.AtKeyword(keywordAt);
    throw;
  }
}

// One loop and one switch: the dispatch runs once per command, so it stays
// in one function.
void TQvExecutor::DispatchCommands(int32_t StopAt, int32_t& KeywordAt) {
  for (;;) {
    if (FCommands.Offset() >= StopAt) return;
    const int32_t id = FCommands.ReadCommandHeader();
    if (id == cmEnd) return;
    switch (id) {
      case cmText:
      case cmGroupText:
        FCommands.SkipCommand();
        CopyTemplate(FCommands.LastPosition() - 1, FCommands.Position() - FCommands.LastPosition());
        break;
      case cmTableStart:
      case cmTableEnd:
        FCommands.SkipCommand();
        FInTable = id == cmTableStart;
        break;
      case cmMissedKeyword:
        WriteOut(FCommands.ReadMissedKeyword());
        break;
      case cmFontTable:
      case cmColorTable:
      case cmStyleSheet:
      case cmDocInfo:
        FCommands.SkipCommand();
        if (FOnInsertionPoint) FOnInsertionPoint(id);
        FOpenControlWordAt = -1;  // the table written there will end the word
        break;
      // The commands that print a keyword's value: a failure is that
      // keyword's, whose opening delimiter is where the record before ends.
      case cmVariable:
        KeywordAt = FCommands.LastPosition();
        PrintVariable();
        break;
      case cmNumber:
      case cmString:
      case cmBoolean:
      case cmDate:
        KeywordAt = FCommands.LastPosition();
        PrintConstant(id);
        break;
      case cmFieldDot:
      case cmFieldColon:
        KeywordAt = FCommands.LastPosition();
        PrintField();
        break;
      case cmExprStart:
        KeywordAt = FCommands.LastPosition();
        EvaluateBlock();
        break;
      case cmScan:
      case cmScanWhile:
        WatchGroups(false);
        StartScan();
        WatchGroups(true);
        break;
      case cmScanEntry: {
        WatchGroups(false);
        TQvBlockCommand cmd;
        FCommands.ReadBlock(cmd);
        FScs.SetCurrentScan(cmd.BlockNumber);
        WriteOut(cmd.KeywordCodes);
        WriteOut(cmd.TrailingCodes);
        WatchGroups(true);
        break;
      }
      case cmNextRecord: {
        FScs.SetCurrentScan(FCommands.ReadNextRecord());
        if (FScs.NotDataSetEof()) FScs.GoNext();
        if (const TQvScanInfo* info = FScs.CurrentScanInfo(); info != nullptr && info->IsWhile())
          FManageResult = false;
        break;
      }
      case cmScanFooter:
      case cmEndScan:
        WatchGroups(false);
        EndRepetition();
        WatchGroups(true);
        break;
      case cmBranch:
        WatchGroups(false);
        StartBranch();
        WatchGroups(true);
        break;
      case cmBranchEnd:
        WatchGroups(false);
        EndBranch();
        WatchGroups(true);
        break;
      default:
        FCommands.SkipCommand();
        break;
    }
    KeywordAt = -1;
  }
}

// --- Output --------------------------------------------------------------------------

namespace {

// Whether `text` ends in a control word (a backslash, letters, an optional
// signed number) with nothing after it to end the word. "\u" is left out:
// the character after its number is its stand-in, not a delimiter.
bool EndsInOpenControlWord(std::string_view text) {
  size_t i = text.size();
  while (i > 0 && IsAsciiDigit(text[i - 1])) --i;
  if (i < text.size() && i > 0 && text[i - 1] == '-') --i;
  const size_t nameEnd = i;
  while (i > 0 && IsAsciiLetter(text[i - 1])) --i;
  if (i == nameEnd || i == 0 || text[i - 1] != '\\') return false;
  if (nameEnd - i == 1 && text[i] == 'u' && nameEnd < text.size()) return false;
  // An odd run of backslashes: the last one starts the word, not "\\\\".
  size_t backslashes = 0;
  for (size_t j = i; j > 0 && text[j - 1] == '\\'; --j) ++backslashes;
  return backslashes % 2 == 1;
}

// A byte the reader would take as more of a control word's name or number.
// (A space is taken as the word's delimiter, as it always was.)
bool ContinuesControlWord(char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-';
}

}  // namespace

void TQvExecutor::CopyTemplate(int32_t Index, int32_t Count) {
  if (FClipTo != INT32_MAX) {  // a header group running again
    if (Index < FClipFrom) {
      Count -= FClipFrom - Index;
      Index = FClipFrom;
    }
    Count = std::min(Count, FClipTo - Index);
  }
  const auto size = static_cast<int32_t>(FPFile.size());
  if (Count <= 0 || Index < 0 || Index >= size) return;
  Count = std::min(Count, size - Index);
  // A keyword that printed nothing (a block keyword, an empty value) took
  // the place of the delimiter of the control word before it.
  if (FOpenControlWordAt >= 0 && Index != FOpenControlWordEnd &&
      ContinuesControlWord(FPFile[static_cast<size_t>(Index)]) &&
      FOut->Position() == FOpenControlWordAt)
    FOut->WriteBuffer(" ", 1);
  FOut->WriteBuffer(FPFile.data() + Index, Count);
  FOpenControlWordAt = -1;
  if (EndsInOpenControlWord(
          FPFile.substr(static_cast<size_t>(Index), static_cast<size_t>(Count)))) {
    FOpenControlWordAt = FOut->Position();
    FOpenControlWordEnd = Index + Count;
  }
}

void TQvExecutor::WriteOut(std::u16string_view Text) {
  // Block commands mostly have no codes to write, once per record.
  if (Text.empty()) return;
  FOutBuffer.clear();
  FSettings.CodePage().EncodeAppend(Text, FOutBuffer);
  FOut->WriteBuffer(FOutBuffer.data(), static_cast<int64_t>(FOutBuffer.size()));
}

void TQvExecutor::WriteOutBytes(std::string_view Bytes) {
  FOut->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

// --- Printing values -------------------------------------------------------------------

void TQvExecutor::PrintVariable() {
  const TQvRowContentView& row = FRowView;
  FCommands.ReadRowContent(FRowView);
  if (FSettings.GetVarNumber(row.Field) > 0) {
    FPrintVar.AssignVarName(row.Field);
    FValueWriter.WriteFormattedValue(FPrintVar.AsString(), row.fmt, row.sout);
  } else {
    WriteOut(FSettings.Options().Contains(qoClearMissedFields) ? row.sout : row.stestf);
  }
}

void TQvExecutor::PrintConstant(int32_t Id) {
  FCommands.ReadRowContent(FRow);
  switch (Id) {
    case cmNumber: {
      TQvReportVariable number(&FSettings);
      number.SetLocal(true);
      number.SetAsString(FRow.Field);
      number.SetDataType(qvdtNumber);
      FValueWriter.WriteFormattedValue(number.AsString(), FRow.fmt, FRow.sout);
      break;
    }
    case cmBoolean: {
      TQvFieldFormat format = FRow.fmt;
      // Without a format, printed as TrueValue / FalseValue.
      if (format.fmtnumber == fmtNOFORMAT) format.fmtnumber = fmtFBOOL;
      FValueWriter.WriteFormattedValue(FRow.Field, format, FRow.sout);
      break;
    }
    case cmDate: {
      const std::u16string& t = FRow.Field;
      const TDateTime date =
          EncodeDate(StrToInt(t.substr(1, 4)), StrToInt(t.substr(6, 2)), StrToInt(t.substr(9, 2)));
      FValueWriter.WriteFormattedValue(DateToStr(date, FSettings.FormatSettings()), FRow.fmt,
                                       FRow.sout);
      break;
    }
    default:
      FValueWriter.WriteFormattedValue(FRow.Field, FRow.fmt, FRow.sout);
      break;
  }
}

int32_t TQvExecutor::CachedAliasIndex(std::u16string_view Alias) {
  // Most field records of a run name the same one or two datasets.
  if (FLastAliasIndex >= 0 && Alias == FLastAlias) return FLastAliasIndex;
  const int32_t index = FSettings.AliasIndex(Alias);
  FLastAlias = Alias;
  FLastAliasIndex = index;
  return index;
}

TDataSet* TQvExecutor::ResolveFieldCommand() {
  const auto at = static_cast<size_t>(FCommands.Offset());
  if (at < FResolvedAt.size() && FResolvedAt[at] > 0) {
    const TResolvedField& known = FResolvedFields[static_cast<size_t>(FResolvedAt[at] - 1)];
    FRowView = known.Row;
    FCommands.ResumeAfterRecord(known.End, known.RecordStart);
    return known.DataSet;
  }
  TDataSet* dataSet = ReadFieldCommand();
  if (at >= FResolvedAt.size())
    FResolvedAt.resize(std::max(at + 1, static_cast<size_t>(FCmStream.Size()) + 1), 0);
  FResolvedFields.push_back(
      TResolvedField{FRowView, dataSet, FCommands.Offset(), FCommands.RecordStart()});
  FResolvedAt[at] = static_cast<int32_t>(FResolvedFields.size());
  return dataSet;
}

TDataSet* TQvExecutor::ReadFieldCommand() {
  TQvRowContentView& row = FRowView;
  FCommands.ReadRowContent(row);
  TDataSet* dataSet = FSettings.DataSetAt(CachedAliasIndex(row.Dalias));
  // The record stays as compiled: the resolution lives in FResolvedFields.
  if (!row.Defined) {
    const int32_t index = dataSet != nullptr ? FindFieldIndex(*dataSet, row.Field) : -1;
    row.NField = index;
    row.DefinedType = index >= 0 ? rcdata : rcsimple;
    row.Defined = true;
  }
  if (row.NField < 0 || row.DefinedType != rcdata || dataSet == nullptr ||
      row.NField >= dataSet->FieldCount())
    return nullptr;
  return dataSet;
}

void TQvExecutor::PrintField() {
  TDataSet* dataSet = ResolveFieldCommand();
  const TQvRowContentView& row = FRowView;
  if (dataSet == nullptr) {
    WriteOut(FSettings.Options().Contains(qoClearMissedFields) ? row.sout : row.stestf);
    return;
  }
  // A dataset without records prints its fields blank. One that stands at
  // its end after its scan (or LAST) is on its last record: the field prints
  // that record, as an expression reading it does.
  if (dataSet->Eof() && dataSet->RecordCount() == 0) {
    WriteOut(u" ");
    WriteOut(row.sout);
    return;
  }
  FValueWriter.WriteFieldValue(dataSet->Fields(row.NField), row.fmt, row.sout);
}

}  // namespace rtfreport
