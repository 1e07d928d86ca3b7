// Pass 2: the command stream into the temporary output.
#include "engine/core/vudoro.h"

namespace rtfreport {

void VUdORO::ExecutePass() {
  for (;;) {
    FCm.ReadCommandHeader();
    switch (FCm.CmLastId()) {
      case cmEnd:
        AddOutTab(0);
        return;
      case cmText:
      case cmGroupText:
        FCm.SkipCommand();
        CopyTemplate(FCm.CmLastFpnt() - 1, Fpnt - FCm.CmLastFpnt());
        break;
      case cmFontTable:
      case cmColorTable:
      case cmStyleSheet:
      case cmDocInfo:
        FCm.SkipCommand();
        AddOutTab(FCm.CmLastId());
        break;
      default:
        FCm.SkipCommand();
        break;
    }
  }
}

}  // namespace rtfreport
