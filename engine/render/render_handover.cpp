#include "engine/render/render_handover.h"

#include "platform/stream.h"

namespace rtfreport {

void MergeRtfFragment(TQvReportSettings&, TStream& Out, std::string_view Fragment, bool) {
  Out.WriteBytes(Fragment);
}

}  // namespace rtfreport
