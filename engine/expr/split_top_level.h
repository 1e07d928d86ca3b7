// Splitting an argument list at the commas that stand outside brackets and
// quoted strings. Shared by call parsing, format functions and the block
// keywords.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rtfreport {

class TQvRunContext;

// Trims the text and appends its pieces, untrimmed, to `list`; an empty or
// blank text gives no pieces. Quotes open and close by the report's quote
// tests. False when the brackets do not balance: a ")" without its "("
// stops the walk there, an unclosed "(" is reported at the end; the piece
// read so far is appended in both cases.
bool SplitTopLevel(const TQvRunContext& report, std::u16string_view text,
                   std::vector<std::u16string>& list);

}  // namespace rtfreport
