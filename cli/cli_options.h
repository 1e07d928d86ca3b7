// The command line of the rtfreport tool, parsed into plain settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <rtfreport/platform/exception.h>

namespace rtfreport::cli {

// A usage error: the tool prints it and exits with status 2.
RTFREPORT_EXCEPTION_CLASS(EUsageError, Exception);

struct DataSetArg {
  std::string name;
  std::string source;
};

struct VariableArg {
  std::string name;
  std::string type;  // empty, "number", "boolean", "date" or "datetime"
  std::string value;
};

struct OptionArg {
  std::string name;
  bool on;
};

// --shard I/N: the I-th (from 0) of N slices of a batch.
struct ShardArg {
  int index = 0;
  int count = 1;
};

struct CliOptions {
  bool help = false;
  bool version = false;
  std::string templatePath;
  std::optional<std::string> output;  // "-" is standard output
  std::vector<DataSetArg> dataSets;
  std::vector<VariableArg> variables;
  std::vector<OptionArg> options;
  std::optional<std::string> trueValue, falseValue;
  std::optional<int> lang, charset, codePage;
  std::optional<int> pixelsPerInch;
  bool unicode = false;
  std::optional<std::string> locale;
  bool open = false;
  // Instead of a report: print the compiled command stream (--dump),
  // compile only and list what the template names but nobody provides
  // (--check), or evaluate one keyword text (--eval, no template needed).
  bool dump = false;
  bool check = false;
  std::optional<std::string> eval;
  // Batch mode: one report per record of the dataset named by --each, -o
  // being the pattern of their names (see batch_names.h).
  std::optional<std::string> each;
  std::optional<int> jobs;  // default: the number of cores
  std::optional<ShardArg> shard;
  bool failFast = false;
};

// Raises EUsageError with a message fit for "rtfreport: MESSAGE".
CliOptions ParseCommandLine(const std::vector<std::string>& args);

extern const char kUsage[];

}  // namespace rtfreport::cli
