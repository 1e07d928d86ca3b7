#include <algorithm>

#include <rtfreport/engine/render/repl_table.h>

namespace rtfreport {

void TQVReplTable::AddRepl(int32_t Old, int32_t New) {
  FRepl.push_back({Old, New});
  FReplSorted = false;
}

// Stable, so that of two cells for one number the first added wins.
void TQVReplTable::SortRepl() {
  std::stable_sort(FRepl.begin(), FRepl.end(),
                   [](const TQVReplCell& a, const TQVReplCell& b) { return a.old < b.old; });
  FReplSorted = true;
}

int32_t TQVReplTable::Replace(int32_t x) {
  if (FRepl.empty()) return x;
  if (!FReplSorted) SortRepl();
  auto it = std::lower_bound(FRepl.begin(), FRepl.end(), x,
                             [](const TQVReplCell& c, int32_t v) { return c.old < v; });
  return it != FRepl.end() && it->old == x ? it->new_ : x;
}

}  // namespace rtfreport
