#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/locale_decimal.h>
#include <rtfreport/platform/locale_text_buffer.h>

namespace rtfreport {

namespace {

// Where the currency string ('$') and the amount ('1') go, by
// TFormatSettings::CurrencyFormat and NegCurrFormat.
constexpr std::string_view kPositiveCurrency[] = {"$1", "1$", "$ 1", "1 $"};
constexpr std::string_view kNegativeCurrency[] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                                  "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                                  "$ -1", "1- $", "($ 1)", "(1 $)"};

bool AddSpecial(TTextBuffer& out, const TFloatRec& rec) {
  if (rec.Kind == TFloatRec::TKind::kNaN) {
    out.AddAscii("NAN");
  } else if (rec.Kind == TFloatRec::TKind::kInf) {
    out.AddAscii(rec.Negative ? "-INF" : "INF");
  } else {
    return false;
  }
  return true;
}

void AddNumber(TTextBuffer& out, int value, int minDigits) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.AddRepeated(u'0', minDigits - static_cast<int>(res.ptr - buf));
  out.AddAscii(std::string_view(buf, res.ptr - buf));
}

// "E+003": `plus` writes the sign of a non-negative exponent too.
void AddExponent(TTextBuffer& out, int exponent, int minDigits, bool plus) {
  out.Add(u'E');
  if (exponent < 0) {
    out.Add(u'-');
  } else if (plus) {
    out.Add(u'+');
  }
  AddNumber(out, std::abs(exponent), std::clamp(minDigits, 0, 4));
}

void AddGeneral(TTextBuffer& out, const TFloatRec& rec, int precision, int digits,
                const TFormatSettings& fs) {
  if (rec.IsZero()) {
    out.Add(u'0');
    return;
  }
  if (rec.Negative) out.Add(u'-');
  if (rec.Exponent > precision || rec.Exponent < -3) {
    out.Add(static_cast<char16_t>(rec.Digits[0]));
    if (rec.Count > 1) {
      out.Add(fs.DecimalSeparator);
      for (int i = 1; i < rec.Count; ++i) out.Add(static_cast<char16_t>(rec.Digits[i]));
    }
    AddExponent(out, rec.Exponent - 1, digits, false);
    return;
  }
  if (rec.Exponent <= 0) out.Add(u'0');
  for (int i = 0; i < rec.Exponent; ++i) out.Add(static_cast<char16_t>(rec.At(i)));
  if (rec.Count > std::max(rec.Exponent, 0)) {
    out.Add(fs.DecimalSeparator);
    for (int i = std::min(rec.Exponent, 0); i < rec.Count - std::max(rec.Exponent, 0); ++i)
      out.Add(static_cast<char16_t>(rec.At(std::max(rec.Exponent, 0) + i)));
  }
}

void AddExponentStyle(TTextBuffer& out, const TFloatRec& rec, int precision, int digits,
                      const TFormatSettings& fs) {
  if (rec.Negative) out.Add(u'-');
  out.Add(static_cast<char16_t>(rec.At(0)));
  if (precision > 1) {
    out.Add(fs.DecimalSeparator);
    for (int i = 1; i < precision; ++i) out.Add(static_cast<char16_t>(rec.At(i)));
  }
  AddExponent(out, rec.IsZero() ? 0 : rec.Exponent - 1, digits, true);
}

// The unsigned digits of the fixed styles: integer part (grouped when
// `thousands`), then exactly `decimals` decimals.
void AddFixedDigits(TTextBuffer& out, const TFloatRec& rec, int decimals, bool thousands,
                    const TFormatSettings& fs) {
  if (rec.Exponent <= 0) out.Add(u'0');
  for (int i = 0; i < rec.Exponent; ++i) {
    out.Add(static_cast<char16_t>(rec.At(i)));
    const int left = rec.Exponent - 1 - i;
    if (thousands && left > 0 && left % 3 == 0 && fs.ThousandSeparator != 0)
      out.Add(fs.ThousandSeparator);
  }
  if (decimals <= 0) return;
  out.Add(fs.DecimalSeparator);
  for (int i = 0; i < decimals; ++i) out.Add(static_cast<char16_t>(rec.At(rec.Exponent + i)));
}

void AddCurrency(TTextBuffer& out, const TFloatRec& rec, int decimals, const TFormatSettings& fs) {
  const std::string_view layout =
      rec.Negative ? kNegativeCurrency[fs.NegCurrFormat % std::size(kNegativeCurrency)]
                   : kPositiveCurrency[fs.CurrencyFormat % std::size(kPositiveCurrency)];
  for (char ch : layout) {
    if (ch == '$') {
      out.Add(fs.CurrencyString);
    } else if (ch == '1') {
      AddFixedDigits(out, rec, decimals, true, fs);
    } else {
      out.Add(static_cast<char16_t>(ch));
    }
  }
}

// The styles on an already rounded value.
void AddFloat(TTextBuffer& out, const TFloatRec& rec, TFloatFormat format, int precision,
              int digits, const TFormatSettings& fs) {
  if (AddSpecial(out, rec)) return;
  if (format != TFloatFormat::ffGeneral && format != TFloatFormat::ffExponent &&
      rec.Exponent > precision) {
    AddGeneral(out, rec, precision, 0, fs);
    return;
  }
  switch (format) {
    case TFloatFormat::ffGeneral:
      AddGeneral(out, rec, precision, digits, fs);
      break;
    case TFloatFormat::ffExponent:
      AddExponentStyle(out, rec, precision, digits, fs);
      break;
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
      if (rec.Negative) out.Add(u'-');
      AddFixedDigits(out, rec, digits, format == TFloatFormat::ffNumber, fs);
      break;
    case TFloatFormat::ffCurrency:
      AddCurrency(out, rec, digits, fs);
      break;
  }
}

bool DecimalStyle(TFloatFormat format) {
  return format == TFloatFormat::ffFixed || format == TFloatFormat::ffNumber ||
         format == TFloatFormat::ffCurrency;
}

}  // namespace

std::u16string FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                           const TFormatSettings& fs) {
  return DecimalToStrF(FloatToRec(value), format, precision, digits, fs);
}

std::u16string DecimalToStrF(TFloatRec rec, TFloatFormat format, int precision, int digits,
                             const TFormatSettings& fs) {
  std::u16string out;
  DecimalToStrF(out, rec, format, precision, digits, fs);
  return out;
}

void DecimalToStrF(std::u16string& out, TFloatRec rec, TFloatFormat format, int precision,
                   int digits, const TFormatSettings& fs) {
  precision = std::clamp(precision, 1, kMaxFloatDigits);
  if (DecimalStyle(format)) {
    digits = std::clamp(digits, 0, kMaxFloatDigits);
  }
  // As FloatToDecimal: at most `precision` significant digits, and for the
  // decimal styles at most `digits` after the point (the sum kept from
  // overflowing for the "no limit" of the other styles).
  const int decimals = DecimalStyle(format) ? digits : 9999;
  const long keep = std::min<long>(precision, static_cast<long>(rec.Exponent) + decimals);
  RoundRec(rec, static_cast<int>(keep));
  TTextBuffer text;
  AddFloat(text, rec, format, precision, digits, fs);
  text.AssignTo(out);
}

std::u16string FloatToStr(long double value, const TFormatSettings& fs) {
  return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, fs);
}

std::u16string CurrToStrF(long double value, TFloatFormat format, int digits,
                          const TFormatSettings& fs) {
  // A currency amount carries four decimals; round to those first, then to
  // what is shown.
  TFloatRec rec = FloatToDecimal(value, kMaxFloatDigits, 4);
  const int shown = DecimalStyle(format) ? std::clamp(digits, 0, kMaxFloatDigits) : 9999;
  RoundRec(rec, static_cast<int>(std::min<long>(kMaxFloatDigits, 0L + rec.Exponent + shown)));
  TTextBuffer out;
  AddFloat(out, rec, format, kMaxFloatDigits, digits, fs);
  return out.Str();
}

namespace {

// The blank-trimmed number, checked: [sign] digits [sep digits] [E [sign] digits]
// with at least one mantissa digit. `scale` is the decimal exponent of the
// first significant digit's order, enough to tell overflow from underflow.
struct TNumberSpan {
  size_t First = 0;
  size_t Last = 0;
  long Scale = 0;
};

bool ScanNumber(std::u16string_view text, char16_t separator, TNumberSpan& span) {
  size_t i = 0;
  size_t end = text.size();
  while (i < end && text[i] == u' ') ++i;
  while (end > i && text[end - 1] == u' ') --end;
  span.First = i;
  span.Last = end;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) ++i;
  int digits = 0;
  long scale = 0;
  bool point = false;
  bool significant = false;
  for (; i < end; ++i) {
    const char16_t ch = text[i];
    if (ch >= u'0' && ch <= u'9') {
      ++digits;
      significant = significant || ch != u'0';
      if (significant && !point) ++scale;
      if (!significant && point) --scale;
    } else if (ch == separator && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < end && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    const bool negative = i < end && text[i] == u'-';
    if (i < end && (text[i] == u'+' || text[i] == u'-')) ++i;
    long exponent = 0;
    const size_t firstDigit = i;
    for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i)
      exponent = std::min(exponent * 10 + (text[i] - u'0'), 1000000L);
    if (i == firstDigit) return false;
    scale += negative ? -exponent : exponent;
  }
  span.Scale = scale;
  return i == end;
}

// Clinger's fast path: a number of at most 19 significant digits and a small
// power of ten is an exact integer times or divided by an exact power, and
// one multiplication or division rounds it correctly, as the library's
// arbitrary-precision reading would. False when the number is not of that
// kind; the span is a checked number.
bool FastSpanToFloat(std::u16string_view text, const TNumberSpan& span, char16_t separator,
                     long double& value) {
  constexpr int kMantissaBits = std::numeric_limits<long double>::digits;
  // 10^27 = 5^27 * 2^27 and 5^27 < 2^63: exact in a 64-bit mantissa.
  constexpr int kExactPowers = kMantissaBits >= 64 ? 27 : kMantissaBits >= 53 ? 22 : -1;
  if constexpr (kExactPowers < 0) {
    return false;
  } else {
    static constexpr long double kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                              1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                              1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                              1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    size_t i = span.First;
    bool negative = false;
    if (text[i] == u'+' || text[i] == u'-') negative = text[i++] == u'-';
    uint64_t mantissa = 0;
    int significant = 0;
    long exponent = 0;
    bool point = false;
    for (; i < span.Last; ++i) {
      const char16_t ch = text[i];
      if (ch >= u'0' && ch <= u'9') {
        if (mantissa != 0 || ch != u'0') {
          if (++significant > 19) return false;
          mantissa = mantissa * 10 + (ch - u'0');
        }
        if (point) --exponent;
      } else if (ch == separator && !point) {
        point = true;
      } else {
        break;  // the exponent
      }
    }
    if (i < span.Last) {
      ++i;  // 'e' or 'E'
      bool negativeExponent = false;
      if (text[i] == u'+' || text[i] == u'-') negativeExponent = text[i++] == u'-';
      long e = 0;
      for (; i < span.Last; ++i) {
        e = e * 10 + (text[i] - u'0');
        if (e > 1000) return false;
      }
      exponent += negativeExponent ? -e : e;
    }
    if (mantissa == 0) exponent = 0;
    if (exponent < -kExactPowers || exponent > kExactPowers) return false;
    if (kMantissaBits < 64 && mantissa >> kMantissaBits != 0) return false;
    long double result = static_cast<long double>(mantissa);
    if (exponent >= 0)
      result *= kPowers[exponent];
    else
      result /= kPowers[-exponent];
    value = negative ? -result : result;
    return true;
  }
}

}  // namespace

bool TryStrToFloat(std::u16string_view text, long double& value, const TFormatSettings& fs) {
  TNumberSpan span;
  if (!ScanNumber(text, fs.DecimalSeparator, span)) return false;
  if (FastSpanToFloat(text, span, fs.DecimalSeparator, value)) return true;
  // The same number in the C form from_chars reads, so the result does not
  // depend on the process locale.
  char inlineBuf[64];
  std::string heapBuf;
  char* buf = inlineBuf;
  const size_t length = span.Last - span.First;
  if (length > sizeof inlineBuf) {
    heapBuf.resize(length);
    buf = heapBuf.data();
  }
  size_t n = 0;
  for (size_t i = span.First; i < span.Last; ++i) {
    const char16_t ch = text[i];
    if (ch == u'+' && n == 0) continue;  // from_chars takes no '+' sign
    buf[n++] = ch == fs.DecimalSeparator ? '.' : static_cast<char>(ch);
  }
  long double result = 0;
  const auto res = std::from_chars(buf, buf + n, result);
  if (res.ec == std::errc::result_out_of_range) {
    // Too small to hold reads as zero; too large is not a value.
    if (span.Scale > 0) return false;
    result = 0;
  } else if (res.ec != std::errc() || res.ptr != buf + n) {
    return false;
  }
  value = result;
  return true;
}

long double StrToFloat(std::u16string_view text, const TFormatSettings& fs) {
  long double value;
  if (!TryStrToFloat(text, value, fs)) {
    std::u16string message = u"'";
    message.append(text);
    message.append(u"' is not a valid floating point value");
    throw EConvertError(std::move(message));
  }
  return value;
}

}  // namespace rtfreport
