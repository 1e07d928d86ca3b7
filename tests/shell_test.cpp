/*
 * Checks the codes ShellOpenFile returns for what the opener command does and for documents that
 * cannot be found, and which arguments the opener receives. Real shell commands take the opener's
 * place: ScopedShellOpenCommand installs one for the length of a block, and the last test covers
 * how such replacements nest and end.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"
#include <rtfreport/platform/file_system.h>
#include <rtfreport/platform/shell.h>

namespace rtfreport {
namespace {

class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(FDir / "report.doc", "{\\rtf1}");
    FDoc = FromUtf8((FDir / "report.doc").string());
  }
  test::ScratchDir FDir;
  std::u16string FDoc;
};

std::vector<std::string> ShellExit(int code) {
  // The document name is appended to this list. The final "sh" fills $0, so the name lands in $1,
  // which the script ignores.
  return {"/bin/sh", "-c", "exit " + std::to_string(code), "sh"};
}

TEST_F(ShellOpen, ExitCodesMapOntoShellCodes) {
  struct Row {
    int exitCode;
    int result;
  } rows[] = {{0, ShellOpenSuccess}, {1, 31}, {2, 2}, {3, 31}, {4, 31}, {77, 31}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.exitCode);
    ScopedShellOpenCommand command(ShellExit(r.exitCode));
    EXPECT_EQ(ShellOpenFile(FDoc, 5), r.result);
  }
  // A child ended by a signal has no exit code of its own; it must give 31, as code 1 does.
  ScopedShellOpenCommand killed({"/bin/sh", "-c", "kill -9 $$", "sh"});
  EXPECT_EQ(ShellOpenFile(FDoc, 5), 31);
}

TEST_F(ShellOpen, OpenerThatCannotStart) {
  {
    ScopedShellOpenCommand missing({"rtfreport-no-such-opener"});
    EXPECT_EQ(ShellOpenFile(FDoc, 1), 31) << "no opener installed";
  }
  test::WriteFile(FDir / "not-executable", "#!/bin/sh\nexit 0\n");
  ::chmod((FDir / "not-executable").c_str(), 0644);
  // Mode 0644 has no execute bit: an opener that exists but may not run gives 5, a missing one 31.
  ScopedShellOpenCommand denied({(FDir / "not-executable").string()});
  EXPECT_EQ(ShellOpenFile(FDoc, 1), 5);
}

TEST_F(ShellOpen, MissingDocumentOrFolderIsNotHandedOver) {
  // The opener would succeed: the codes come from the checks before it.
  ScopedShellOpenCommand command({"/bin/true"});
  EXPECT_EQ(ShellOpenFile(FDoc + u".missing", 5), 2);
  EXPECT_EQ(ShellOpenFile(FromUtf8((FDir / "nodir" / "report.doc").string()), 5), 3);
  EXPECT_EQ(ShellOpenFile(u"", 5), 3);
}

TEST_F(ShellOpen, PassesOneAbsoluteArgumentWithoutAShell) {
  // A name that a shell or an option parser would misread.
  const std::string odd = "-x; touch pwned $(id).doc";
  test::WriteFile(FDir / odd, "x");
  std::string out = (FDir / "argv.txt").string();
  // Here out fills $0, so the script writes there, and $# counts just what was appended.
  ScopedShellOpenCommand command({"/bin/sh", "-c", "printf '%s|' \"$#\" \"$@\" > \"$0\"", out});

  std::string oldCwd = std::filesystem::current_path().string();
  // The name is passed relative to this folder, yet argv must show the full path, so a leading "-"
  // cannot pass for an option.
  ASSERT_EQ(::chdir(FDir.path().c_str()), 0);
  int result = ShellOpenFile(FromUtf8(odd), 5);
  ASSERT_EQ(::chdir(oldCwd.c_str()), 0);

  EXPECT_EQ(result, ShellOpenSuccess);
  EXPECT_EQ(test::ReadFile(out), "1|" + (FDir / odd).string() + "|");
  EXPECT_FALSE(std::filesystem::exists(FDir / "pwned"));
}

TEST(ShellOpenCommand, ScopedReplacementRestores) {
  EXPECT_EQ(ShellOpenCommand(), std::vector<std::string>{"xdg-open"});
  {
    ScopedShellOpenCommand outer({"/bin/true"});
    {
      ScopedShellOpenCommand inner({"/bin/false"});
      EXPECT_EQ(ShellOpenCommand(), std::vector<std::string>{"/bin/false"});
    }
    EXPECT_EQ(ShellOpenCommand(), std::vector<std::string>{"/bin/true"});
    // An empty list brings back the default even while outer is in force.
    SetShellOpenCommand({});
    EXPECT_EQ(ShellOpenCommand(), std::vector<std::string>{"xdg-open"});
  }
  EXPECT_EQ(ShellOpenCommand(), std::vector<std::string>{"xdg-open"});
}

}  // namespace
}  // namespace rtfreport
