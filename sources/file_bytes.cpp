/*
 * Reads a file whole into one buffer and keeps a view of its bytes.
 */
#include <rtfreport/platform/whole_file.h>
#include <rtfreport/sources/file_bytes.h>

namespace rtfreport {

TFileBytes::TFileBytes(const std::string& path) {
  size_t bytes = 0;
  ReadWholeFile(path, [&](size_t size) {
    bytes = size;
    // An empty file still gets a buffer, seen through a view of length 0.
    FBuffer.reset(new char[size == 0 ? 1 : size]);
    return FBuffer.get();
  });
  FView = std::string_view(FBuffer.get(), bytes);
}

}  // namespace rtfreport
