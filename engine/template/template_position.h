// Where something stands in a template, told the way a template designer
// can find it in a word processor: the number of its paragraph and the
// visible text around it, e.g.
//   paragraph 12: …Dear \Customer.Nmae\, thank you…
// Only computed when an error is reported, so it walks the RTF from the
// start each time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/platform/codepage.h>

namespace rtfreport {

struct TQvTemplatePlace {
  // 1-based; paragraph and cell marks before the position are counted.
  int32_t Paragraph = 0;
  // Visible text of the paragraph before the position and from it on,
  // blanks collapsed, cut to a few words each.
  std::u16string Before;
  std::u16string After;
  bool BeforeCut = false;  // the paragraph goes on before `Before`
  bool AfterCut = false;   // ... and after `After`
};

// `Position` is a 1-based byte index into `Template`; false when it lies
// outside.
bool LocateTemplatePosition(std::string_view Template, int32_t Position, const TCodePage& CodePage,
                            TQvTemplatePlace& Place);

// "paragraph N: " + the text around the position, with "…" where the
// paragraph was cut; empty when the position lies outside the template.
std::u16string DescribeTemplatePosition(std::string_view Template, int32_t Position,
                                        const TCodePage& CodePage);

// Paragraph numbers of many positions, as DescribeTemplatePosition counts
// them, after one walk over the template.
class TQvParagraphIndex {
 public:
  TQvParagraphIndex(std::string_view Template, const TCodePage& CodePage);
  // 1-based; 0 for a position before the template.
  int32_t ParagraphOf(int32_t Position) const;

 private:
  std::vector<size_t> FMarks;  // 0-based indexes of the paragraph marks
};

}  // namespace rtfreport
