#include "engine/render/font_strings.h"

#include "engine/render/merge_text.h"

namespace rtfreport {

bool TQVFontStrings::Parse(std::string_view s, TQVFontStr& Font) {
  if (s.size() <= 5 || s.substr(0, 3) != "{\\f" || !IsDigitByte(s[3]) || s.back() != '}')
    return false;
  const size_t end = DigitsEnd(s, 3);
  Font.n = ByteStrToInt(s.substr(3, end - 3));
  Font.text.assign(s.substr(end));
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
