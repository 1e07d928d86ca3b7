// A whole file's bytes, for the tool's own reads of its template.
#pragma once

#include <string>

namespace rtfreport::cli {

// Empty when the file cannot be read: callers have had the engine read it
// already, which reports such a failure itself.
std::string FileBytes(const std::string& path);

}  // namespace rtfreport::cli
