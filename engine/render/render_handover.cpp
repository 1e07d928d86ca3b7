#include "engine/render/render_handover.h"

#include <string>

#include "engine/core/report_settings.h"
#include "engine/render/txt2rtf.h"
#include "platform/dataset.h"
#include "platform/stream.h"

namespace rtfreport {

namespace {

void WriteTextThenTrailing(TQvReportSettings& report, TStream& out, std::u16string_view text,
                           std::u16string_view trailing) {
  std::string bytes;
  AppendTxt2Rtf(bytes, text, report.CodePage(), report.UnicodeByDefault(),
                report.ValuesInUnicode());
  report.CodePage().EncodeAppend(trailing, bytes);
  out.WriteBytes(bytes);
}

}  // namespace

void WriteImageFile(TQvReportSettings& Report, TStream& Out, std::u16string_view FileName,
                    const TQvFieldFormat&, std::u16string_view Trailing) {
  WriteTextThenTrailing(Report, Out, FileName, Trailing);
}

void WriteImageBlob(TQvReportSettings& Report, TStream& Out, TField&, const TQvFieldFormat&,
                    std::u16string_view Trailing) {
  WriteTextThenTrailing(Report, Out, {}, Trailing);
}

void WriteHyperlink(TQvReportSettings& Report, TStream& Out, std::u16string_view Text,
                    std::u16string_view Trailing) {
  WriteTextThenTrailing(Report, Out, Text, Trailing);
}

void MergeRtfFragment(TQvReportSettings&, TStream& Out, std::string_view Fragment, bool) {
  Out.WriteBytes(Fragment);
}

}  // namespace rtfreport
