/*
 * Numbers colour definitions by position and records in the replacement table which number each
 * fragment colour takes. Add appends without searching, so equal seeded entries keep their own
 * positions.
 */
#include <rtfreport/engine/render/color_strings.h>

namespace rtfreport {

bool TQVColorStrings::Add(std::string_view s) {
  if (s.empty() || s.back() != ';') return false;
  FStrings.emplace_back(s);
  return true;
}

bool TQVColorStrings::AddNew(int32_t OldNumber, std::string_view s) {
  if (s.empty() || s.back() != ';') return false;
  int32_t i = IndexOf(s);
  if (i < 0) {
    i = Count();
    FStrings.emplace_back(s);
  }
  // Mapped whether found or appended: with 3 entries held, an unseen colour 1 becomes 3.
  AddRepl(OldNumber, i);
  return true;
}

int32_t TQVColorStrings::IndexOf(std::string_view s) const {
  for (size_t i = 0; i < FStrings.size(); ++i)
    if (FStrings[i] == s) return static_cast<int32_t>(i);
  return -1;
}

std::string TQVColorStrings::GetString(int32_t i) const {
  return i >= 0 && i < Count() ? FStrings[i] : std::string();
}

}  // namespace rtfreport
