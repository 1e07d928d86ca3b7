/*
 * Reads a file in binary chunks of 64 KiB into one string, which stays empty when the open fails.
 */
#include "cli/file_bytes.h"

#include <cstdio>

namespace rtfreport::cli {

std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace rtfreport::cli
