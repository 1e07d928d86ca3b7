/*
 * File and template helpers the other tests build on: finding shared data, making scratch folders,
 * reading and writing whole files as raw bytes, and wrapping a short body into an RTF template.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <sstream>

namespace rtfreport::test {

std::filesystem::path SharedDir() {
  std::filesystem::path p = std::filesystem::path(RTFREPORT_SOURCE_DIR) / ".." / "shared";
  // With an error code, a folder that cannot be examined gives the empty path instead of an
  // exception.
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) return std::filesystem::weakly_canonical(p);
  return {};
}

std::vector<std::filesystem::path> CorpusDocuments(const char* folder) {
  std::vector<std::filesystem::path> out;
  // The iterator throws when the folder is missing, and its order is unspecified, hence the sort.
  for (const auto& e : std::filesystem::directory_iterator(SharedDir() / "corpus" / folder))
    if (e.path().extension() == ".rtf") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

bool HasTypedBackslash(const std::string& doc) {
  if (doc.find("\\\\") != std::string::npos) return true;
  // Hex digits may be in either case, so "\'5C" has to match as well.
  std::string lower = doc;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("\\'5c") != std::string::npos;
}

ScratchDir::ScratchDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    FPath = base / ("rtfreport-test-" + std::to_string(rd()));
    // False means the name is already taken, so another is drawn; other errors throw.
    if (std::filesystem::create_directory(FPath)) break;
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
  // A file that cannot be opened reads as an empty string, without an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string PipeTemplate(const std::string& body) {
  std::string out = kTemplateHead;
  // Each "|" becomes two backslashes, so "|a|" gives {\rtf1\ansi \\a\\}.
  for (char c : body) out += c == '|' ? std::string("\\\\") : std::string(1, c);
  return out + "}";
}

}  // namespace rtfreport::test
