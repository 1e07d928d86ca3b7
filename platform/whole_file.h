// Reading a file whole, at once: templates, data files, pictures.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace rtfreport {

// Reads the file at `path` (UTF-8, opened by these very bytes) into the
// room `room(size)` gives for its `size` bytes, so that a caller may read
// into a buffer of its own kind. EFOpenError or EReadError as TFileStream
// raises them.
void ReadWholeFile(const std::string& path, const std::function<char*(size_t size)>& room);

// The same into a string.
std::string ReadWholeFile(const std::string& path);

}  // namespace rtfreport
