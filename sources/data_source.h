// Loading a data file by its kind, told by the file name's extension.
#pragma once

#include <memory>
#include <string>

#include "platform/format_settings.h"
#include "platform/memory_dataset.h"

namespace rtfreport {

// ".csv" or ".json", in any case; any other extension raises
// EDataSourceError "FILE: unknown data file type (expected .csv or .json)".
std::unique_ptr<TMemoryDataSet> LoadDataSetFile(const std::string& path, std::u16string name,
                                                const TFormatSettings& fs);

}  // namespace rtfreport
