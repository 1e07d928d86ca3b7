// The decimal digits of a floating-point value, the common ground of every
// number-to-text conversion. A value is first written with 18 significant
// digits (what an 80-bit long double holds), and every later rounding works
// on that decimal text, half away from zero: 2.675 is 2.67499999999999982
// as a double, so it shows as "2.67" with two decimals.
#pragma once

#include <cstdint>

namespace rtfreport {

struct TFloatRec {
  enum class TKind : uint8_t { kFinite, kNaN, kInf };
  TKind Kind = TKind::kFinite;
  bool Negative = false;
  // The value is 0.D1D2D3... * 10^Exponent. Zero has no digits and
  // exponent 0; digits never end in '0'.
  int Exponent = 0;
  int Count = 0;
  char Digits[20] = {};

  // Digit at 0-based index `i`, '0' beyond the stored ones.
  char At(int i) const { return i >= 0 && i < Count ? Digits[i] : '0'; }
  bool IsZero() const { return Kind == TKind::kFinite && Count == 0; }
};

constexpr int kMaxFloatDigits = 18;

// The value with kMaxFloatDigits significant digits.
TFloatRec FloatToRec(long double value);
// Keeps `count` significant digits, rounding half away from zero; a count
// of 0 or less leaves 0 or a single carried digit. A result of zero is never
// negative.
void RoundRec(TFloatRec& rec, int count);
// The rounding of the number conversions: at most `precision` significant
// digits and at most `decimals` digits after the point.
TFloatRec FloatToDecimal(long double value, int precision, int decimals);
// The number `rec` spells, correctly rounded, where one exact operation
// gives it (its digits times or over a power of ten up to 10^27): what
// reading its text gives. False for other records.
bool DecimalToFloat(const TFloatRec& rec, long double& value);

}  // namespace rtfreport
