// Pass 1: the template into the command stream.
#include "engine/core/vudoro.h"

namespace rtfreport {

// The reader writes the text, table, group and header-table commands on its
// way from one keyword to the next. Until keywords are compiled, a keyword
// stays in the report as the text it was typed as.
void VUdORO::CompilePass() {
  std::u16string text, codes;
  while (!AtTemplateEnd()) {
    const std::u16string raw = NextKeyword();
    if (!raw.empty()) {
      FErrKwdPnt = FKwdPnt;
      CleanKeyword(raw, text, codes);
    }
    FCm.WriteText();
    FErrKwdPnt = -1;
  }
}

}  // namespace rtfreport
