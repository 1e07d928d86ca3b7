// Helpers shared by the tests: where the shared data lives, scratch
// folders, and assertions on exception class and exact message.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport::test {

// The shared data folder beside the checkout (../shared), or empty when it
// is absent.
std::filesystem::path SharedDir();
// Skips the current test with a clear message when ../shared is absent.
#define RTFREPORT_REQUIRE_SHARED()                                           \
  do {                                                                       \
    if (::rtfreport::test::SharedDir().empty())                              \
      GTEST_SKIP() << "../shared is absent: shared test data not available"; \
  } while (0)

// The RTF documents of a folder of the shared corpus, in name order.
std::vector<std::filesystem::path> CorpusDocuments(const char* folder);
// Whether a document holds a typed backslash ("\\" or "\'5c"): one that
// does may hold keywords, one that does not is plain text to the engine.
bool HasTypedBackslash(const std::string& doc);

// A fresh, empty folder for one test, removed when the object dies.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return FPath; }
  std::filesystem::path operator/(const std::string& name) const { return FPath / name; }

 private:
  std::filesystem::path FPath;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The opening of the small templates the pass tests write.
inline const std::string kTemplateHead = "{\\rtf1\\ansi ";
// A small template around `body`, in which "|" stands for the typed
// backslash "\\" that delimits a keyword.
std::string PipeTemplate(const std::string& body);

}  // namespace rtfreport::test

// Asserts that `stmt` throws exactly `Class` (not a subclass of it by a
// different name) with the UTF-8 message `msg`.
#define EXPECT_THROW_MSG(stmt, Class, msg)                                        \
  do {                                                                            \
    try {                                                                         \
      stmt;                                                                       \
      ADD_FAILURE() << "expected " #Class " \"" << (msg) << "\", nothing thrown"; \
    } catch (const Class& e_) {                                                   \
      EXPECT_STREQ(e_.ClassName(), #Class);                                       \
      EXPECT_EQ(std::string(e_.what()), std::string(msg));                        \
    } catch (const std::exception& e_) {                                          \
      ADD_FAILURE() << "expected " #Class ", got: " << e_.what();                 \
    }                                                                             \
  } while (0)
