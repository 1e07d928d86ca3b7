// How the tool tells a failure: "rtfreport: CLASS: MESSAGE", on a second
// line where in the template the failing keyword stands, when the engine
// knows, and on a third the block that is open there when the keyword does
// not fit it. A batch puts the record before the class.
#pragma once

#include <string>

#include <rtfreport/rtfreport.h>

namespace rtfreport::cli {

std::string ErrorLines(const front::Error& e, const std::string& prefix = "");

// The same for the exception being handled. Call it only inside a catch
// block.
std::string CurrentErrorLines(const std::string& prefix = "");

}  // namespace rtfreport::cli
