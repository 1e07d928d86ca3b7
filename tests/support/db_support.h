// Helpers of the database source tests: making SQLite files, reading a
// dataset's cells.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <rtfreport/platform/dataset.h>

namespace rtfreport::test {

// Runs an SQL script on the SQLite database at `path` (created when
// missing); a failure fails the test with SQLite's message.
void SqliteScript(const std::filesystem::path& path, const std::string& sql);

// Every cell as its text (AsString; "<null>" for a null), record by record,
// from the first.
std::vector<std::vector<std::string>> CellTexts(TDataSet& ds);

// The field types by name, "Name:ftType" each.
std::vector<std::string> FieldTypes(TDataSet& ds);

}  // namespace rtfreport::test
