// Number format functions (FEXP, FFIX, FNUM, FCUR, FFIXR, FNUMR): a number
// text in stored or locale form becomes a locale number text.
#pragma once

#include <string>
#include <string_view>

#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/platform/locale_decimal.h>

namespace rtfreport {

class TQvRunContext;

// True when S holds no digit other than "0" (an empty text included).
bool ZeroOut(std::u16string_view S);

// Reformats `Text` in place under the number format of `Format`, in the
// report's locale. A text that is blank or does not read as a number is left
// as it is. With qoNumericFormatClearZero a result without a digit other than
// 0 becomes empty. FFIXR and FNUMR then write the report's
// DecimalRSeparator for the decimal separator and its DecimalRTerminator for
// a zero (or absent) fraction: 12.5 -> "12-50", 12 -> "12=".
void FormatNumber(const TQvRunContext& Report, std::u16string& Text, const TQvFieldFormat& Format);
// The same for a number given by its digits (as FloatToRec spells it),
// without the detour through text: `Text` becomes what FormatNumber makes of
// a text that reads as that number. False, and `Text` untouched, when the
// format does not format numbers.
bool FormatNumberDigits(const TQvRunContext& Report, const TFloatRec& Digits, std::u16string& Text,
                        const TQvFieldFormat& Format);

}  // namespace rtfreport
