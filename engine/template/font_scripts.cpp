/*
 * Finds the font table's fonts that carry a charset of their own and tells whether template text
 * selects one of them. FontsOfOtherScripts takes both numbers out of each entry through
 * WordNumber, and its list is what SelectsAnyFont compares the template's \fN words with. Both
 * work on raw RTF text, keep no state and do not follow groups.
 */
#include <algorithm>

#include <rtfreport/engine/template/font_scripts.h>
#include <rtfreport/platform/ascii_case.h>

namespace rtfreport {

namespace {

bool IsLower(char16_t c) {
  return c >= u'a' && c <= u'z';
}

// The number after the control word `Word` ("f", "fcharset") in `Entry`,
// or -1 when the word is not there with digits.
template <typename Text>
int32_t WordNumber(const Text& Entry, std::u16string_view Word) {
  for (size_t i = 0; i + 1 < Entry.size(); ++i) {
    if (Entry[i] != u'\\') continue;
    size_t end = i + 1;
    while (end < Entry.size() && IsLower(static_cast<char16_t>(Entry[end]))) ++end;
    // The whole run of letters has to match, so "f" is not found in \fnil or \fcharset204: an
    // entry with \f3\fnil\fcharset204 gives 3 for "f" and 204 for "fcharset".
    const size_t letters = end - i - 1;
    bool same = letters == Word.size();
    for (size_t k = 0; same && k < letters; ++k)
      same = static_cast<char16_t>(Entry[i + 1 + k]) == Word[k];
    if (!same || end >= Entry.size() || !IsAsciiDigit(static_cast<char16_t>(Entry[end]))) continue;
    int32_t n = 0;
    // The limit is tested before each digit is added, so n stays below 10000000 and cannot
    // overflow.
    while (end < Entry.size() && IsAsciiDigit(static_cast<char16_t>(Entry[end])) && n < 1000000)
      n = n * 10 + (Entry[end++] - u'0');
    return n;
  }
  return -1;
}

}  // namespace

std::vector<int32_t> FontsOfOtherScripts(const TStringList& Fonts, int32_t Charset) {
  constexpr int32_t kDefaultCharset = 1;  // the reader's own: reads as the document
  constexpr int32_t kSymbolCharset = 2;
  std::vector<int32_t> out;
  for (int i = 0; i < Fonts.Count(); ++i) {
    const std::u16string& entry = Fonts.Strings(i);
    const int32_t charset = WordNumber(entry, u"fcharset");
    const int32_t number = WordNumber(entry, u"f");
    // An entry lacking either number is left out, as its script cannot be told.
    if (charset < 0 || number < 0 || charset == Charset || charset == kDefaultCharset ||
        charset == kSymbolCharset)
      continue;
    out.push_back(number);
  }
  return out;
}

bool SelectsAnyFont(std::string_view Template, size_t From, const std::vector<int32_t>& Fonts) {
  if (Fonts.empty()) return false;
  for (size_t at = Template.find("\\f", From); at != std::string_view::npos;
       at = Template.find("\\f", at + 2)) {
    size_t end = at + 2;
    // Other words starting with f, such as \fs24, have a letter here and are passed over.
    if (end >= Template.size() || !IsAsciiDigit(static_cast<char16_t>(Template[end]))) continue;
    // "\\f1" is a typed backslash before text, not a font.
    if (at > 0 && Template[at - 1] == '\\') {
      size_t run = 0;
      while (run < at && Template[at - 1 - run] == '\\') ++run;
      // An odd run before this backslash makes it the second half of an escaped pair; after two
      // backslashes, a third one does open \f1.
      if (run % 2 == 1) continue;
    }
    int32_t n = 0;
    while (end < Template.size() && IsAsciiDigit(static_cast<char16_t>(Template[end])) &&
           n < 1000000)
      n = n * 10 + (Template[end++] - '0');
    // Whole numbers are compared, so \f12 does not count as font 1.
    if (std::find(Fonts.begin(), Fonts.end(), n) != Fonts.end()) return true;
  }
  return false;
}

}  // namespace rtfreport
