// Setting up a report as the command line says: its settings and its
// variables. The batch gives each of its reports the same.
#pragma once

#include "cli/cli_options.h"

namespace rtfreport {
class VUdORO;
}

namespace rtfreport::cli {

// Locale, code page, texts of booleans, language, charset, resolution,
// Unicode and report options; EUsageError for one that cannot be used.
void ApplySettings(VUdORO& report, const CliOptions& o);
// The -v variables, typed; EUsageError for a value that is not of its type.
void CreateVariables(VUdORO& report, const CliOptions& o);

}  // namespace rtfreport::cli
