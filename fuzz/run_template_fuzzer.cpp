// A whole report run over arbitrary template bytes: the template reader,
// the compile pass, the execution pass with its scans, branches and
// expression blocks, value rendering, pictures, merged fragments and the
// final assembly, against the fixed datasets of fuzz_report.h.
//
// The first byte chooses the run: its low seven bits are the report options
// (bit n = option n), the high bit turns on UnicodeByDefault. The rest is
// the template. The engine's own exceptions are the expected way for a bad
// template to end; anything else escaping the run is a finding.
#include <algorithm>

#include "fuzz_report.h"
#include "fuzz_target.h"
#include <rtfreport/platform/stream.h>

using namespace rtfreport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Real templates run to a few hundred KB, but the reader's cost grows
  // with the size and coverage does not: a cap keeps each run short.
  if (Size < 1 || Size > 64 * 1024) return 0;
  fuzz::TFuzzReport fixture;
  VUdORO& report = fixture.Report();
  report.SetOptions(VUdOROOptions::FromByte(Data[0]));
  report.SetUnicodeByDefault((Data[0] & 0x80) != 0);
  report.SetTemplateBuffer(std::string(fuzz::Bytes(Data + 1, Size - 1)));
  TMemoryStream out;
  const auto dataSets = fixture.DataSets();
  try {
    report.ExecuteStream(dataSets, out);
  } catch (const Exception&) {
    // A template the engine refuses, with its message: what it should do.
  }
  return 0;
}
