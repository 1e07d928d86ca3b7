#include "engine/render/render_handover.h"

#include <string>

#include "engine/core/qvbasertfreport.h"
#include "engine/render/txt2rtf.h"
#include "platform/dataset.h"
#include "platform/stream.h"

namespace rtfreport {

namespace {

void WriteTextThenTrailing(TQvBaseRTFReport& report, TStream& out, std::u16string_view text,
                           std::u16string_view trailing) {
  std::string bytes;
  AppendTxt2Rtf(bytes, text, report.CodePage(), report.UnicodeByDefault());
  report.CodePage().EncodeAppend(trailing, bytes);
  out.WriteBytes(bytes);
}

}  // namespace

void WriteImageFile(TQvBaseRTFReport& Report, TStream& Out, std::u16string_view FileName,
                    const TQvFieldFormat&, std::u16string_view Trailing) {
  WriteTextThenTrailing(Report, Out, FileName, Trailing);
}

void WriteImageBlob(TQvBaseRTFReport& Report, TStream& Out, TField&, const TQvFieldFormat&,
                    std::u16string_view Trailing) {
  WriteTextThenTrailing(Report, Out, {}, Trailing);
}

void WriteHyperlink(TQvBaseRTFReport& Report, TStream& Out, std::u16string_view Text,
                    std::u16string_view Trailing) {
  WriteTextThenTrailing(Report, Out, Text, Trailing);
}

void MergeRtfFragment(TQvBaseRTFReport&, TStream& Out, std::string_view Fragment, bool) {
  Out.WriteBytes(Fragment);
}

}  // namespace rtfreport
