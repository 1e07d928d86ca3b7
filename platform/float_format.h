// The floating-point text styles of the number conversions.
#pragma once

#include <cstdint>

namespace rtfreport {

enum class TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

}  // namespace rtfreport
