// Runs the tool in this process, as `main` would with these arguments,
// capturing what it writes to standard output and error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace rtfreport::test {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

ToolRun RunTool(const std::vector<std::string>& args);

// What was written to a temporary file `f`, which is closed.
std::string DrainFile(std::FILE* f);

}  // namespace rtfreport::test
