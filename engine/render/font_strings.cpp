#include <rtfreport/engine/render/font_strings.h>
#include <rtfreport/engine/render/merge_text.h>

namespace rtfreport {

// The number is that of the entry's first "\f" word with digits: Word
// writes theme fonts as "{\flomajor\f31500...}" and "{\fhiminor \f17 ...}",
// which are fonts the body names all the same. Words before it stay in
// the text.
bool TQVFontStrings::Parse(std::string_view s, TQVFontStr& Font) {
  if (s.size() <= 5 || s.front() != '{' || s.back() != '}') return false;
  size_t at = s.find("\\f");
  while (at != std::string_view::npos && (at + 2 >= s.size() || !IsDigitByte(s[at + 2])))
    at = s.find("\\f", at + 1);
  if (at == std::string_view::npos) return false;
  size_t end = DigitsEnd(s, at + 2);
  Font.n = ByteStrToInt(s.substr(at + 2, end - at - 2));
  Font.text.assign(s.substr(1, at - 1));
  if (at > 1 && end < s.size() && s[end] == ' ') ++end;  // the word's own delimiter
  Font.text.append(s.substr(end));
  return true;
}

bool TQVFontStrings::Add(std::string_view s) {
  TQVFontStr font;
  if (!Parse(s, font)) return false;
  if (font.n > FHighNumber) FHighNumber = font.n;
  FStrings.push_back(std::move(font));
  return true;
}

bool TQVFontStrings::AddNew(std::string_view s) {
  TQVFontStr font;
  if (!Parse(s, font)) return false;
  const int32_t old = font.n;
  const int32_t i = IndexOf(font.text);
  if (i >= 0) {
    AddRepl(old, FStrings[i].n);
    return true;
  }
  font.n = ++FHighNumber;
  AddRepl(old, font.n);
  FStrings.push_back(std::move(font));
  return true;
}

int32_t TQVFontStrings::IndexOf(std::string_view Text) const {
  for (size_t i = 0; i < FStrings.size(); ++i)
    if (FStrings[i].text == Text) return static_cast<int32_t>(i);
  return -1;
}

std::string TQVFontStrings::GetString(int32_t i) const {
  if (i < 0 || i >= Count()) return {};
  std::string s = "{\\f";
  AppendInt(s, FStrings[i].n);
  return s + FStrings[i].text;
}

}  // namespace rtfreport
