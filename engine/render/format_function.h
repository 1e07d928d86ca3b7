// Format functions around a keyword: FFIX(Orders.Freight, 10:2) is split into
// the keyword inside and a TQvFieldFormat, and a wrapped function call is
// checked for returning something the format can print. The argument list
// is split by SplitTopLevel (engine/expr/split_top_level.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <rtfreport/engine/core/conscom.h>

namespace rtfreport {

class TQvRunContext;

// What a value without a format function prints with: no format, precision
// 18, 2 decimals.
inline constexpr int32_t kDefaultPrecision = 18;
inline constexpr int32_t kDefaultDecimals = 2;
TQvFieldFormat NoFormat();

// Resets `Format` to the defaults (no format, precision 18, 2 decimals). When
// `Text` is a whole format-function call, fills `Format` and replaces `Text`
// by the first argument (untrimmed: the caller trims). An FDTM picture goes
// into the report's command string pool. NOFORMAT(x), FFIX (x) and unknown
// names are left as they are. Raises EIllegalFunctionUse for bad brackets,
// argument counts and number arguments, and EConvertError for a number
// argument that does not read as an integer.
void ParseFormatFunction(TQvRunContext& Report, std::u16string& Text, TQvFieldFormat& Format);

// The result kind (TQvUDFResultType) of a callable: a built-in row for a
// negative id, a user-defined function for 0 or more; 0 for an unknown id.
using TQvResultKindOf = std::function<int32_t(int32_t FunctionId)>;

// True when there is no format function or it accepts what `Function`
// returns.
bool FormatConforms(int32_t Function, const TQvFieldFormat& Format,
                    const TQvResultKindOf& ResultKindOf);

}  // namespace rtfreport
