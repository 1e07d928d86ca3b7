// SQLite databases as datasets: a table (?table=) or a query (?sql=), read
// whole from a database opened read-only.
//
// Declared column types give the field types: BOOL… boolean; DATETIME,
// TIMESTAMP datetime; DATE date; MONEY, CURRENCY currency; …INT… integer;
// CLOB, MEMO, LONGTEXT, MEDIUMTEXT memo; …CHAR…, TEXT string; BLOB blob
// (graphic when every value in it is a picture); REAL, FLOA…, DOUB…,
// NUMERIC, DECIMAL number. A column without a declared type, or with one
// not listed, takes its type from the values it holds (integers, numbers,
// texts, blobs). NULL stays null. Dates may be stored as ISO texts, Julian
// day numbers (REAL) or Unix times (INTEGER), as SQLite's date functions
// take them.
#pragma once

#include <memory>
#include <string>

#include <rtfreport/platform/format_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/sources/source_text.h>

namespace rtfreport {

std::unique_ptr<TMemoryDataSet> LoadSqliteDataSet(const TSourceText& source, std::u16string name,
                                                  const TFormatSettings& fs);

// A name as an SQL identifier: in double quotes, inner ones doubled.
std::string QuoteSqlIdentifier(std::string_view name);

}  // namespace rtfreport
