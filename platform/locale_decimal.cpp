#include "platform/locale_decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rtfreport {

namespace {

void StripTrailingZeros(TFloatRec& rec) {
  while (rec.Count > 0 && rec.Digits[rec.Count - 1] == '0') --rec.Count;
  if (rec.Count == 0) {
    rec.Exponent = 0;
    rec.Negative = false;
  }
}

}  // namespace

TFloatRec FloatToRec(long double value) {
  TFloatRec rec;
  if (std::isnan(value)) {
    rec.Kind = TFloatRec::TKind::kNaN;
    return rec;
  }
  rec.Negative = std::signbit(value);
  if (std::isinf(value)) {
    rec.Kind = TFloatRec::TKind::kInf;
    return rec;
  }
  if (value == 0) {
    rec.Negative = false;
    return rec;
  }
  // "d.ddddddddddddddddde+XXXX": correctly rounded and locale-free.
  char buf[48];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                 std::chars_format::scientific, kMaxFloatDigits - 1);
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') rec.Digits[rec.Count++] = *p;
  int exponent = 0;
  if (p < res.ptr) std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
  rec.Exponent = exponent + 1;
  StripTrailingZeros(rec);
  return rec;
}

void RoundRec(TFloatRec& rec, int count) {
  if (rec.Kind != TFloatRec::TKind::kFinite || count >= rec.Count) return;
  if (count < 0) {
    rec.Count = 0;
    StripTrailingZeros(rec);
    return;
  }
  const bool up = rec.Digits[count] >= '5';
  rec.Count = count;
  if (up) {
    int i = count - 1;
    while (i >= 0 && rec.Digits[i] == '9') rec.Digits[i--] = '0';
    if (i >= 0) {
      ++rec.Digits[i];
    } else {
      // Carried out of the leading digit: 9.99 -> 10.0.
      rec.Digits[0] = '1';
      rec.Count = std::max(count, 1);
      ++rec.Exponent;
    }
  }
  StripTrailingZeros(rec);
}

TFloatRec FloatToDecimal(long double value, int precision, int decimals) {
  TFloatRec rec = FloatToRec(value);
  precision = std::clamp(precision, 1, kMaxFloatDigits);
  // Keep the sum from overflowing for the "no limit" decimals of 9999.
  const long keep = std::min<long>(precision, static_cast<long>(rec.Exponent) + decimals);
  RoundRec(rec, static_cast<int>(keep));
  return rec;
}

}  // namespace rtfreport
