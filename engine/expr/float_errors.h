// The floating-point faults of the platform's arithmetic, raised where a
// computation would otherwise leave an infinity or a NaN in a value.
#pragma once

#include <rtfreport/platform/exception.h>

namespace rtfreport {

// "Floating point division by zero": a zero base to a negative power.
RTFREPORT_EXCEPTION_CLASS(EZeroDivide, Exception);
// "Invalid floating point operation": the logarithm of a negative base.
RTFREPORT_EXCEPTION_CLASS(EInvalidOp, Exception);
// "Floating point overflow": a result beyond the largest number.
RTFREPORT_EXCEPTION_CLASS(EOverflow, Exception);

}  // namespace rtfreport
