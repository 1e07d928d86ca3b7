/*
 * Builds SQLite files from scripts and turns a dataset's cells and field types into plain strings
 * that tests can compare whole.
 */
#include "support/db_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <rtfreport/platform/ustring.h>

namespace rtfreport::test {

void SqliteScript(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // Not an ASSERT: that would return here and leave the message and the connection unreleased.
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

std::vector<std::vector<std::string>> CellTexts(TDataSet& ds) {
  std::vector<std::vector<std::string>> rows;
  // This moves the dataset's own cursor and leaves it past the last record, so call First before
  // reading fields again.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    rows.emplace_back();
    for (int32_t i = 0; i < ds.FieldCount(); ++i) {
      TField& f = ds.Fields(i);
      rows.back().push_back(f.IsNull() ? "<null>" : ToUtf8(f.AsString()));
    }
  }
  return rows;
}

std::vector<std::string> FieldTypes(TDataSet& ds) {
  std::vector<std::string> types;
  for (int32_t i = 0; i < ds.FieldCount(); ++i)
    types.push_back(ToUtf8(ds.Fields(i).FieldName()) + ":" +
                    ToUtf8(std::u16string(FieldTypeName(ds.Fields(i).DataType()))));
  return types;
}

}  // namespace rtfreport::test
