// rtfreport --each DATASET: one report per record of a dataset, made on
// several threads, each record's report the one a single run makes with the
// dataset holding only that record (batch_record.h). The datasets are
// loaded once; every worker has a report and cursors of its own over them,
// and compiles the template once for all its reports. The template is also
// compiled once up front, so that one that cannot compile stops the batch
// before anything is written; so do names that two records would share,
// over all the records (all shards agree).
#pragma once

#include <cstdio>
#include <span>

#include "cli/cli_options.h"
#include <rtfreport/platform/dataset.h>

namespace rtfreport::cli {

// Makes the reports of this shard of the batch and returns 0 when all were
// written, 1 when some failed (each named on `err` with its record) or the
// template does not compile. Raises EUsageError for a dataset that is not
// given or follows a master, a name pattern that does not fit the dataset,
// or two records of the same name.
int RunBatch(const CliOptions& o, std::span<TDataSet* const> dataSets, std::FILE* err);

}  // namespace rtfreport::cli
