/*
 * Drives the two halves of the engine for tests: reading a template into a command stream, then
 * executing that stream into output bytes. ReaderProbe is used in the order Load, ReadAll,
 * Records; ReadAndCopy runs both halves in one call.
 */
#include "support/pass_support.h"

#include <sstream>

#include <rtfreport/engine/run/execute_pass.h>
#include <rtfreport/engine/template/qvscans.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport::test {

void ReaderProbe::Load(const std::string& tpl, VUdOROOptions options) {
  // The old reader was built on the table object replaced below, so it goes first.
  FReader.reset();
  FSettings.SetOptions(options);
  FTemplate = tpl;
  FCommands.OpenCommandStream();
  FTables = std::make_unique<TQvHeaderTables>();
  FReader = std::make_unique<TQvTemplateReader>(FSettings, FTemplate, FCommands, *FTables);
  FReader->SetTemplateCharset(FSettings.UseTemplateCodePage(DeclaredCodePage(FTemplate)));
  FCommands.WriteStart(FReader->Position());
}

std::vector<std::string> ReaderProbe::ReadAll() {
  std::vector<std::string> out;
  std::u16string text, codes;
  while (!FReader->AtTemplateEnd()) {
    const std::u16string raw = FReader->NextKeyword();
    if (!raw.empty()) {
      out.push_back(ToUtf8(raw));
      FReader->CleanKeyword(raw, text, codes);
    }
    // Runs on each turn, also when no keyword was found.
    FReader->WriteText();
  }
  FCommands.WriteEnd(FReader->Position());
  return out;
}

std::string ReaderProbe::Records() const {
  std::istringstream in(FCommands.Dump());
  std::string line, out;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string offset, name, pos;
    words >> offset >> name >> pos;
    // Drops the first four characters of the third word; a shorter word would make substr throw.
    out += (out.empty() ? "" : " ") + name + "@" + pos.substr(4);
  }
  return out;
}

std::string ReadAndCopy(const std::string& tpl, VUdOROOptions options, int* Keywords) {
  ReaderProbe probe;
  probe.Load(tpl, options);
  // Must come before the pass, which executes the commands recorded here.
  const size_t keywords = probe.ReadAll().size();
  if (Keywords != nullptr) *Keywords = static_cast<int>(keywords);
  VUdORO& settings = probe.Settings();
  bool manageResult = false;
  TQvScans scans(&settings, manageResult);
  const TQvScanEvent none;
  TMemoryStream out;
  TQvExecutor executor(settings, probe.Stream(), tpl, scans, manageResult, out,
                       TQvScanEvents{none, none, none});
  // Table bytes go straight into the executor's own output stream, so they land where the pass has
  // got to.
  executor.SetOnInsertionPoint([&](int32_t id) {
    std::string bytes;
    probe.Tables().WriteTable(id, settings.CodePage(), bytes);
    out.WriteBytes(bytes);
  });
  executor.ExecutePass();
  return out.Bytes();
}

}  // namespace rtfreport::test
