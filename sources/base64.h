// Base64 (the standard alphabet with "+" and "/"), the form blob and graphic
// cells take in text files.
#pragma once

#include <string>
#include <string_view>

namespace rtfreport {

// Decodes into `out` (replacing its content). Blanks and line breaks are
// skipped, so wrapped text decodes; "=" padding is optional but may only
// end the text. False on any other character or a truncated final group.
bool DecodeBase64(std::string_view text, std::string& out);

// With padding, without line breaks.
std::string EncodeBase64(std::string_view bytes);

}  // namespace rtfreport
