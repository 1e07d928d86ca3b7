// The font table of one fragment merge: seeded with the report's fonts,
// then given the fragment's. A fragment font whose definition equals one
// already held takes that font's number; any other is added under a number
// above the highest in use. Entries are bytes in the output code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/engine/render/repl_table.h>

namespace rtfreport {

class TStringList;

struct TQVFontStr {
  int32_t n = 0;     // font number
  std::string text;  // the entry after "{\f" and the number, its "}" included
};

class TQVFontStrings : public TQVReplTable {
 public:
  // An entry of the report's font table: "{\f", digits, ..., "}", longer
  // than 5 bytes; false (nothing added) for any other shape.
  bool Add(std::string_view s);
  // A fragment's font: matched by its text or added, and its number mapped.
  bool AddNew(std::string_view s);

  int32_t Count() const { return static_cast<int32_t>(FStrings.size()); }
  int32_t HighNumber() const { return FHighNumber; }
  // "{\f" + n + text; empty outside 0..Count()-1.
  std::string GetString(int32_t i) const;
  // The first entry with this text, or -1.
  int32_t IndexOf(std::string_view Text) const;

 private:
  static bool Parse(std::string_view s, TQVFontStr& Font);

  std::vector<TQVFontStr> FStrings;
  int32_t FHighNumber = 0;
};

}  // namespace rtfreport
