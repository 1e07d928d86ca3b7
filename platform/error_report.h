// What a failure says, for whoever shows it to people: the command-line
// tool's error lines, the front door's Error, a binding's exception. Each
// of them takes its texts from here, so they tell a failure alike.
#pragma once

#include <cstdint>
#include <string>

namespace rtfreport {

struct TErrorReport {
  // The engine's exception class ("EIllegalFunctionUse"); for a failure from
  // outside the engine the kind of the exception ("std::out_of_range"),
  // empty when not even that is known.
  std::string ClassName;
  // UTF-8, as the exception says it.
  std::string Message;
  // Not one of the engine's exceptions: a fault of the program rather than
  // of the template, the data or the files.
  bool Internal = false;
  // Where in the template the failing keyword stands (1-based byte offset,
  // 0 for none) and that place for people; the block open there when the
  // keyword does not fit it ("SCAN, paragraph 3: ..."), or empty.
  int32_t Position = 0;
  std::string Context;
  std::string OpenBlock;
};

// The exception being handled. Call it only inside a catch block.
TErrorReport CurrentErrorReport();

}  // namespace rtfreport
