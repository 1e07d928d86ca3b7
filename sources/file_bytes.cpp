#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/file_bytes.h>

namespace rtfreport {

std::string ReadFileBytes(const std::string& path) {
  TFileStream file(FromUtf8(path), TFileMode::fmOpenRead);
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

TFileBytes::TFileBytes(const std::string& path) {
  TFileStream file(FromUtf8(path), TFileMode::fmOpenRead);
  const auto size = static_cast<size_t>(file.Size());
  FBuffer.reset(new char[size == 0 ? 1 : size]);
  file.ReadBuffer(FBuffer.get(), static_cast<int64_t>(size));
  FView = std::string_view(FBuffer.get(), size);
}

}  // namespace rtfreport
