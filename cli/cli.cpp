#include "cli/cli.h"

#include <filesystem>
#include <memory>

#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "cli/eval_command.h"
#include "cli/fd_stream.h"
#include "cli/file_bytes.h"
#include "cli/report_setup.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/engine/template/missing_name.h>
#include <rtfreport/engine/template/template_position.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/file_system.h>
#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/data_source.h>

#ifndef RTFREPORT_VERSION
#define RTFREPORT_VERSION "0"
#endif

namespace rtfreport::cli {

namespace {

void Print(std::FILE* f, const std::string& text) {
  std::fputs(text.c_str(), f);
}

// The default output: the template's name with ".doc", in the current
// directory.
std::string DefaultOutput(const std::string& templatePath) {
  std::filesystem::path p(templatePath);
  return p.filename().replace_extension(".doc").string();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

// "rtfreport: CLASS: MESSAGE", on a second line where in the template the
// failing keyword stands, when the engine knows, and on a third the block
// that is open there when the keyword does not fit it.
void PrintEngineError(std::FILE* err, const Exception& e, const VUdORO& report) {
  Print(err, std::string("rtfreport: ") + e.ClassName() + ": " + e.what() + "\n");
  const std::u16string context = report.LastErrContext();
  if (!context.empty()) Print(err, ToUtf8(context) + "\n");
  const std::u16string open = report.LastErrOpenBlock();
  if (!open.empty()) Print(err, "inside the open " + ToUtf8(open) + "\n");
}

// What a --check warning says of one finding; `where` is its place.
std::string MissingNameWarning(const TQvMissingName& m, const std::string& where) {
  const std::string name = ToUtf8(m.Name);
  switch (m.Kind) {
    case TQvMissingKind::mkDataSet:
      return "dataset " + name + " is not given" + where;
    case TQvMissingKind::mkUnreadable:
      return "keyword " + name + " cannot be read and stays in the report as typed" + where;
    case TQvMissingKind::mkUnclosed:
      return "a backslash before \"" + name +
             "\" opens no keyword (no closing backslash in its paragraph) and stays as text" +
             where + "; to print a backslash, type \\\"\\\"\\";
    case TQvMissingKind::mkSplitRow:
      return "the scan closed by " + name + where +
             " repeats cell ends of a table row but not the row's end, which breaks the row; "
             "to repeat whole rows, put SCAN in a row's first cell and ENDSCAN in a row's last "
             "cell";
    case TQvMissingKind::mkPagedHeader:
      return "the header or footer field " + name + where +
             " shows one record on every page, as the header is written once, though a scan "
             "with the option page starts a page per record of its dataset; for a header per "
             "record, give that scan the option section instead";
    default:
      return std::string(MissingKindName(m.Kind)) + " " + name + " is not provided" + where;
  }
}

// --check: one warning line per name the template uses that nobody
// provides, and where it stands. The exit status stays 0.
void PrintMissingNames(VUdORO& report, const CliOptions& o, std::span<TDataSet* const> list,
                       std::FILE* err) {
  std::vector<TQvMissingName> missing = report.CheckTemplate(list);
  if (missing.empty()) return;
  // The template's bytes, to describe where a missing name stands.
  const std::string bytes = FileBytes(o.templatePath);
  for (const TQvMissingName& m : missing) {
    const std::u16string place = DescribeTemplatePosition(bytes, m.Position, report.CodePage());
    const std::string where = place.empty() ? "" : " (" + ToUtf8(place) + ")";
    Print(err, "rtfreport: warning: " + MissingNameWarning(m, where) + "\n");
  }
}

// Writes the report where the options say.
void WriteReport(VUdORO& report, const CliOptions& o, std::span<TDataSet* const> list,
                 std::FILE* out) {
  std::string output = o.output.value_or(DefaultOutput(o.templatePath));
  // The run deletes an existing output first: never let that be the template.
  if (output != "-" && SameFile(output, o.templatePath))
    throw EUsageError(FromUtf8("the output " + output + " is the template itself"));
  report.SetInFile(FromUtf8(o.templatePath));
  if (output == "-") {
    TStdioWriteStream stream(out);
    report.ExecuteStream(list, stream);
    std::fflush(out);
    return;
  }
  report.SetOutFile(FromUtf8(output));
  if (o.open)
    report.ExecuteOpen(list, 5);
  else
    report.Execute(list);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  CliOptions o;
  VUdORO report;
  std::vector<std::unique_ptr<TDataSet>> dataSets;
  try {
    o = ParseCommandLine(args);
    if (o.help) {
      Print(out, kUsage);
      return 0;
    }
    if (o.version) {
      Print(out, std::string("rtfreport ") + RTFREPORT_VERSION + "\n");
      return 0;
    }
    ApplySettings(report, o);
    CreateVariables(report, o);
    // In order: a detail finds its master among the datasets before it.
    std::vector<TDataSet*> list;
    for (const DataSetArg& d : o.dataSets) {
      dataSets.push_back(OpenDataSource(d.source, FromUtf8(d.name), report.FormatSettings(), list));
      list.push_back(dataSets.back().get());
    }
    if (o.eval) return RunEval(report, list, *o.eval, out, err);
    if (o.each) return RunBatch(o, list, err);
    try {
      if (o.dump || o.check) report.SetInFile(FromUtf8(o.templatePath));
      if (o.dump)
        Print(out, report.CompileDump(list));
      else if (o.check)
        PrintMissingNames(report, o, list, err);
      else
        WriteReport(report, o, list, out);
    } catch (const EUsageError&) {
      throw;
    } catch (const Exception& e) {
      PrintEngineError(err, e, report);
      return 1;
    }
    return 0;
  } catch (const EUsageError& e) {
    Print(err, std::string("rtfreport: ") + e.what() + "\n");
    return 2;
  } catch (const Exception& e) {
    // Data files that cannot be read or understood.
    Print(err, std::string("rtfreport: ") + e.what() + "\n");
    return 2;
  }
}

}  // namespace rtfreport::cli
