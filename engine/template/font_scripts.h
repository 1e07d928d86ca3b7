// Fonts of other scripts. A font that keeps a charset of its own (a
// Cyrillic font in a Western document, say) reads the bytes of its text in
// that charset's code page, not in the document's: a value printed in it
// must not rely on the document's bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <rtfreport/platform/string_list.h>

namespace rtfreport {

// The numbers (\fN) of the font table's fonts whose charset is neither
// `Charset` nor the default (1) or symbol (2) charset, in table order.
std::vector<int32_t> FontsOfOtherScripts(const TStringList& Fonts, int32_t Charset);

// Whether the template bytes from `From` (0-based) select one of `Fonts`
// with "\fN".
bool SelectsAnyFont(std::string_view Template, size_t From, const std::vector<int32_t>& Fonts);

}  // namespace rtfreport
