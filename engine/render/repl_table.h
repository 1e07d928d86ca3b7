// The renumbering a fragment merge collects: for every number a fragment's
// table used, the number the same entry has in the report's table. The
// font, colour and style tables of a merge derive from it.
#pragma once

#include <cstdint>
#include <vector>

namespace rtfreport {

struct TQVReplCell {
  int32_t old = 0;   // the number in the fragment
  int32_t new_ = 0;  // the number in the merged table
};

class TQVReplTable {
 public:
  void AddRepl(int32_t Old, int32_t New);
  // `x` itself when no replacement has old = x; otherwise the new number of
  // the first one added for x. Every renumbered control word of a fragment
  // asks, so the cells are sorted once after a batch of additions and
  // searched by bisection.
  int32_t Replace(int32_t x);
  int32_t ReplCount() const { return static_cast<int32_t>(FRepl.size()); }

 private:
  void SortRepl();

  std::vector<TQVReplCell> FRepl;
  bool FReplSorted = true;
};

}  // namespace rtfreport
