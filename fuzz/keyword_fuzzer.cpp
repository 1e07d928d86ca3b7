// Keyword cleaning and classification: the raw text between two keyword
// delimiters, formatting and all, becomes the keyword text and its control
// words (the template reader's cleaner), and the text is then classified
// by its first token, its format function parsed and taken off.
//
// The first byte chooses the cleaner's starting state and the report: its
// low two bits the Unicode skip count (\ucN) in force, bit 2 the option
// qoDotAsColon. The rest is the raw keyword, one character per byte.
#include <string>

#include "fuzz_target.h"
#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/engine/template/compile_pass.h>
#include <rtfreport/engine/template/header_tables.h>
#include <rtfreport/engine/template/qvscans.h>
#include <rtfreport/engine/template/template_reader.h>

using namespace rtfreport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 4096) return 0;
  VUdORO report;
  VUdOROOptions options;
  if (Data[0] & 4) options.Include(qoDotAsColon);
  report.SetOptions(options);
  // The skip count comes from the template the reader stands in.
  const std::string tpl = "\\uc" + std::to_string(Data[0] & 3) + " ";
  TQvCommandStream& cs = report.CommandStream();
  cs.OpenCommandStream();
  TQvHeaderTables tables;
  TQvTemplateReader reader(report, tpl, cs, tables);
  reader.NextKeyword();

  const std::u16string raw = fuzz::Widen(fuzz::Bytes(Data + 1, Size - 1));
  std::u16string text, codes;
  bool manageResult = false;
  TQvScans scans(&report, manageResult);
  TQvCompiler compiler(report, cs, scans, nullptr);
  TQvFieldFormat format;
  try {
    reader.CleanKeyword(raw, text, codes);
    compiler.ClassifyKeyword(text, format);
  } catch (const Exception&) {
    // A keyword the engine refuses, with its message (a control word's
    // number out of range among them).
  }
  return 0;
}
