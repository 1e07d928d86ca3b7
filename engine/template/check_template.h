// The names a compiled template uses that nothing provides: report
// variables that do not exist, field references whose dataset or field does
// not, and function keywords naming no function (which the compile pass
// collected). Variables that VAR and the accumulators create while the
// report runs count as provided.
#pragma once

#include <span>
#include <vector>

#include "engine/core/command_stream.h"
#include "engine/core/report_settings.h"
#include "engine/template/missing_name.h"

namespace rtfreport {

// Each name once, at its first place, in template order.
std::vector<TQvMissingName> CollectMissingNames(TQvCommandStream& Stream,
                                                const TQvReportSettings& Settings,
                                                std::span<const TQvMissingName> MissedFunctions);

}  // namespace rtfreport
