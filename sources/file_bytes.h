// Reading a data file whole, once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rtfreport {

// A large file read once, into a buffer that is not zeroed first (the read
// fills it whole). EFOpenError or EReadError as TFileStream raises them.
class TFileBytes {
 public:
  explicit TFileBytes(const std::string& path);
  TFileBytes(const TFileBytes&) = delete;
  TFileBytes& operator=(const TFileBytes&) = delete;

  std::string_view View() const { return FView; }

 private:
  std::unique_ptr<char[]> FBuffer;
  std::string_view FView;
};

// Removes a leading UTF-8 byte order mark.
inline std::string_view WithoutBom(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

}  // namespace rtfreport
