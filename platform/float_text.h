// Numbers to text and back, in the user's locale. The styles follow the
// classic FloatToStrF family: general (shortest form with `precision`
// significant digits), exponent, fixed, number (fixed with thousand
// separators) and currency.
#pragma once

#include <string>
#include <string_view>

#include <rtfreport/platform/float_format.h>
#include <rtfreport/platform/format_settings.h>
#include <rtfreport/platform/locale_decimal.h>

namespace rtfreport {

// `precision` is capped at 18 significant digits. `digits` is the minimum
// number of exponent digits (0..4) for ffGeneral and ffExponent and the
// number of decimals (0..18) for the other styles. Fixed, number and
// currency fall back to the general form when the value has more integer
// digits than `precision`. NaN and infinities give "NAN", "INF", "-INF".
std::u16string FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                           const TFormatSettings& fs);
// FloatToStrF of the number that `rec` spells (at most kMaxFloatDigits
// digits): what FloatToStrF writes for a value whose FloatToRec is `rec`.
std::u16string DecimalToStrF(TFloatRec rec, TFloatFormat format, int precision, int digits,
                             const TFormatSettings& fs);
// The same into `out`, reusing its storage.
void DecimalToStrF(std::u16string& out, TFloatRec rec, TFloatFormat format, int precision,
                   int digits, const TFormatSettings& fs);
// General form with 15 significant digits: "1234.5", "1E20", "1.5E-5".
std::u16string FloatToStr(long double value, const TFormatSettings& fs);
// Like FloatToStrF for a currency amount: the value is first taken to four
// decimals, then formatted with `digits` decimals.
std::u16string CurrToStrF(long double value, TFloatFormat format, int digits,
                          const TFormatSettings& fs);

// A number picture: `0` digit, `#` optional digit, `.` decimal separator,
// `,` thousand separators wanted, `E+`/`E-`/`e+`/`e-` scientific with the
// `0`s after it as minimum exponent digits, '...' or "..." literal text,
// and up to three sections "positive;negative;zero". An empty picture gives
// FloatToStr.
std::u16string FormatFloat(std::u16string_view picture, long double value,
                           const TFormatSettings& fs);

// Decimal text with the locale decimal separator, optional sign and
// exponent, blanks around it allowed. Raises EConvertError
// "'TEXT' is not a valid floating point value".
long double StrToFloat(std::u16string_view text, const TFormatSettings& fs);
bool TryStrToFloat(std::u16string_view text, long double& value, const TFormatSettings& fs);

}  // namespace rtfreport
