// The argument checks of the built-in functions that take values (strings,
// numbers, dates, the IIF test): for each argument the type it must have
// and the two messages, "type unknown" for an argument that is no value
// and "type expected" for a value of another type.
#pragma once

#include <cstdint>

#include <rtfreport/engine/core/conscom.h>

namespace rtfreport {

struct TQvArgCheck {
  TQvDataType Type = qvdtUnknown;  // qvdtUnknown: no such argument
  const char16_t* Unknown = nullptr;
  const char16_t* Expected = nullptr;
};

struct TQvFunctionArgChecks {
  int32_t Id;
  TQvArgCheck Args[3];
};

// The checks of a built-in id; nullptr for functions checked otherwise.
const TQvFunctionArgChecks* FunctionArgChecks(int32_t id);

}  // namespace rtfreport
