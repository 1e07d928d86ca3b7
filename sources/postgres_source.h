// PostgreSQL tables and queries as datasets, through libpq. The session is
// made read-only before the query runs, dates come in ISO form.
//
// Field types by column type: boolean boolean; smallint, integer, bigint,
// oid integer; real, double precision, numeric number; money currency;
// date date; timestamp and timestamptz datetime (the time as the session's
// time zone shows it); bytea blob, or graphic when every value in the
// column is a picture; anything else string, as the server writes it.
#pragma once

#include <memory>
#include <string>

#include <rtfreport/platform/format_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/sources/source_text.h>

namespace rtfreport {

std::unique_ptr<TMemoryDataSet> LoadPostgresDataSet(const TSourceText& source, std::u16string name,
                                                    const TFormatSettings& fs);

}  // namespace rtfreport
