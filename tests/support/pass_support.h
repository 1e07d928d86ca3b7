// The template reader and the passes driven by hand, over a template of the
// test's own: the reader's state, its commands, and a run in which no
// keyword does anything.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/engine/template/header_tables.h>
#include <rtfreport/engine/template/template_reader.h>

namespace rtfreport::test {

// A reader over one template, with the settings of a report that is never
// run (its options, code page and charset).
class ReaderProbe {
 public:
  // Starts a new reader over `tpl`, after a cmStart at position 1.
  void Load(const std::string& tpl, VUdOROOptions options = DefaultReportOptions);
  TQvTemplateReader& Reader() { return *FReader; }
  TQvTemplateReader* operator->() { return FReader.get(); }
  VUdORO& Settings() { return FSettings; }
  TQvCommandStream& Stream() { return FCommands; }
  TQvHeaderTables& Tables() { return *FTables; }

  // Every keyword's raw text to the end, as pass 1 reads them when it
  // writes each back as text; the stream then ends with cmEnd.
  std::vector<std::string> ReadAll();
  // The records as "name@position", e.g. "cmStart@1 cmText@9 cmEnd@9".
  std::string Records() const;

 private:
  // A report whose run-time choice of code page the probe makes as a run does.
  struct Report : VUdORO {
    using VUdORO::UseTemplateCodePage;
  };
  Report FSettings;
  std::string FTemplate;
  TQvCommandStream FCommands;
  std::unique_ptr<TQvHeaderTables> FTables;
  std::unique_ptr<TQvTemplateReader> FReader;
};

// The report a run writes when pass 1 only reads: every keyword is cleaned
// and written back as text, pass 2 copies, and the header tables come back
// from the lists where they stood. `Keywords` counts the keywords read.
// Raises what the reader raises.
std::string ReadAndCopy(const std::string& tpl, VUdOROOptions options = DefaultReportOptions,
                        int* Keywords = nullptr);

}  // namespace rtfreport::test
