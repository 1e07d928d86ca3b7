// Functions of your own: a value (a number with tax) and a piece of RTF
// written into the report as it is.
#include <cstdio>
#include <exception>
#include <string>
#include <variant>

#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/stream.h>

using namespace rtfreport;

// [read]
// An argument is a report variable (a named one, or a constant or a nested
// call's value) or a dataset field; read either as a number.
double Number(const TQvUDFArg& arg) {
  if (const TQvReportVariable* var = AsVariableArg(arg)) return static_cast<double>(var->AsFloat());
  if (const TQvFieldArg* field = AsFieldArg(arg)) return field->Field->AsFloat();
  return 0;
}
// [read]

int main() {
  try {
    // [define]
    TQvUDFList functions;  // may serve several reports, also on several threads
    TQvUDF& gross = functions.Functions().Add();
    gross.SetName(u"GROSS");  // GROSS(net [, rate]): net with tax
    gross.SetArgMinCount(1);
    gross.SetArgMaxCount(2);
    gross.SetResultType(udfrTQvReportVariable);  // a value
    gross.SetOnCalculate([](TObject*, const TQvUDFArgs& args, int32_t count, TQvUDFArg result) {
      const double rate = count > 1 ? Number(args[1]) : 0.2;
      AsVariableArg(result)->SetAsFloat(Number(args[0]) * (1 + rate));  // typed: a number
    });

    TQvUDF& stars = functions.Functions().Add();
    stars.SetName(u"STARS");  // STARS(n): n red stars, as RTF
    stars.SetArgMinCount(1);
    stars.SetArgMaxCount(1);
    stars.SetResultType(udfrTMemoryStream);  // bytes written into the report as they are
    stars.SetOnCalculate([](TObject*, const TQvUDFArgs& args, int32_t, TQvUDFArg result) {
      std::string rtf = "{\\cf1 ";
      for (int i = 0; i < static_cast<int>(Number(args[0])); ++i) rtf += "*";
      std::get<TMemoryStream*>(result)->WriteBytes(rtf + "}");
    });

    VUdORO report;
    report.SetUDFList(&functions);  // before the run; the list must outlive it
    // [define]
    report.SetFormatSettings(LocaleFormatSettings("en_US"));
    report.SetTemplateBuffer(
        "{\\rtf1\\ansi{\\colortbl;\\red200\\green0\\blue0;}"
        "Gross: \\\\FFIX(GROSS(100))\\\\, at 7 %: \\\\FFIX(GROSS(100, 0.07))\\\\\\par "
        "Rating: \\\\STARS(2 + 1)\\\\\\par }");
    TMemoryStream out;
    report.ExecuteStream({}, out);
    std::fwrite(out.Memory(), 1, static_cast<size_t>(out.Size()), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "functions_example: %s\n", e.what());
    return 1;
  }
}
