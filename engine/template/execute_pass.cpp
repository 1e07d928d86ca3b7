// Pass 2: the command stream into the temporary output. Text is copied,
// values printed, expression blocks evaluated; the scan and branch commands
// are in execute_blocks.cpp.
#include "engine/core/dataset_ops.h"
#include "engine/core/vudoro.h"
#include "engine/expr/expr_evaluator.h"
#include "engine/render/value_writer.h"
#include "platform/date_text.h"
#include "platform/date_time.h"
#include "platform/ustring.h"

namespace rtfreport {

// Sets up the helpers and caches for one run, then dispatches commands until cmEnd. Each case must
// consume the rest of its record, since the next round reads a header at once. Scans repeat by
// moving the stream's position back, so the same commands pass through this loop once per record.
void VUdORO::ExecutePass() {
  FValueWriter = std::make_unique<TQvValueWriter>(*this, *FOutf);
  FEvaluator = std::make_unique<TQvExprEvaluator>(*this);
  // The scan is looked up when the evaluator asks, not now, so the answer follows whichever scan
  // is current. Outside any scan it is always a first pass.
  FEvaluator->SetFirstPassQuery([this] {
    const TQvScanInfo* info = FScs->CurrentScanInfo();
    return info == nullptr || info->FirstPass();
  });
  FExprCmd = std::make_unique<TQvExprStartCommand>();
  FPrintVar = std::make_unique<TQvReportVariable>(this);
  // These caches hold dataset indexes, dataset pointers and stream positions of an earlier run,
  // which must not be used for this one.
  FLastAlias.clear();
  FLastAliasIndex = -1;
  FResolvedFields.clear();
  for (;;) {
    FCm.ReadCommandHeader();
    const int32_t id = FCm.CmLastId();
    switch (id) {
      case cmEnd:
        AddOutTab(0);
        return;
      case cmText:
      case cmGroupText:
        FCm.SkipCommand();
        // Fpnt is read after the skip, and the start is made 0-based: with CmLastFpnt 11 and Fpnt
        // 25 the call passes 10 and 14.
        CopyTemplate(FCm.CmLastFpnt() - 1, Fpnt - FCm.CmLastFpnt());
        break;
      case cmTableStart:
        FCm.SkipCommand();
        FInTable = true;
        break;
      case cmTableEnd:
        FCm.SkipCommand();
        FInTable = false;
        break;
      case cmMissedKeyword:
        WriteOut(FCm.ReadMissedKeyword());
        break;
      case cmFontTable:
      case cmColorTable:
      case cmStyleSheet:
      case cmDocInfo:
        FCm.SkipCommand();
        AddOutTab(id);
        break;
      case cmVariable:
        FErrKwdPnt = FCm.CmLastFpnt();
        PrintVariable();
        break;
      case cmNumber:
      case cmString:
      case cmBoolean:
      case cmDate:
        FErrKwdPnt = FCm.CmLastFpnt();
        PrintConstant(id);
        break;
      case cmFieldDot:
      case cmFieldColon:
        FErrKwdPnt = FCm.CmLastFpnt();
        PrintField();
        break;
      case cmExprStart:
        FErrKwdPnt = FCm.CmLastFpnt();
        EvaluateBlock();
        break;
      case cmScan:
      case cmScanWhile:
        StartScan();
        break;
      case cmScanEntry: {
        TQvBlockCommand cmd;
        FCm.ReadBlock(cmd);
        // The keyword codes are written on the way into the scan only; for further records
        // RepeatScan writes just the entry's trailing codes.
        WriteOut(cmd.KeywordCodes);
        WriteOut(cmd.TrailingCodes);
        FScs->SetCurrentScan(cmd.BlockNumber);
        break;
      }
      case cmNextRecord: {
        // The scan must be made current first, because the end test and GoNext act on the current
        // scan.
        FScs->SetCurrentScan(FCm.ReadNextRecord());
        if (FScs->NotDataSetEof()) FScs->GoNext();
        // A conditional scan starts its next round with the condition cleared, so a condition
        // block evaluated afterwards has to set it again.
        if (const TQvScanInfo* info = FScs->CurrentScanInfo(); info != nullptr && info->IsWhile())
          FManageResult = false;
        break;
      }
      case cmScanFooter:
      // A scan with a footer repeats from the footer. Once it is completed there, its cmEndScan
      // comes through the same method, which then writes its codes without firing Eof again.
      case cmEndScan:
        EndRepetition();
        break;
      case cmBranch:
        StartBranch();
        break;
      case cmBranchEnd:
        EndBranch();
        break;
      default:
        FCm.SkipCommand();
        break;
    }
    // An exception leaves the loop before this line, so FErrKwdPnt still holds the position of the
    // command that failed.
    FErrKwdPnt = -1;
  }
}

// --- Printing values -------------------------------------------------------------------

void VUdORO::PrintVariable() {
  const TQvRowContentView& row = FRowView;
  FCm.ReadRowContent(FRowView);
  // One variable object serves all prints and is renamed each time. An unknown name prints no
  // value: only sout is written with qoClearMissedFields, otherwise stestf.
  if (GetVarNumber(row.Field) > 0) {
    FPrintVar->SetVarName(std::u16string(row.Field));
    FValueWriter->WriteFormattedValue(FPrintVar->AsString(), row.fmt, row.sout);
  } else {
    WriteOut(Options().Contains(qoClearMissedFields) ? row.sout : row.stestf);
  }
}

void VUdORO::PrintConstant(int32_t Id) {
  FCm.ReadRowContent(FRow);
  switch (Id) {
    case cmNumber: {
      TQvReportVariable number(this);
      number.SetLocal(true);
      number.SetAsString(FRow.Field);
      number.SetDataType(qvdtNumber);
      FValueWriter->WriteFormattedValue(number.AsString(), FRow.fmt, FRow.sout);
      break;
    }
    case cmBoolean: {
      TQvFieldFormat format = FRow.fmt;
      // Changes a local copy, so the format in FRow stays as read; a format number given in the
      // template wins.
      if (format.fmtnumber == 0) format.fmtnumber = 10;  // printed as TrueValue / FalseValue
      FValueWriter->WriteFormattedValue(FRow.Field, format, FRow.sout);
      break;
    }
    case cmDate: {
      const std::u16string& t = FRow.Field;
      // The parts are taken by position: "{2024-03-05}" gives 2024 from index 1, 03 from index 6
      // and 05 from index 9. The characters at 0, 5 and 8 are not looked at.
      const TDateTime date =
          EncodeDate(StrToInt(t.substr(1, 4)), StrToInt(t.substr(6, 2)), StrToInt(t.substr(9, 2)));
      FValueWriter->WriteFormattedValue(DateToStr(date, FmtSett), FRow.fmt, FRow.sout);
      break;
    }
    default:
      FValueWriter->WriteFormattedValue(FRow.Field, FRow.fmt, FRow.sout);
      break;
  }
}

int32_t VUdORO::CachedAliasIndex(std::u16string_view Alias) {
  // Most field records of a run name the same one or two datasets.
  if (FLastAliasIndex >= 0 && Alias == FLastAlias) return FLastAliasIndex;
  // A negative index is stored but never served from the cache, so an unknown alias is looked up
  // again each time.
  const int32_t index = AliasIndex(Alias);
  FLastAlias = Alias;
  FLastAliasIndex = index;
  return index;
}

// Remembers each field command by its stream position, as a field in a scan's body is met again
// for every record. A hit must leave FRowView and the stream just as a real read would, hence the
// stored end positions. Null results are remembered too.
TDataSet* VUdORO::ResolveFieldCommand() {
  const int32_t at = FCm.Position();
  if (const auto known = FResolvedFields.find(at); known != FResolvedFields.end()) {
    FRowView = known->second.Row;
    FCm.ResumeAfterRecord(known->second.End, known->second.CmPos);
    return known->second.DataSet;
  }
  TDataSet* dataSet = ReadFieldCommand();
  FResolvedFields.emplace(at, TResolvedField{FRowView, dataSet, FCm.Position(), FCm.CmPos()});
  return dataSet;
}

TDataSet* VUdORO::ReadFieldCommand() {
  TQvRowContentView& row = FRowView;
  FCm.ReadRowContent(row);
  TDataSet* dataSet = DataSetAt(CachedAliasIndex(row.Dalias));
  // The first read looks the field up by name and patches the outcome into the stream, found or
  // not, so later reads of the record skip the search.
  if (!row.Defined) {
    const int32_t index = dataSet != nullptr ? FindFieldIndex(*dataSet, row.Field) : -1;
    row.NField = index;
    row.DefinedType = index >= 0 ? rcdata : rcsimple;
    row.Defined = true;
    FCm.PatchFieldResolution(row.NField, row.DefinedType, true);
  }
  // The index may come from the stream rather than from the search above, so it is checked against
  // the dataset's present field count.
  if (row.NField < 0 || row.DefinedType != rcdata || dataSet == nullptr ||
      row.NField >= dataSet->FieldCount())
    return nullptr;
  return dataSet;
}

void VUdORO::PrintField() {
  TDataSet* dataSet = ResolveFieldCommand();
  const TQvRowContentView& row = FRowView;
  if (dataSet == nullptr) {
    WriteOut(Options().Contains(qoClearMissedFields) ? row.sout : row.stestf);
    return;
  }
  // Past the last record there is no value to show; a blank takes its place, followed by the
  // trailing codes.
  if (dataSet->Eof()) {
    WriteOut(u" ");
    WriteOut(row.sout);
    return;
  }
  FValueWriter->WriteFieldValue(dataSet->Fields(row.NField), row.fmt, row.sout);
}

}  // namespace rtfreport
