// The progress line a batch shows on a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace rtfreport::cli {

// "412/830 reports, 95.3 per second, 0:04 left" after `seconds` of work;
// the rate and the time left only once there is a rate to tell
// (h:mm:ss beyond an hour).
std::string ProgressLine(int64_t done, int64_t total, double seconds);

}  // namespace rtfreport::cli
