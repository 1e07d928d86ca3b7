#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "support/test_support.h"
#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/locale_decimal.h>

namespace rtfreport {
namespace {

// The digits the C library gives for `value` at kMaxFloatDigits significant
// digits (correctly rounded), trailing zeros removed.
std::string LibraryDigits(long double value, int& exponent) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                           kMaxFloatDigits - 1);
  std::string digits;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
  ++exponent;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

// FloatToRec writes digits itself for the common magnitudes; it must agree
// with the library's correctly rounded conversion everywhere.
TEST(FloatToRec, AgreesWithTheLibraryOnRandomValues) {
  std::mt19937_64 rng(20261215);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> decade(-40, 40);
  for (int i = 0; i < 200000; ++i) {
    long double value;
    switch (i % 4) {
      case 0:  // money-like values with two decimals
        value = static_cast<long double>(static_cast<int64_t>(rng() % 100000000)) / 100;
        break;
      case 1:
        value = static_cast<long double>(static_cast<double>(rng() % 1000000)) / 1000;
        break;
      default:
        value = static_cast<long double>(mantissa(rng)) * std::pow(10.0L, decade(rng));
        break;
    }
    if (value == 0) continue;
    int exponent = 0;
    const std::string expected = LibraryDigits(value, exponent);
    const TFloatRec rec = FloatToRec(value);
    ASSERT_EQ(std::string(rec.Digits, rec.Count), expected) << static_cast<double>(value);
    ASSERT_EQ(rec.Exponent, exponent) << static_cast<double>(value);
  }
}

// FloatToDecimal rounds to 15 digits or fewer by scaling instead of
// writing all digits first; it must give exactly what rounding FloatToRec's
// digits gives, above all next to the ties of both roundings.
TEST(FloatToDecimal, AgreesWithRoundingTheExactDigits) {
  std::mt19937_64 rng(15121526);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> decade(-30, 30);
  std::uniform_int_distribution<int> precision(1, 15);
  long double sum = 0;
  for (int i = 0; i < 400000; ++i) {
    long double value;
    switch (i % 6) {
      case 0:  // a running total of cents, as a SUM keeps it
        sum += static_cast<long double>(static_cast<int64_t>(rng() % 2250000) - 250000) / 100;
        value = sum;
        break;
      case 1:  // doubles read from money texts
        value = static_cast<double>(static_cast<int64_t>(rng() % 10000000000)) / 100;
        break;
      case 2: {  // halves at the 16th digit, and a hair beside them
        const auto n = static_cast<long double>(rng() % 1000000000000000 + 100000000000000);
        value = (n + 0.5L + static_cast<long double>(static_cast<int>(rng() % 3) - 1) * 1e-4L) /
                std::pow(10.0L, decade(rng) % 20);
        break;
      }
      case 3:  // next to powers of ten, where the digit count changes
        value = std::nextafter(std::pow(10.0L, decade(rng)), (rng() % 2) ? 0.0L : 1e300L);
        break;
      default:
        value = static_cast<long double>(mantissa(rng)) * std::pow(10.0L, decade(rng));
        break;
    }
    if (rng() % 2) value = -value;
    const int p = (i % 2) ? 15 : precision(rng);
    const int decimals = (i % 7) ? 9999 : static_cast<int>(rng() % 6);
    TFloatRec expected = FloatToRec(value);
    RoundRec(expected, static_cast<int>(std::min<long>(p, expected.Exponent + decimals)));
    const TFloatRec rec = FloatToDecimal(value, p, decimals);
    const auto shown = [&] {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.21Lg p=%d d=%d", value, p, decimals);
      return std::string(buf);
    };
    ASSERT_EQ(std::string(rec.Digits, rec.Count), std::string(expected.Digits, expected.Count))
        << shown();
    ASSERT_EQ(rec.Exponent, expected.Exponent) << shown();
    ASSERT_EQ(rec.Negative, expected.Negative) << shown();
  }
}

// Short decimal texts are read without the C library; the value must be the
// one strtold gives.
TEST(StrToFloat, AgreesWithTheLibraryOnRandomDecimalTexts) {
  std::mt19937_64 rng(1215);
  TFormatSettings fs;  // "." as decimal separator
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    if (rng() % 4 == 0) text += '-';
    const int intDigits = static_cast<int>(rng() % 12);
    const int fracDigits = static_cast<int>(rng() % 10);
    for (int k = 0; k < intDigits; ++k) text += static_cast<char>('0' + rng() % 10);
    if (intDigits == 0) text += '0';
    if (fracDigits > 0) {
      text += '.';
      for (int k = 0; k < fracDigits; ++k) text += static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 8 == 0) text += "E" + std::to_string(static_cast<int>(rng() % 40) - 20);
    long double value = 0;
    ASSERT_TRUE(TryStrToFloat(FromUtf8(text), value, fs)) << text;
    ASSERT_EQ(value, std::strtold(text.c_str(), nullptr)) << text;
  }
}

}  // namespace
}  // namespace rtfreport
