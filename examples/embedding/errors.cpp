// What a failed run tells: the exception's class and message, and where
// the keyword stands; the report keeps the outcome of its last run.
#include <cstdio>

#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

using namespace rtfreport;

int main() {
  VUdORO report;
  report.SetTemplateBuffer(
      "{\\rtf1\\ansi Dear customer,\\par "
      "\\\\IF(1 > 0)\\\\your order has shipped.\\par }");  // no ENDIF
  TMemoryStream out;
  // [catch]
  try {
    report.ExecuteStream({}, out);
  } catch (const EIllegalIFUse& e) {  // or EIllegalScanUse, EIllegalFunctionUse,
                                      // EBadRtfFormat, EIOError; all are Exception
    std::printf("%s: %s\n", e.ClassName(), e.what());
    std::printf("succeeded: %s\n", report.ExecuteSuccessful() ? "yes" : "no");
    std::printf("message: %s\n", ToUtf8(report.LastErrMsg()).c_str());
    std::printf("where: %s\n", ToUtf8(report.LastErrContext()).c_str());
  }
  // [catch]
  return report.ExecuteSuccessful() ? 1 : 0;
}
