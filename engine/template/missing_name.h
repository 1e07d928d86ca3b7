// A name a template uses that nothing given to the report provides: found
// by compiling the template without running it.
#pragma once

#include <cstdint>
#include <string>

namespace rtfreport {

enum class TQvMissingKind { mkVariable, mkField, mkFunction };

struct TQvMissingName {
  TQvMissingKind Kind = TQvMissingKind::mkVariable;
  // The variable name, the field reference as typed in the keyword
  // (alias:field) or the function keyword's text.
  std::u16string Name;
  // 1-based template position of the keyword that names it.
  int32_t Position = 0;
};

// "variable", "field" or "function".
inline const char* MissingKindName(TQvMissingKind kind) {
  switch (kind) {
    case TQvMissingKind::mkVariable:
      return "variable";
    case TQvMissingKind::mkField:
      return "field";
    case TQvMissingKind::mkFunction:
      return "function";
  }
  return "";
}

}  // namespace rtfreport
