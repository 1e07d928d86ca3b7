// JSON files as datasets, in one of two shapes:
//
//  - an array of objects: the columns are the keys in the order they first
//    appear, typed by their values (strings, integers, other numbers,
//    booleans; integers and other numbers together make a number column;
//    nulls and missing keys are null cells);
//  - {"fields": [{"name": N, "type": T}, ...], "rows": [...]}: the types are
//    the names cell_values.h knows ("string" when left out), each row an
//    array of values in field order or an object by field name. A string
//    value in a typed column is read as a CSV cell would be; numbers and
//    booleans are read from their JSON text.
//
// Errors are EDataSourceError "FILE:LINE:COLUMN: REASON" (COLUMN counting
// bytes from 1), or "FILE: REASON" where no position is known.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <rtfreport/platform/format_settings.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {

// `fs` becomes the dataset's locale for showing values. The cursor stands
// on the first record.
std::unique_ptr<TMemoryDataSet> LoadJsonDataSet(const std::string& path, std::u16string name,
                                                const TFormatSettings& fs);

// The same over bytes in memory; `path` only names them in errors.
std::unique_ptr<TMemoryDataSet> ParseJsonDataSet(std::string_view bytes, const std::string& path,
                                                 std::u16string name, const TFormatSettings& fs);

}  // namespace rtfreport
