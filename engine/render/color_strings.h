// The colour table of one fragment merge: seeded with the report's colours,
// then given the fragment's, one ";"-terminated definition each. A colour's
// number is its position; a fragment colour equal to one held takes that
// position, any other is appended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/engine/render/repl_table.h>

namespace rtfreport {

class TQVColorStrings : public TQVReplTable {
 public:
  // False (nothing added) for an empty entry or one not ending with ";".
  bool Add(std::string_view s);
  // The fragment's colour number `OldNumber`, defined by `s`.
  bool AddNew(int32_t OldNumber, std::string_view s);

  int32_t Count() const { return static_cast<int32_t>(FStrings.size()); }
  // The entry; empty outside 0..Count()-1.
  std::string GetString(int32_t i) const;
  int32_t IndexOf(std::string_view s) const;

 private:
  std::vector<std::string> FStrings;
};

}  // namespace rtfreport
