#include "platform/locale_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/float_text.h"
#include "support/test_support.h"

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
