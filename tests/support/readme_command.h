// The command lines the examples' READMEs show, run as written with the
// tool, the output folder and the shared folder put in.
#pragma once

#include <filesystem>
#include <string>

namespace rtfreport::test {

// The README's command line under examples/`folder`: the indented line that
// runs the tool; empty (and a test failure) when there is none.
std::string ReadmeCommand(const std::string& folder);

// `command` with `from` replaced by `to` everywhere.
std::string ReplaceAll(std::string command, const std::string& from, const std::string& to);

// A README command made to run here: `cli` for ./build/cli/rtfreport, `out`
// for out/, the shared folder for ../shared/.
std::string LocalCommand(std::string command, const std::string& cli,
                         const std::filesystem::path& out);

// Runs `command` in the source folder, its output to `log`: empty when it
// succeeds, else the command and what it printed.
std::string RunCommand(const std::string& command, const std::filesystem::path& log);

}  // namespace rtfreport::test
