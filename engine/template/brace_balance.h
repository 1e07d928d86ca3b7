// The RTF group braces of a text: its "{" and "}" that are not escaped by a
// backslash right before them. A repeated or left-out block writes braces
// so that the report's groups stay balanced; these helpers measure them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtfreport {

// Appends the braces of `text`, in order, to `out`.
void AppendBraces(std::u16string& out, std::u16string_view text);
// The same for the template bytes [From, To) (0-based), taken as a text of
// their own.
void AppendTemplateBraces(std::u16string& out, std::string_view Template, int32_t From, int32_t To);
// Number of "{" minus number of "}" among the braces of a text.
int32_t NetBraces(std::u16string_view braces);

}  // namespace rtfreport
