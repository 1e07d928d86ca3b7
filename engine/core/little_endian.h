// The byte order of everything the engine stores in binary form (the command
// stream, the stored variable types): little-endian, whatever the machine's
// own order. The callers check that the bytes are there.
#pragma once

#include <cstdint>

namespace rtfreport {

inline int32_t GetInt32LE(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<int32_t>(static_cast<uint32_t>(u[0]) | static_cast<uint32_t>(u[1]) << 8 |
                              static_cast<uint32_t>(u[2]) << 16 |
                              static_cast<uint32_t>(u[3]) << 24);
}

inline int16_t GetInt16LE(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<int16_t>(static_cast<uint16_t>(u[0] | u[1] << 8));
}

inline void PutInt32LE(char* p, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  p[0] = static_cast<char>(u & 0xFF);
  p[1] = static_cast<char>((u >> 8) & 0xFF);
  p[2] = static_cast<char>((u >> 16) & 0xFF);
  p[3] = static_cast<char>((u >> 24) & 0xFF);
}

inline void PutInt16LE(char* p, int16_t value) {
  const auto u = static_cast<uint16_t>(value);
  p[0] = static_cast<char>(u & 0xFF);
  p[1] = static_cast<char>(u >> 8);
}

}  // namespace rtfreport
