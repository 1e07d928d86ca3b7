/*
 * Takes the command line out of an example's README, swaps its paths for those of this test run,
 * and runs it through the shell. ReadmeCommand supplies the text, LocalCommand rewrites it with
 * ReplaceAll, and RunCommand reports failure as a non-empty string.
 */
#include "support/readme_command.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/soffice.h"
#include "support/test_support.h"

namespace rtfreport::test {

namespace fs = std::filesystem;

std::string ReadmeCommand(const std::string& folder) {
  const fs::path readme = fs::path(RTFREPORT_SOURCE_DIR) / "examples" / folder / "README.md";
  const std::string text = ReadFile(readme);
  size_t at = 0;
  while (at < text.size()) {
    // A last line without a newline ends at the text's size, and the step past it then ends the
    // loop.
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (line.starts_with("    ") && line.find("rtfreport ") != std::string::npos)
      return line.substr(4);
    at = end + 1;
  }
  ADD_FAILURE() << readme << " shows no command line";
  return {};
}

std::string ReplaceAll(std::string command, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again. `from` must not be empty.
  for (size_t at = command.find(from); at != std::string::npos;
       at = command.find(from, at + to.size()))
    command.replace(at, from.size(), to);
  return command;
}

std::string LocalCommand(std::string command, const std::string& cli, const fs::path& out) {
  command = ReplaceAll(command, "./build/cli/rtfreport ", Quote(cli) + " ");
  // Here the folder has no slash after it, so the "out/" replacement below would miss it.
  command = ReplaceAll(command, "mkdir -p out ", "mkdir -p " + Quote(out.string()) + " ");
  command = ReplaceAll(command, "out/", out.string() + "/");
  return ReplaceAll(command, "../shared/", SharedDir().string() + "/");
}

std::string RunCommand(const std::string& command, const fs::path& log) {
  // The parentheses send the output of every part of a chained command to the log.
  const int status = std::system(("cd " + Quote(RTFREPORT_SOURCE_DIR) + " && (" + command + ") >" +
                                  Quote(log.string()) + " 2>&1")
                                     .c_str());
  return status == 0 ? std::string() : command + "\n" + ReadFile(log);
}

}  // namespace rtfreport::test
