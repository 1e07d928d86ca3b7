/*
 * Walks the list once, in order, and asks each dataset for a new cursor through ShareRecords; a
 * detail is bound to the copy of its master made earlier in the same walk, not to the original.
 */
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/sources/detail_dataset.h>
#include <rtfreport/sources/shared_datasets.h>

namespace rtfreport {

std::vector<std::unique_ptr<TDataSet>> ShareDataSets(std::span<TDataSet* const> list) {
  std::vector<std::unique_ptr<TDataSet>> copies;
  copies.reserve(list.size());
  for (TDataSet* ds : list) {
    if (const auto* rows = dynamic_cast<const TMemoryDataSet*>(ds)) {
      copies.push_back(rows->ShareRecords());
    } else if (const auto* detail = dynamic_cast<const TDetailDataSet*>(ds)) {
      TDataSet* master = nullptr;
      // copies[i] is the copy of list[i], so the master's position gives its copy.
      for (size_t i = 0; i < copies.size(); ++i)
        if (list[i] == &detail->Master()) master = copies[i].get();
      if (master == nullptr)
        throw EDatabaseError(u"Dataset " + ds->Name() +
                             u" follows a master that is not given before it");
      copies.push_back(detail->ShareRecords(*master));
    } else {
      throw EDatabaseError(u"Dataset " + (ds ? ds->Name() : u"") + u" cannot be shared");
    }
  }
  return copies;
}

}  // namespace rtfreport
