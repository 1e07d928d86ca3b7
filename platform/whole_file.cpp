/*
 * Loads a whole file in one read: the size is asked first, the caller's callback supplies room for
 * it, and the string version passes its own buffer.
 */
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/whole_file.h>

namespace rtfreport {

void ReadWholeFile(const std::string& path, const std::function<char*(size_t size)>& room) {
  TFileStream file(path, TFileMode::fmOpenRead);
  const auto size = static_cast<size_t>(file.Size());
  file.ReadBuffer(room(size), static_cast<int64_t>(size));
}

std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  ReadWholeFile(path, [&](size_t size) {
    bytes.resize(size);
    return bytes.data();
  });
  return bytes;
}

}  // namespace rtfreport
