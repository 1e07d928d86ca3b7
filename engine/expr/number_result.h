// Writing computed numbers and date-times into a result variable. An
// infinity or NaN would be stored as text that no reader accepts, so the
// platform's floating-point fault is raised instead.
#pragma once

#include <rtfreport/engine/core/qvvariables.h>

namespace rtfreport {

// EOverflow "Floating point overflow" for an infinity, EInvalidOp "Invalid
// floating point operation" for a NaN.
void CheckFinite(long double value);

inline void SetNumberResult(TQvReportVariable& result, long double value) {
  CheckFinite(value);
  result.SetAsFloat(value);
}

inline void SetDateTimeResult(TQvReportVariable& result, long double value) {
  CheckFinite(value);
  result.SetAsDateTime(static_cast<double>(value));
}

}  // namespace rtfreport
