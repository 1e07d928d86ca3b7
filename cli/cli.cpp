#include "cli/cli.h"

#include <filesystem>
#include <memory>

#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "cli/error_lines.h"
#include "cli/eval_command.h"
#include "cli/fd_stream.h"
#include "cli/report_setup.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/engine/template/missing_name.h>
#include <rtfreport/engine/template/template_position.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/platform/whole_file.h>
#include <rtfreport/rtfreport.h>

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
  const std::string bytes = ReadWholeFile(o.templatePath);
  for (const TQvMissingName& m : missing) {
    const std::u16string place = DescribeTemplatePosition(bytes, m.Position, report.CodePage());
    const std::string where = place.empty() ? "" : " (" + ToUtf8(place) + ")";
    Print(err, "rtfreport: warning: " + MissingNameWarning(m, where) + "\n");
  }
}

// Writes the report where the options say.
void WriteReport(front::Report& door, const CliOptions& o, std::FILE* out) {
  std::string output = o.output.value_or(DefaultOutput(o.templatePath));
  // The run deletes an existing output first: never let that be the template.
  if (output != "-" && SameFile(output, o.templatePath))
    throw EUsageError(FromUtf8("the output " + output + " is the template itself"));
  VUdORO& report = door.Engine();
  if (output == "-") {
    // Streamed as it is made, not held whole first.
    TStdioWriteStream stream(out);
    report.ExecuteStream(door.DataSets(), stream);
    std::fflush(out);
    return;
  }
  if (o.open) {
    report.SetOutFile(FromUtf8(output));
    report.ExecuteOpen(door.DataSets(), 5);
    return;
  }
  door.Render(output);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  try {
    const CliOptions o = ParseCommandLine(args);
    if (o.help) {
      Print(out, kUsage);
      return 0;
    }
    if (o.version) {
      Print(out, std::string("rtfreport ") + RTFREPORT_VERSION + "\n");
      return 0;
    }
    front::Report door(o.templatePath);
    VUdORO& report = door.Engine();
    ApplySettings(report, o);
    CreateVariables(report, o);
    // In order: a detail finds its master among the datasets before it.
    for (const DataSetArg& d : o.dataSets) door.AddData(d.name, d.source);
    const std::vector<TDataSet*>& list = door.DataSets();
    if (o.eval) return RunEval(report, list, *o.eval, out, err);
    if (o.each) return RunBatch(o, list, err);
    try {
      if (o.dump)
        Print(out, report.CompileDump(list));
      else if (o.check)
        PrintMissingNames(report, o, list, err);
      else
        WriteReport(door, o, out);
    } catch (const EUsageError&) {
      throw;
    } catch (const Exception&) {
      Print(err, CurrentErrorLines());
      return 1;
    } catch (const front::Error&) {
      Print(err, CurrentErrorLines());
      return 1;
    }
    return 0;
  } catch (const EUsageError& e) {
    Print(err, std::string("rtfreport: ") + e.what() + "\n");
    return 2;
  } catch (const front::Error& e) {
    // Data files that cannot be read or understood; a fault of the
    // program's own is told as one.
    if (e.Kind() == "std::exception") {
      Print(err, ErrorLines(e));
      return 1;
    }
    Print(err, "rtfreport: " + e.Message() + "\n");
    return 2;
  } catch (const Exception& e) {
    Print(err, std::string("rtfreport: ") + e.what() + "\n");
    return 2;
  }
}

}  // namespace rtfreport::cli
