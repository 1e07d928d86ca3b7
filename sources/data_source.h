// Opening a data source by its text: files told by their extension,
// databases, and details of a master (see source_text.h for the forms).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/format_settings.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {

// ".csv" or ".json", in any case; any other extension raises
// EDataSourceError "FILE: unknown data file type (expected .csv or .json)".
std::unique_ptr<TMemoryDataSet> LoadDataSetFile(const std::string& path, std::u16string name,
                                                const TFormatSettings& fs);

// The dataset `source` names (FILE.csv, FILE.json, FILE.db?table=T,
// FILE.sqlite?sql=Q, FILE.mdb?table=T, postgresql://...?table=T, each
// with an optional &master=M&link=F), read whole, named `name`, showing
// values in `fs`'s locale. With ?master=, `opened` must hold the master
// (found by name without regard to case), which must outlive the result.
// Every failure is EDataSourceError "SOURCE: REASON", SOURCE being the
// text without any password.
std::unique_ptr<TDataSet> OpenDataSource(std::string_view source, std::u16string name,
                                         const TFormatSettings& fs,
                                         std::span<TDataSet* const> opened = {});

// `rows` as the detail of `master`: only the rows whose field
// `detailField` equals `masterField` of the master's current record
// (see detail_dataset.h). EDataSourceError "unknown link field ..." when
// a field is missing; `where` leads the message.
std::unique_ptr<TDataSet> MakeDetailDataSet(std::unique_ptr<TMemoryDataSet> rows, TDataSet& master,
                                            std::u16string_view masterField,
                                            std::u16string_view detailField,
                                            std::string_view where);

}  // namespace rtfreport
