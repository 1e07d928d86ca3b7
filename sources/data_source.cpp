/*
 * Turns the text of a source into an opened dataset. The text is parsed, a master it names is
 * looked up among the datasets opened before, and the rows are read by the loader for their kind.
 * A source with a master is then wrapped so that it follows that master; the result owns its rows
 * but only refers to the master. Loading a file by its extension and wrapping rows as a detail can
 * also be called on their own.
 */
#include <filesystem>

#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/access_source.h>
#include <rtfreport/sources/csv_source.h>
#include <rtfreport/sources/data_source.h>
#include <rtfreport/sources/detail_dataset.h>
#include <rtfreport/sources/json_source.h>
#include <rtfreport/sources/postgres_source.h>
#include <rtfreport/sources/source_error.h>
#include <rtfreport/sources/source_text.h>
#include <rtfreport/sources/sqlite_source.h>

namespace rtfreport {

namespace {

std::unique_ptr<TMemoryDataSet> LoadRows(const TSourceText& s, std::u16string name,
                                         const TFormatSettings& fs) {
  switch (s.kind) {
    case TSourceKind::skCsv:
      return LoadCsvDataSet(s.location, std::move(name), fs);
    case TSourceKind::skJson:
      return LoadJsonDataSet(s.location, std::move(name), fs);
    case TSourceKind::skSqlite:
      return LoadSqliteDataSet(s, std::move(name), fs);
    case TSourceKind::skAccess:
      return LoadAccessDataSet(s, std::move(name), fs);
    case TSourceKind::skPostgres:
      return LoadPostgresDataSet(s, std::move(name), fs);
  }
  return nullptr;
}

// Null entries are passed over, and of two names that differ only in case the first given wins.
// The pointer is borrowed, not owned.
TDataSet* FindDataSet(std::span<TDataSet* const> opened, std::u16string_view name) {
  for (TDataSet* ds : opened)
    if (ds != nullptr && SameText(ds->Name(), name)) return ds;
  return nullptr;
}

}  // namespace

std::unique_ptr<TMemoryDataSet> LoadDataSetFile(const std::string& path, std::u16string name,
                                                const TFormatSettings& fs) {
  // The extension is the last one, with its dot: "a.b.CSV" gives ".CSV", which matches, while a
  // bare "data" gives an empty text and ends in the error.
  std::u16string extension = FromUtf8(std::filesystem::path(path).extension().string());
  if (SameText(extension, u".csv")) return LoadCsvDataSet(path, std::move(name), fs);
  if (SameText(extension, u".json")) return LoadJsonDataSet(path, std::move(name), fs);
  throw DataSourceError(path, u"unknown data file type (expected .csv or .json)");
}

std::unique_ptr<TDataSet> MakeDetailDataSet(std::unique_ptr<TMemoryDataSet> rows, TDataSet& master,
                                            std::u16string_view masterField,
                                            std::u16string_view detailField,
                                            std::string_view where) {
  TField* from = master.FindField(masterField);
  if (from == nullptr)
    throw DataSourceError(where, u"unknown link field '" + std::u16string(masterField) +
                                     u"' in master dataset " + master.Name());
  TField* to = rows->FindField(detailField);
  if (to == nullptr)
    throw DataSourceError(
        where, u"unknown link field '" + std::u16string(detailField) + u"' in this source");
  // The column number is found by address, so `to` must be the very object that Fields() hands
  // out. It is needed before the move below gives `rows` away.
  int32_t col = 0;
  while (&rows->Fields(col) != to) ++col;
  return std::make_unique<TDetailDataSet>(std::move(rows), master, *from, col);
}

std::unique_ptr<TDataSet> OpenDataSource(std::string_view source, std::u16string name,
                                         const TFormatSettings& fs,
                                         std::span<TDataSet* const> opened) {
  const TSourceText s = ParseSourceText(source);
  TDataSet* master = nullptr;
  if (s.master) {
    // Before reading anything: a missing master is found at once.
    master = FindDataSet(opened, FromUtf8(*s.master));
    if (master == nullptr)
      throw DataSourceError(s.shown, u"master dataset '" + FromUtf8(*s.master) +
                                         u"' is not given (give it before its details)");
  }
  std::unique_ptr<TMemoryDataSet> rows = LoadRows(s, std::move(name), fs);
  if (!master) return rows;
  // The link "id:customer_id" joins the master's "id" to "customer_id" here. For a plain "id"
  // there is no colon, substr(0, npos) takes the whole text, and both sides use that name. A
  // source with a master must have its link set by now.
  const size_t colon = s.link->find(':');
  const std::u16string masterField = FromUtf8(s.link->substr(0, colon));
  const std::u16string detailField =
      colon == std::string::npos ? masterField : FromUtf8(s.link->substr(colon + 1));
  return MakeDetailDataSet(std::move(rows), *master, masterField, detailField, s.shown);
}

}  // namespace rtfreport
