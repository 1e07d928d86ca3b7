// The number functions: INT, FRAC, ROUND, POWER, INTPOWER, VAL, STR,
// FORMATFLOAT. Their arguments have been checked against
// builtin_arg_checks.
#include <cmath>
#include <limits>

#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/expr_evaluator.h>
#include <rtfreport/engine/expr/float_errors.h>
#include <rtfreport/engine/expr/number_result.h>
#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// STR pads to at most this width, so that a template cannot ask for
// gigabytes of spaces.
constexpr int64_t kMaxStrWidth = 65535;

// Half away from zero to n decimals; a negative n rounds to tens, hundreds
// and so on. The scale is exact (10^|n| multiplied up, divided by for
// negative n), and the truncation is not limited to 32 bits.
long double Round(long double x, int64_t n) {
  const long double s = x < 0 ? -1 : 1, a = std::fabs(x);
  const uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  long double q = 1;
  for (uint64_t i = 0; i < m && std::isfinite(q); ++i) q *= 10;
  if (!std::isfinite(q)) return n > 0 ? x : 0;
  const long double scaled = n >= 0 ? a * q : a / q;
  if (!std::isfinite(scaled)) return x;
  const long double t = std::trunc(scaled);
  const long double r = s * (scaled - t >= 0.5L ? t + 1 : t);
  return n >= 0 ? r / q : r * q;
}

// base to the power n by repeated squaring.
long double IntPower(long double base, int64_t n) {
  if (n == 0) return 1;
  if (n < 0 && base == 0) throw EZeroDivide(u"Floating point division by zero");
  uint64_t e = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  long double result = 1, square = base;
  while (e != 0) {
    if (e & 1) result *= square;
    e >>= 1;
    if (e != 0) square *= square;
  }
  return n < 0 ? 1 / result : result;
}

long double Power(long double base, long double exponent) {
  if (exponent == 0) return 1;
  if (base == 0 && exponent > 0) return 0;
  if (exponent == std::trunc(exponent) && std::fabs(exponent) <= 2147483647.0L)
    return IntPower(base, static_cast<int64_t>(exponent));
  if (base < 0) throw EInvalidOp(u"Invalid floating point operation");
  if (base == 0) throw EZeroDivide(u"Floating point division by zero");
  return std::exp(exponent * std::log(base));
}

// Leading spaces, sign, digits, "." and digits, exponent: the whole text or
// nothing.
long double Val(std::u16string s, char16_t decimalSeparator) {
  if (decimalSeparator != u'.') {
    const size_t at = s.find(decimalSeparator);
    if (at != std::u16string::npos) s[at] = u'.';
  }
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  const size_t start = i;
  auto digits = [&] {
    const size_t from = i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  size_t mantissa = digits();
  if (i < s.size() && s[i] == u'.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
    ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    if (digits() == 0) return 0;
  }
  if (i != s.size()) return 0;
  long double value = 0;
  if (!TryStrToFloat(std::u16string_view(s).substr(start), value, TFormatSettings{}) ||
      !std::isfinite(value))
    return 0;
  return value;
}

std::u16string PadLeft(std::u16string text, int64_t width) {
  if (width > kMaxStrWidth) width = kMaxStrWidth;
  if (width > static_cast<int64_t>(text.size()))
    text.insert(0, static_cast<size_t>(width) - text.size(), u' ');
  return text;
}

// x in fixed notation with "." and no grouping; a negative count of
// decimals gives the exponent form.
std::u16string FixedText(long double x, int64_t decimals) {
  TFormatSettings dot;
  dot.DecimalSeparator = u'.';
  if (decimals < 0) return FloatToStrF(x, TFloatFormat::ffExponent, 15, 0, dot);
  return FloatToStrF(x, TFloatFormat::ffFixed, 18, decimals > 18 ? 18 : static_cast<int>(decimals),
                     dot);
}

}  // namespace

void TQvExprEvaluator::EvaluateNumber(int32_t Id, std::span<const TQvUDFArg> Args,
                                      TQvReportVariable& Result) {
  const TFormatSettings& fs = FReport.FormatSettings();
  switch (Id) {
    case fnINT:
      SetNumberResult(Result, std::trunc(ReadFloat(Args[0])));
      return;
    case fnFRAC: {
      const long double x = ReadFloat(Args[0]);
      SetNumberResult(Result, x - std::trunc(x));
      return;
    }
    case fnROUND: {
      const long double x = ReadFloat(Args[0]);
      SetNumberResult(Result, Round(x, Args.size() > 1 ? ReadInteger(Args[1]) : 0));
      return;
    }
    case fnPOWER: {
      const long double base = ReadFloat(Args[0]);
      SetNumberResult(Result, Power(base, ReadFloat(Args[1])));
      return;
    }
    case fnINTPOWER: {
      const long double base = ReadFloat(Args[0]);
      SetNumberResult(Result, IntPower(base, ReadInteger(Args[1])));
      return;
    }
    case fnVAL:
      SetNumberResult(Result, Val(ReadString(Args[0]), fs.DecimalSeparator));
      return;
    case fnFORMATFLOAT: {
      const std::u16string picture = ReadString(Args[0]);
      Result.SetAsString(Trim(FormatFloat(picture, ReadFloat(Args[1]), fs)));
      return;
    }
    default:  // fnSTR
      break;
  }
  const long double x = ReadFloat(Args[0]);
  if (Args.size() == 1) {
    std::u16string text = Trim(FloatToStrF(x, TFloatFormat::ffGeneral, 15, 0, fs));
    const size_t at = text.find(fs.DecimalSeparator);
    if (at != std::u16string::npos) text[at] = u'.';
    Result.SetAsString(text);
    return;
  }
  const int64_t width = ReadInteger(Args[1]);
  if (Args.size() == 2) {
    Result.SetAsString(PadLeft(FixedText(x, 0), width));
    return;
  }
  const int64_t decimals = ReadInteger(Args[2]);
  Result.SetAsString(width >= 1 ? PadLeft(FixedText(x, decimals), width)
                                : Trim(PadLeft(FixedText(x, decimals), 18)));
}

}  // namespace rtfreport
