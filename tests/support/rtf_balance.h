// Whether bytes are one balanced RTF document, read the plain way: token by
// token with the RTF lexer, "\{" "\}" "\\" escaped, the data after \binN
// skipped. The tests' own reading, kept apart from the engine's guard (which
// reads the output in pieces as it is written) so each checks the other.
// Single-byte code pages only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtfreport::test {

struct RtfBalance {
  int64_t depth = 0;      // groups open at the end
  int64_t closedAt = -1;  // where the top group's "}" stands, -1 if it never closes
  bool trailing = false;  // something other than white space after it
};

RtfBalance ReadBalance(std::string_view rtf);

// Empty for one balanced document, else what is wrong with it.
std::string BalanceFault(std::string_view rtf);

}  // namespace rtfreport::test
