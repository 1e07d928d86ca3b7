/*
 * Exercises the platform's file helpers on real folders, then its path functions, random numbers
 * and tick counter. Tests that need files work in a scratch folder of their own, and U turns its
 * path into the UTF-16 form the helpers take. Tests of temporary files also redirect TMPDIR
 * through a guard whose destructor puts the old state back. The environment and the current
 * directory belong to the whole process, so these tests must not share it with threads that use
 * either.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "support/test_support.h"
#include <rtfreport/platform/file_system.h>

namespace rtfreport {
namespace {

std::u16string U(const std::filesystem::path& p) {
  return FromUtf8(p.string());
}

// Points $TMPDIR somewhere else for one test.
class ScopedTmpDir {
 public:
  // A null value removes the variable for the guard's lifetime. The old text is copied before
  // setenv or unsetenv runs, because either may invalidate the pointer that getenv returned.
  explicit ScopedTmpDir(const char* value) {
    const char* old = std::getenv("TMPDIR");
    FHad = old != nullptr;
    if (FHad) FOld = old;
    if (value != nullptr)
      ::setenv("TMPDIR", value, 1);
    else
      ::unsetenv("TMPDIR");
  }
  ~ScopedTmpDir() {
    if (FHad)
      ::setenv("TMPDIR", FOld.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  // Tells a variable that was unset from one that was set but empty, which FOld alone cannot do.
  bool FHad = false;
  std::string FOld;
};

TEST(FileSystem, ExistenceSizeAndDelete) {
  test::ScratchDir dir;
  // The name is written here as UTF-8 bytes and looked up below as UTF-16 U+00E9, so a wrong
  // conversion shows up as a missing file.
  test::WriteFile(dir / "caf\xC3\xA9.rtf", "12345");
  std::u16string file = U(dir.path()) + u"/caf\u00E9.rtf";

  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_TRUE(DirectoryExists(U(dir.path())));
  EXPECT_FALSE(FileExists(U(dir.path())));
  EXPECT_FALSE(FileExists(u""));

  // The -1 shows whether a failing call writes to its output: after both failures below it must
  // still be there.
  int64_t size = -1;
  EXPECT_TRUE(FindFileSize(file, size));
  EXPECT_EQ(size, 5);
  size = -1;
  EXPECT_FALSE(FindFileSize(U(dir.path()), size)) << "a directory has no file size";
  EXPECT_FALSE(FindFileSize(file + u"x", size));
  EXPECT_EQ(size, -1);

  EXPECT_FALSE(DeleteFile(U(dir.path()))) << "directories are never deleted";
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(DeleteFile(file));
}

TEST(FileSystem, TmpFileIsNewEmptyPrivateAndUnique) {
  test::ScratchDir dir;
  ScopedTmpDir tmp(dir.path().c_str());  // no trailing "/"
  std::set<std::u16string> names;
  // The created files stay in the folder during the loop, so each new name has to avoid those
  // before it.
  for (int i = 0; i < 20; ++i) {
    std::u16string name = CreateTmpFileName(u"qvr");
    EXPECT_TRUE(names.insert(name).second) << "names repeat";
    EXPECT_EQ(ExtractFileDir(name), U(dir.path()));
    EXPECT_EQ(ExtractFileName(name).substr(0, 3), u"qvr");
    struct stat st;
    ASSERT_EQ(::stat(ToUtf8(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
  }
}

TEST(FileSystem, TmpFileFailures) {
  test::ScratchDir dir;
  {
    ScopedTmpDir tmp((dir.path() / "missing").c_str());
    // The message shows the folder with a "/" that TMPDIR did not have, followed by the system's
    // text for ENOENT.
    std::string expected = "Cannot create a temporary file in " +
                           (dir.path() / "missing/").string() + ": No such file or directory";
    EXPECT_THROW_MSG(CreateTmpFileName(u"qvr"), Exception, expected);
  }
  {
    // This folder exists and is writable, so the failure comes from the prefix alone; "../qvr"
    // would name a file in the parent folder.
    ScopedTmpDir tmp(dir.path().c_str());
    std::string expected = "Cannot create a temporary file in " + dir.path().string() +
                           "/: the prefix must not contain \"/\"";
    EXPECT_THROW_MSG(CreateTmpFileName(u"../qvr"), Exception, expected);
  }
  ScopedTmpDir unset(nullptr);
  EXPECT_EQ(TempDirectory(), u"/tmp/");
}

TEST(FileSystem, PathHelpers) {
  // The directory loses its last separator unless it is the root or ends in a double one: "/b"
  // gives "/" and "a//b" gives "a//". The extension runs from the last dot of the name, so
  // "b.tar.gz" becomes "b.tar.doc".
  struct Row {
    std::u16string in, trailing, name, dir, ext;
  } rows[] = {
      {u"/a/b.rtf", u"/a/b.rtf/", u"b.rtf", u"/a", u"/a/b.doc"},
      {u"b.tar.gz", u"b.tar.gz/", u"b.tar.gz", u"", u"b.tar.doc"},
      {u"/b", u"/b/", u"b", u"/", u"/b.doc"},
      {u"a.d/b", u"a.d/b/", u"b", u"a.d", u"a.d/b.doc"},  // dot in the directory only
      {u"a//b", u"a//b/", u"b", u"a//", u"a//b.doc"},
      {u"dir/", u"dir/", u"", u"dir", u"dir/.doc"},
      {u"", u"/", u"", u"", u".doc"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(ToUtf8(r.in));
    EXPECT_EQ(IncludeTrailingPathDelimiter(r.in), r.trailing);
    EXPECT_EQ(ExtractFileName(r.in), r.name);
    EXPECT_EQ(ExtractFileDir(r.in), r.dir);
    EXPECT_EQ(ChangeFileExt(r.in, u".doc"), r.ext);
  }
}

TEST(FileSystem, ExpandFileName) {
  std::u16string cwd = GetCurrentDir();
  EXPECT_EQ(cwd, U(std::filesystem::current_path()));
  EXPECT_EQ(ExpandFileName(u"x.doc"), IncludeTrailingPathDelimiter(cwd) + u"x.doc");
  EXPECT_EQ(ExpandFileName(u"-x.doc"), IncludeTrailingPathDelimiter(cwd) + u"-x.doc");
  // A "." part vanishes and ".." takes the part before it along, but cannot climb above the root.
  // A trailing "/" survives, and an empty name stays empty instead of becoming the current
  // directory.
  EXPECT_EQ(ExpandFileName(u"/a/./b/../c.doc"), u"/a/c.doc");
  EXPECT_EQ(ExpandFileName(u"/a/b/.."), u"/a");
  EXPECT_EQ(ExpandFileName(u"/a/b/"), u"/a/b/");
  EXPECT_EQ(ExpandFileName(u"/.."), u"/");
  EXPECT_EQ(ExpandFileName(u""), u"");
}

TEST(FileSystem, RandomStaysInRange) {
  Randomize();
  // Results lie below the bound; a bound of 0 leaves no such number and gives 0.
  EXPECT_EQ(Random(0), 0u);
  EXPECT_EQ(Random(1), 0u);
  std::set<uint32_t> seen;
  // With 2000 draws, the odds of missing one of four values by chance are negligible, whatever the
  // seed.
  for (int i = 0; i < 2000; ++i) {
    uint32_t r = Random(4);
    ASSERT_LT(r, 4u);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 4u) << "every value of a small range turns up";
  for (int i = 0; i < 1000; ++i) ASSERT_LT(Random(0xFFFF), 0xFFFFu);
}

TEST(FileSystem, TickCountDoesNotGoBack) {
  uint32_t a = GetTickCount();
  uint32_t b = GetTickCount();
  // Two calls within one tick return the same value, so equality must pass.
  EXPECT_GE(b, a);
}

}  // namespace
}  // namespace rtfreport
