// The rtfreport tool as a function, so tests can run it in-process.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace rtfreport::cli {

// Runs the tool with `args` (without the program name); returns the exit
// status: 0 success, 1 the report failed, 2 usage or data file error.
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace rtfreport::cli
