#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include <rtfreport/platform/locale_decimal.h>

namespace rtfreport {

namespace {

// Powers of ten that the extended type holds exactly (5^27 < 2^63).
constexpr long double kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                   1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                   1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                   1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
constexpr int kLargest = static_cast<int>(std::size(kPowers)) - 1;
constexpr uint64_t kIntegerPowers[] = {1,
                                       10,
                                       100,
                                       1000,
                                       10000,
                                       100000,
                                       1000000,
                                       10000000,
                                       100000000,
                                       1000000000,
                                       10000000000,
                                       100000000000,
                                       1000000000000,
                                       10000000000000,
                                       100000000000000,
                                       1000000000000000};

void StripTrailingZeros(TFloatRec& rec) {
  while (rec.Count > 0 && rec.Digits[rec.Count - 1] == '0') --rec.Count;
  if (rec.Count == 0) {
    rec.Exponent = 0;
    rec.Negative = false;
  }
}

// The decimal digits of Integer, most significant first; returns the count.
template <typename U>
int IntegerDigits(U Integer, char (&Out)[40]) {
  int count = 0;
  if (Integer >> 63 >> 1 == 0) {
    // The common case, without 128-bit division, two digits a step.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    auto v = static_cast<uint64_t>(Integer);
    char reversed[24];
    while (v >= 100) {
      const auto pair = static_cast<size_t>(v % 100) * 2;
      v /= 100;
      reversed[count++] = kPairs[pair + 1];
      reversed[count++] = kPairs[pair];
    }
    if (v >= 10) {
      reversed[count++] = kPairs[v * 2 + 1];
      reversed[count++] = kPairs[v * 2];
    } else if (v != 0) {
      reversed[count++] = static_cast<char>('0' + v);
    }
    for (int i = 0; i < count; ++i) Out[i] = reversed[count - 1 - i];
    return count;
  }
  for (U v = Integer; v != 0; v /= 10) Out[count++] = static_cast<char>('0' + v % 10);
  std::reverse(Out, Out + count);
  return count;
}

// Adds one at the last of the kMaxFloatDigits `Digits`, carrying: 99…9
// becomes 10…0 with the exponent one up.
inline void RoundUpLastDigit(char* Digits, int& Exponent) {
  int i = kMaxFloatDigits - 1;
  while (i >= 0 && Digits[i] == '9') Digits[i--] = '0';
  if (i >= 0) {
    ++Digits[i];
  } else {
    Digits[0] = '1';
    ++Exponent;
  }
}

// The exact value Mantissa / 2^Shift written out digit by digit: the integer
// part, then one fraction digit per multiplication by ten, in integers of
// type U wide enough for the fraction times ten. Exact, so the digits are
// those of a correctly rounded conversion, at a fraction of the cost of the
// C library's arbitrary-precision one. False on an exact tie at the last
// digit, whose rounding is left to the library.
template <typename U>
bool ExactDigits(uint64_t Mantissa, int Shift, TFloatRec& rec) {
  U integer;
  U rest = 0;  // the fraction, in units of 2^-Shift
  U mask = 0;
  if (Shift <= 0) {
    integer = static_cast<U>(Mantissa) << -Shift;
  } else {
    integer = Shift >= 64 ? 0 : static_cast<U>(Mantissa >> Shift);
    mask = (static_cast<U>(1) << Shift) - 1;
    rest = static_cast<U>(Mantissa) & mask;
  }
  auto nextFractionDigit = [&]() -> int {
    if (Shift <= 0) return 0;  // an integer has no fraction
    rest *= 10;
    const int digit = static_cast<int>(rest >> Shift);
    rest &= mask;
    return digit;
  };

  char integerDigits[40];
  const int integerCount = IntegerDigits(integer, integerDigits);
  char digits[kMaxFloatDigits];
  int exponent = integerCount;
  int next;
  bool sticky = false;  // anything non-zero after `next`
  if (integerCount > kMaxFloatDigits) {
    std::copy(integerDigits, integerDigits + kMaxFloatDigits, digits);
    next = integerDigits[kMaxFloatDigits] - '0';
    for (int i = kMaxFloatDigits + 1; i < integerCount; ++i)
      sticky = sticky || integerDigits[i] != '0';
    sticky = sticky || rest != 0;
  } else {
    std::copy(integerDigits, integerDigits + integerCount, digits);
    int count = integerCount;
    while (count < kMaxFloatDigits) {
      const int digit = nextFractionDigit();
      if (count == 0 && digit == 0) {
        --exponent;  // a leading zero of a value below one
        continue;
      }
      digits[count++] = static_cast<char>('0' + digit);
    }
    next = nextFractionDigit();
    sticky = rest != 0;
  }
  if (next == 5 && !sticky) return false;
  if (next >= 5) RoundUpLastDigit(digits, exponent);  // above half: the tie returned above
  std::copy(digits, digits + kMaxFloatDigits, rec.Digits);
  rec.Count = kMaxFloatDigits;
  rec.Exponent = exponent;
  StripTrailingZeros(rec);
  return true;
}

// FloatToRec without the C library for finite non-zero magnitudes whose
// bits fit 128-bit arithmetic (about 1e-37 to 1e38); false otherwise.
bool FastFloatToRec(long double magnitude, TFloatRec& rec) {
  constexpr int kMantissaBits = std::numeric_limits<long double>::digits;
  uint64_t mantissa;
  int shift;  // magnitude = mantissa / 2^shift
  if constexpr (kMantissaBits == 64 && std::numeric_limits<long double>::max_exponent == 16384) {
    // The x87 extended format: the 64-bit mantissa with its explicit leading
    // bit, then sign and biased exponent; read directly, which is much
    // cheaper than frexp on this type.
    uint16_t signAndExponent;
    std::memcpy(&mantissa, &magnitude, sizeof mantissa);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&magnitude) + sizeof mantissa,
                sizeof signAndExponent);
    const int biased = signAndExponent & 0x7FFF;
    shift = 16383 + 63 - (biased == 0 ? 1 : biased);
  } else if constexpr (kMantissaBits <= 64) {
    int binaryExponent = 0;
    const long double fraction = std::frexp(magnitude, &binaryExponent);
    mantissa = static_cast<uint64_t>(std::ldexp(fraction, kMantissaBits));
    shift = kMantissaBits - binaryExponent;
  } else {
    return false;
  }
  // Ten times the fraction must fit: 4 bits above the shift.
  if (shift > 0 && shift <= 60) return ExactDigits<uint64_t>(mantissa, shift, rec);
  if (shift < -63 || shift > 124) return false;
  return ExactDigits<unsigned __int128>(mantissa, shift, rec);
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
  if (FastFloatToRec(std::fabs(value), rec)) return rec;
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

namespace {

// FloatToDecimal's digits for up to 15 significant ones, without the exact
// digit generation: the magnitude times one exact power of ten, rounded
// once, lies within 2^-14 of its exact value below 10^15, and the 18 digits
// FloatToRec rounds to within 0.0005 of it. So unless the part after the
// kept digits is near one half (where the two roundings could decide
// differently), rounding the scaled value half up gives the same digits.
// False for such values and for magnitudes outside the powers' range.
bool FastRoundedDigits(long double magnitude, int precision, TFloatRec& rec) {
  int binaryExponent;  // magnitude in [2^e, 2^(e+1))
  if constexpr (std::numeric_limits<long double>::digits == 64 &&
                std::numeric_limits<long double>::max_exponent == 16384) {
    uint16_t signAndExponent;
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&magnitude) + sizeof(uint64_t),
                sizeof signAndExponent);
    const int biased = signAndExponent & 0x7FFF;
    if (biased == 0) return false;  // subnormal
    binaryExponent = biased - 16383;
  } else {
    binaryExponent = std::ilogb(magnitude);
  }
  if (binaryExponent < -90 || binaryExponent > 90) return false;
  // floor(e * log10(2)), the decimal exponent or one below it.
  const int decimal = (binaryExponent * 1233) >> 12;
  int scale = precision - 1 - decimal;
  auto scaled = [magnitude](int by) {
    return by >= 0 ? magnitude * kPowers[by] : magnitude / kPowers[-by];
  };
  if (scale < -kLargest || scale > kLargest) return false;
  long double y = scaled(scale);
  if (y >= kPowers[precision]) {
    if (--scale < -kLargest) return false;
    y = scaled(scale);
  }
  if (!(y >= kPowers[precision - 1] && y < kPowers[precision])) return false;
  auto m = static_cast<uint64_t>(y);
  const long double fraction = y - static_cast<long double>(m);
  if (fraction > 0.499L && fraction < 0.501L) return false;
  if (fraction > 0.5L) ++m;
  int exponent = precision - scale;
  if (m == kIntegerPowers[precision]) {
    m = kIntegerPowers[precision - 1];
    ++exponent;
  }
  // m has `precision` digits: written as 16 in two blocks of eight, in
  // 32-bit steps of two digits, and the last `precision` kept.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[16];
  auto putEight = [](char* out, uint32_t v) {
    for (int i = 6; i >= 0; i -= 2) {
      std::memcpy(out + i, kPairs + (v % 100) * 2, 2);
      v /= 100;
    }
  };
  putEight(digits, static_cast<uint32_t>(m / 100000000));
  putEight(digits + 8, static_cast<uint32_t>(m % 100000000));
  std::memcpy(rec.Digits, digits + 16 - precision, static_cast<size_t>(precision));
  rec.Count = precision;
  rec.Exponent = exponent;
  StripTrailingZeros(rec);
  return true;
}

}  // namespace

TFloatRec FloatToDecimal(long double value, int precision, int decimals) {
  // The common case of stored numbers and float fields: 15 significant
  // digits, however many of them are decimals.
  if (precision >= 1 && precision <= 15 && std::isfinite(value) && value != 0) {
    TFloatRec rec;
    rec.Negative = std::signbit(value);
    if (FastRoundedDigits(std::fabs(value), precision, rec) &&
        static_cast<long>(rec.Exponent) + decimals >= precision)
      return rec;
  }
  TFloatRec rec = FloatToRec(value);
  precision = std::clamp(precision, 1, kMaxFloatDigits);
  // Keep the sum from overflowing for the "no limit" decimals of 9999.
  const long keep = std::min<long>(precision, static_cast<long>(rec.Exponent) + decimals);
  RoundRec(rec, static_cast<int>(keep));
  return rec;
}

bool DecimalToFloat(const TFloatRec& rec, long double& value) {
  if (rec.Kind != TFloatRec::TKind::kFinite) return false;
  if (rec.Count == 0) {
    value = 0;
    return true;
  }
  // Up to 18 digits fit the 64-bit mantissa, and so does every power of ten
  // up to 10^27 (5^27 < 2^63): the one multiplication or division rounds once.
  if (rec.Count > kMaxFloatDigits) return false;
  uint64_t digits = 0;
  for (int i = 0; i < rec.Count; ++i)
    digits = digits * 10 + static_cast<uint64_t>(rec.Digits[i] - '0');
  const int scale = rec.Exponent - rec.Count;
  if (scale > kLargest || scale < -kLargest) return false;
  const long double n = static_cast<long double>(digits);
  value = scale >= 0 ? n * kPowers[scale] : n / kPowers[-scale];
  if (rec.Negative) value = -value;
  return true;
}

}  // namespace rtfreport
