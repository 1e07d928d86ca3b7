#include <string>
#include <vector>

#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/render/qvstream.h>
#include <rtfreport/engine/render/render_handover.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/string_list.h>

namespace rtfreport {

namespace {

// The merge tables start from the report's header tables, in the output
// code page.
template <typename Table>
void Seed(const TStringList* List, const TCodePage& Page, Table& Into) {
  if (List == nullptr) return;
  std::string bytes;
  for (int i = 0; i < List->Count(); ++i) {
    bytes.clear();
    Page.EncodeAppend(List->Strings(i), bytes);
    Into.Add(bytes);
  }
}

// The report's table becomes the merge table. Most merges bring nothing
// new, and then the list is left as it is.
template <typename Table>
void WriteBack(const Table& From, const TCodePage& Page, TStringList* List) {
  if (List == nullptr) return;
  std::vector<std::u16string> entries;
  entries.reserve(static_cast<size_t>(From.Count()));
  bool same = From.Count() == List->Count();
  for (int32_t i = 0; i < From.Count(); ++i) {
    entries.push_back(Page.Decode(From.GetString(i)));
    same = same && entries.back() == List->Strings(i);
  }
  if (same) return;
  List->Clear();
  for (std::u16string& entry : entries) List->Add(std::move(entry));
}

}  // namespace

void MergeRtfFragment(TQvRunContext& Report, TStream& Out, std::string_view Fragment,
                      bool KeepLastPar) {
  TQvStream merge(Report, Fragment);
  merge.SetOutStream(&Out);
  const TCodePage& page = Report.CodePage();
  Seed(Report.RTFFont(), page, merge.FontTable());
  Seed(Report.RTFColor(), page, merge.ColorTable());
  Seed(Report.RTFStyle(), page, merge.StyleTable());
  merge.Process(KeepLastPar);
  WriteBack(merge.FontTable(), page, Report.RTFFont());
  WriteBack(merge.ColorTable(), page, Report.RTFColor());
  WriteBack(merge.StyleTable(), page, Report.RTFStyle());
}

}  // namespace rtfreport
