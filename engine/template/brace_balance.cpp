/*
 * Filters text or template bytes down to their unescaped braces, appended to a running string, and
 * turns such braces into a net group count.
 */
#include <rtfreport/engine/template/brace_balance.h>

namespace rtfreport {

void AppendBraces(std::u16string& out, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if ((c == u'{' || c == u'}') && (i == 0 || text[i - 1] != u'\\')) out += c;
  }
}

void AppendTemplateBraces(std::u16string& out, std::string_view Template, int32_t From,
                          int32_t To) {
  // Out-of-range bounds are clamped, so an empty or reversed range appends nothing.
  if (From < 0) From = 0;
  if (To > static_cast<int32_t>(Template.size())) To = static_cast<int32_t>(Template.size());
  for (int32_t i = From; i < To; ++i) {
    const char c = Template[static_cast<size_t>(i)];
    if ((c == '{' || c == '}') && (i == From || Template[static_cast<size_t>(i) - 1] != '\\'))
      out += static_cast<char16_t>(c);
  }
}

// The result can be negative: "{}}" gives -1.
int32_t NetBraces(std::u16string_view braces) {
  int32_t n = 0;
  for (char16_t c : braces) {
    if (c == u'{') ++n;
    if (c == u'}') --n;
  }
  return n;
}

}  // namespace rtfreport
