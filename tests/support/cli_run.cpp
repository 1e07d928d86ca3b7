/*
 * Runs the tool against two temporary files that take the place of its output streams.
 */
#include "support/cli_run.h"

#include <cstdio>

#include "cli/cli.h"

namespace rtfreport::test {

std::string DrainFile(std::FILE* f) {
  // After writing, the position is at the end; reading from there would give nothing.
  std::rewind(f);
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  return text;
}

ToolRun RunTool(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = cli::RunCli(args, out, err);
  return ToolRun{status, DrainFile(out), DrainFile(err)};
}

}  // namespace rtfreport::test
