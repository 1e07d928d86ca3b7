// Golden reports: every folder under tests/golden/ is one case holding
// template.rtf, its data files, an `options` file (one tool argument per
// line, blank lines and lines starting with "#" ignored; every case pins its
// locale with --locale) and expected.rtf. The tool runs in-process from the
// case folder and must write expected.rtf byte for byte.
//
// On a mismatch the test prints a line diff and leaves the actual report in
// the build tree (<build>/golden/<case>/actual.rtf). To refreeze after a
// deliberate change, run
//     RTFREPORT_REFREEZE=1 <build>/tests/golden_test
// which overwrites each expected.rtf with the tool's output; then read the
// diff and open the reports in a word processor before keeping them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "support/test_support.h"

namespace rtfreport {
namespace {

namespace fs = std::filesystem;

fs::path GoldenDir() {
  return fs::path(RTFREPORT_SOURCE_DIR) / "tests" / "golden";
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(GoldenDir()))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> ReadOptions(const fs::path& file) {
  std::vector<std::string> args;
  for (const std::string& line : SplitLines(test::ReadFile(file)))
    if (!line.empty() && line[0] != '#') args.push_back(line);
  return args;
}

// A line diff (longest common subsequence; golden files are small) with
// two lines of context around each change, "-" expected, "+" actual.
std::string LineDiff(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> a = SplitLines(expected), b = SplitLines(actual);
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  struct Line {
    char mark;
    std::string text;
  };
  std::vector<Line> script;
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      script.push_back({' ', a[i++]});
      ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      script.push_back({'-', a[i++]});
    } else {
      script.push_back({'+', b[j++]});
    }
  }
  std::string out;
  const size_t context = 2;
  size_t lastShown = 0;
  bool any = false;
  for (size_t k = 0; k < script.size(); ++k) {
    bool near = false;
    for (size_t d = k >= context ? k - context : 0; d <= std::min(script.size() - 1, k + context);
         ++d)
      near = near || script[d].mark != ' ';
    if (!near) continue;
    if (any && k > lastShown + 1) out += "@@\n";
    out += script[k].mark;
    out += ' ';
    out += script[k].text + "\n";
    lastShown = k;
    any = true;
  }
  if (!any && expected != actual)
    out = "(the files differ only in line endings or a final newline)\n";
  return out;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ToolWritesTheExpectedReport) {
  const fs::path dir = GoldenDir() / GetParam();
  std::vector<std::string> args = ReadOptions(dir / "options");
  ASSERT_NE(std::find(args.begin(), args.end(), "--locale"), args.end())
      << "every golden case pins its locale with --locale in its options file";
#ifdef RTFREPORT_NO_JSON
  for (const std::string& arg : args)
    if (arg.ends_with(".json"))
      GTEST_SKIP() << "reads " << arg << "; this build has no JSON support";
#endif

  const fs::path actualDir = fs::path(RTFREPORT_BINARY_DIR) / "golden" / GetParam();
  fs::create_directories(actualDir);
  const fs::path actualPath = actualDir / "actual.rtf";
  fs::remove(actualPath);
  args.push_back("-o");
  args.push_back(actualPath.string());
  args.push_back("template.rtf");

  std::FILE* err = std::tmpfile();
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  const int status = cli::RunCli(args, stdout, err);
  fs::current_path(old);
  std::string errors(4096, '\0');
  std::rewind(err);
  errors.resize(std::fread(errors.data(), 1, errors.size(), err));
  std::fclose(err);
  ASSERT_EQ(status, 0) << errors;

  const std::string actual = test::ReadFile(actualPath);
  const fs::path expectedPath = dir / "expected.rtf";
  if (const char* refreeze = std::getenv("RTFREPORT_REFREEZE"); refreeze && *refreeze == '1') {
    test::WriteFile(expectedPath, actual);
    GTEST_SKIP() << "refrozen " << expectedPath.string();
  }
  ASSERT_TRUE(fs::exists(expectedPath))
      << expectedPath.string() << " is missing; the actual report is " << actualPath.string();
  const std::string expected = test::ReadFile(expectedPath);
  EXPECT_TRUE(expected == actual) << "report differs from " << expectedPath.string()
                                  << " (actual: " << actualPath.string() << ")\n"
                                  << LineDiff(expected, actual);
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           return param.param;
                         });

}  // namespace
}  // namespace rtfreport
