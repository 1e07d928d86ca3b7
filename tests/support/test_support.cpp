#include "support/test_support.h"

#include <fstream>
#include <random>
#include <sstream>

namespace rtfreport::test {

std::filesystem::path SharedDir() {
  std::filesystem::path p = std::filesystem::path(RTFREPORT_SOURCE_DIR) / ".." / "shared";
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) return std::filesystem::weakly_canonical(p);
  return {};
}

ScratchDir::ScratchDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    FPath = base / ("rtfreport-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(FPath)) break;
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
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
  for (char c : body) out += c == '|' ? std::string("\\\\") : std::string(1, c);
  return out + "}";
}

}  // namespace rtfreport::test
