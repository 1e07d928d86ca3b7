// The tool's manual page keeps up with its --help: every option the help
// lists is described in docs/rtfreport.1.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "cli/cli.h"
#include "support/test_support.h"

namespace rtfreport {
namespace {

std::string HelpText() {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(cli::RunCli({"--help"}, out, err), 0);
  std::rewind(out);
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  std::fclose(out);
  std::fclose(err);
  return text;
}

// The man page's text with roff's escaped hyphens ("\-") read as hyphens.
std::string ManPage() {
  std::string page = test::ReadFile(std::string(RTFREPORT_SOURCE_DIR) + "/docs/rtfreport.1");
  return std::regex_replace(page, std::regex(R"(\\-)"), "-");
}

TEST(ManPage, DescribesEveryOptionOfTheHelp) {
  const std::string help = HelpText();
  // Options stand at the start of a help line, after two blanks.
  std::set<std::string> options;
  const std::regex option(R"(\n  (--?[a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it)
    options.insert((*it)[1]);
  ASSERT_GE(options.size(), 15u) << help;
  ASSERT_TRUE(options.count("--codepage")) << help;
  const std::string page = ManPage();
  for (const std::string& o : options) {
    // As an option heading: ".BI -o", ".B --unicode".
    const std::regex heading("\\n\\.BI? " + o + "[ \\n]");
    EXPECT_TRUE(std::regex_search(page, heading)) << o << " is not described in the man page";
  }
}

}  // namespace
}  // namespace rtfreport
