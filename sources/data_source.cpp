#include "sources/data_source.h"

#include <filesystem>

#include "platform/ustring.h"
#include "sources/csv_source.h"
#include "sources/json_source.h"
#include "sources/source_error.h"

namespace rtfreport {

std::unique_ptr<TMemoryDataSet> LoadDataSetFile(const std::string& path, std::u16string name,
                                                const TFormatSettings& fs) {
  std::u16string extension = FromUtf8(std::filesystem::path(path).extension().string());
  if (SameText(extension, u".csv")) return LoadCsvDataSet(path, std::move(name), fs);
  if (SameText(extension, u".json")) return LoadJsonDataSet(path, std::move(name), fs);
  throw DataSourceError(path, u"unknown data file type (expected .csv or .json)");
}

}  // namespace rtfreport
