// Expressions: the infix rewrite into nested SYS_ calls, the parse of call
// texts into function ids and argument texts, and the compilation and
// evaluation of one keyword against the fixed datasets and variables of
// fuzz_report.h (every built-in function with whatever arguments the
// fuzzer finds).
//
// The first byte chooses: bit 0 the option qoDotAsColon, bit 1 whether the
// keyword is also evaluated (off: only rewritten and parsed, which is much
// faster). The rest is the keyword text as it stands after cleaning, one
// character per byte.
#include <string>
#include <vector>

#include "fuzz_report.h"
#include "fuzz_target.h"
#include <rtfreport/engine/expr/expression_parser.h>

using namespace rtfreport;

namespace {

// Rewrites and parses `Text` as the compile pass does, down through the
// arguments of the calls it finds, to a depth that bounds the work.
void Parse(const TQvExprParser& parser, std::u16string Text, bool DotAsColon, int Depth) {
  if (Depth > 8) return;
  std::u16string token, rest;
  const int32_t code = parser.ReadOperand(Text, token, DotAsColon, rest);
  std::u16string call = Text;
  if (code == -13) parser.RewriteExpression(Text, DotAsColon, call);
  std::vector<std::u16string> args;
  int32_t id = 0;
  if (!parser.ParseCall(call, args, id)) return;
  parser.FunctionResultType(id);
  for (std::u16string& arg : args) Parse(parser, arg, DotAsColon, Depth + 1);
}

void SetDotAsColon(VUdORO& report, bool on) {
  VUdOROOptions options = report.Options();
  on ? options.Include(qoDotAsColon) : options.Exclude(qoDotAsColon);
  report.SetOptions(options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 2048) return 0;
  const bool dotAsColon = (Data[0] & 1) != 0;
  const std::u16string text = fuzz::Widen(fuzz::Bytes(Data + 1, Size - 1));
  if ((Data[0] & 2) == 0) {
    VUdORO report;
    SetDotAsColon(report, dotAsColon);
    try {
      Parse(TQvExprParser(report), text, dotAsColon, 0);
    } catch (const Exception&) {
      // Malformed text, refused with its message.
    }
    return 0;
  }
  fuzz::TFuzzReport fixture;
  VUdORO& report = fixture.Report();
  SetDotAsColon(report, dotAsColon);
  const auto dataSets = fixture.DataSets();
  try {
    report.EvaluateKeyword(dataSets, text, [](const TQvUDFArg&) {});
  } catch (const Exception&) {
  }
  return 0;
}
