// Datasets loaded once, read by reports on several threads: each thread
// gets cursors of its own over the same records.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include <rtfreport/platform/dataset.h>

namespace rtfreport {

// A cursor of its own over each dataset of `list` (memory datasets and
// details, as OpenDataSource makes them), in the same order: a detail's
// copy follows the copy of its master, which must stand before it in the
// list. Nothing is copied but the cursors; the records must not change
// while copies exist. EDatabaseError "Dataset NAME cannot be shared" for
// another kind of dataset, "Dataset NAME follows a master that is not
// given before it" for a detail whose master is not in the list.
std::vector<std::unique_ptr<TDataSet>> ShareDataSets(std::span<TDataSet* const> list);

}  // namespace rtfreport
