#include "engine/expr/number_result.h"

#include <cmath>

#include "engine/expr/float_errors.h"

namespace rtfreport {

void CheckFinite(long double value) {
  if (std::isnan(value)) throw EInvalidOp(u"Invalid floating point operation");
  if (std::isinf(value)) throw EOverflow(u"Floating point overflow");
}

}  // namespace rtfreport
