/*
 * Turns a non-finite result into an exception, testing NaN and infinity separately because each
 * has its own class.
 */
#include <cmath>

#include <rtfreport/engine/expr/float_errors.h>
#include <rtfreport/engine/expr/number_result.h>

namespace rtfreport {

void CheckFinite(long double value) {
  if (std::isnan(value)) throw EInvalidOp(u"Invalid floating point operation");
  if (std::isinf(value)) throw EOverflow(u"Floating point overflow");
}

}  // namespace rtfreport
