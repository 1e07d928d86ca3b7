// What every fuzz target shares: the libFuzzer entry point each defines, and
// the helpers that turn fuzz bytes into the engine's inputs.
//
// A target is built twice: as a libFuzzer program in the fuzz build
// (./dev.sh fuzz), and, with replay_main.cpp in place of libFuzzer's main,
// as an ordinary program that replays a corpus folder in the normal and
// sanitizer builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace rtfreport::fuzz {

inline std::string_view Bytes(const uint8_t* Data, size_t Size) {
  return {reinterpret_cast<const char*>(Data), Size};
}

// Each byte as the character of that number (Latin-1), so that every byte
// sequence is some text and the fuzzer reaches characters beyond ASCII;
// characters above U+00FF come through the inputs' own escapes.
std::u16string Widen(std::string_view Bytes);

}  // namespace rtfreport::fuzz
