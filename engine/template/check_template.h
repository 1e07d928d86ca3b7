// The names a compiled template uses that nothing provides: report
// variables that do not exist, datasets not given, fields their dataset
// lacks, and what the reader and the compile pass found on their way
// (functions naming nothing, unreadable keywords, backslashes that open no
// keyword). Variables that VAR and the accumulators create while the
// report runs count as provided.
#pragma once

#include <span>
#include <vector>

#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/template/missing_name.h>

namespace rtfreport {

// Each name once, at its first place, in template order; `Found` joins
// them. What the run would raise before it reads a record, the walk raises
// too (with the same message): a type mismatch between operands whose types
// are known (constants, fields of the datasets given), an FDTM picture that
// names no variable. The exception then carries where that keyword stands.
std::vector<TQvMissingName> CollectMissingNames(TQvCommandStream& Stream,
                                                const TQvRunContext& Settings,
                                                std::span<const TQvMissingName> Found);

}  // namespace rtfreport
