// A stack of integers for the skip counts of enclosing RTF groups. Popping an
// empty stack gives 0 rather than failing: an unbalanced "}" in a template is
// not an error, it merely leaves the skip count at 0.
#pragma once

#include <cstdint>
#include <vector>

namespace rtfreport {

class TQvIntStack {
 public:
  void Push(int32_t i) { FArray.push_back(i); }
  int32_t Pop() {
    if (FArray.empty()) return 0;
    const int32_t top = FArray.back();
    FArray.pop_back();
    return top;
  }
  void Clear() { FArray.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FArray.size()); }
  bool operator==(const TQvIntStack&) const = default;

 private:
  std::vector<int32_t> FArray;
};

}  // namespace rtfreport
