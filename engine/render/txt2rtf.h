// Plain text to RTF: the characters RTF gives a meaning to are escaped, the
// control characters a designer can type become their control words, and
// letters outside ASCII are written so that any RTF reader shows the same
// letter whatever its own code page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rtfreport {

class TCodePage;
class TQvRunContext;

// Appends the RTF bytes of `Text` to `Out`:
//   tab, vertical tab, form feed, CR  -> "\tab ", "\line ", "\page ", "\par "
//   a line feed not after a CR        -> "\par " and the line feed, as the pair
//   \ { }                             -> "\\", "\{", "\}"
//   128..255 under code page 1252     -> "\'XX" of the code
//   128..255 elsewhere                -> "\'XX" of its byte in `Page`; a letter
//                                        the page lacks goes on as below
//   a letter `Page` lacks, and above  -> "\uN \'XX", N the code, XX its byte
//   255 with `UnicodeByDefault`          in `Page` ("?" when it has none); the
//                                        whole text is then put in a group
//                                        "{\uc1 ...}"
//   a character of two bytes in a     -> "\'XX\'YY" of its bytes, or with
//   double-byte `Page`                   `UnicodeByDefault`
//                                        "\uc2\uN \'XX\'YY\uc1 "
//   above 255 otherwise               -> its byte in `Page`
//   anything else (a line feed after a CR and other control characters
//   too) as itself.
// So no letter is lost, whatever the page. With `AllUnicode` every character
// from 128 on is written as a \u escape with its page's bytes (or "?") as
// fallback, for text that lands in a font of another script, which reads
// the page's bytes as its own script's letters.
void AppendTxt2Rtf(std::string& Out, std::u16string_view Text, const TCodePage& Page,
                   bool UnicodeByDefault, bool AllUnicode = false);

// The most bytes Txt2RtfInto writes for a text of `Units` code units: a
// double-byte character in a \u escape, "\uc2\u65535 \'XX\'XX\uc1 ", and
// the group around a text with \u escapes.
constexpr size_t Txt2RtfRoom(size_t Units) {
  return Units * 27 + 7;
}
// The bytes AppendTxt2Rtf appends, written at `Out`, which has room for
// Txt2RtfRoom(Text.size()) bytes; returns the end of what was written.
// The hot path of printing a value: straight into the output's buffer.
char* Txt2RtfInto(char* Out, std::u16string_view Text, const TCodePage& Page, bool UnicodeByDefault,
                  bool AllUnicode = false);

// The same as a new byte string, with the report's code page,
// UnicodeByDefault and ValuesInUnicode.
std::string txt2rtf(const TQvRunContext& Report, std::u16string_view Text);

}  // namespace rtfreport
