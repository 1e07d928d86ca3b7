// CSV files as datasets. The first record names the columns; a name may
// carry a type after its last colon ("Amount:number", see cell_values.h for
// the types and how cells are read); a column without one holds strings.
// Every record must have as many cells as the header.
//
// Errors are EDataSourceError "FILE:LINE:COLUMN: REASON", COLUMN being the
// 1-based cell number in its record and LINE the line the cell starts on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <rtfreport/platform/format_settings.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {

// Reads the whole file (UTF-8, with or without a byte order mark). `fs`
// becomes the dataset's locale for showing values; it plays no part in
// reading them. The cursor stands on the first record.
std::unique_ptr<TMemoryDataSet> LoadCsvDataSet(const std::string& path, std::u16string name,
                                               const TFormatSettings& fs);

// The same over bytes already in memory; `path` only names them in errors.
std::unique_ptr<TMemoryDataSet> ParseCsvDataSet(std::string_view bytes, const std::string& path,
                                                std::u16string name, const TFormatSettings& fs);

// ParseCsvDataSet with the choice of threads made by the caller: with
// `splitNear` npos on one thread, else on two, the second reading from the
// first line end at or after that offset (into `bytes` without a byte
// order mark). The result, or the error, is the same either way; large
// files get a split near their middle when a second core is free.
// `joined`, when given, tells whether the second thread's records (or its
// fault) were used: false when the first thread read on past the split
// inside a record, or found a fault before it.
std::unique_ptr<TMemoryDataSet> ParseCsvDataSetSplit(std::string_view bytes,
                                                     const std::string& path, std::u16string name,
                                                     const TFormatSettings& fs, size_t splitNear,
                                                     bool* joined = nullptr);

}  // namespace rtfreport
