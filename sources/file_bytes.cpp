#include "sources/file_bytes.h"

#include "platform/stream.h"
#include "platform/ustring.h"

namespace rtfreport {

std::string ReadFileBytes(const std::string& path) {
  TFileStream file(FromUtf8(path), TFileMode::fmOpenRead);
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

}  // namespace rtfreport
