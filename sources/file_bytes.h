// Reading a data file whole, once.
#pragma once

#include <string>
#include <string_view>

namespace rtfreport {

// EFOpenError or EReadError as TFileStream raises them.
std::string ReadFileBytes(const std::string& path);

// Removes a leading UTF-8 byte order mark.
inline std::string_view WithoutBom(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

}  // namespace rtfreport
