// Format functions: FFIX(x, 10:2), FDTM(d, 'dd.mm.yyyy'), FIMG(p, 3) ... are
// split into the keyword inside and a field format, the format is checked
// against what a call returns, and a value text is printed under it (the
// number, date and boolean formatting of the value writer).
//
// The first byte chooses the report: bit 0 the option
// qoNumericFormatClearZero, bit 1 UnicodeByDefault. The rest is the keyword
// text, one character per byte, then after a 0 byte the value text to
// print (a fixed set of values when there is none).
#include <string>

#include "fuzz_target.h"
#include <rtfreport/engine/render/format_function.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/render/value_writer.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/stream.h>

using namespace rtfreport;

namespace {

// Pictures, hyperlinks and fragments are printed by renderers that need a
// run in progress; their own targets cover them.
bool PrintsAsText(int32_t Format) {
  return Format != fmtFIMG && Format != fmtFLNK && Format != fmtFRTF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 2048) return 0;
  static const TFormatSettings locale = LocaleFormatSettings("de_DE");
  VUdORO report;
  report.SetFormatSettings(locale);
  VUdOROOptions options;
  if (Data[0] & 1) options.Include(qoNumericFormatClearZero);
  report.SetOptions(options);
  report.SetUnicodeByDefault((Data[0] & 2) != 0);
  report.CreateVar(u"pic", u"yyyy-mm-dd hh:nn");
  report.CommandStream().OpenCommandStream();

  const std::string_view input = fuzz::Bytes(Data + 1, Size - 1);
  const size_t split = input.find('\0');
  std::u16string text = fuzz::Widen(input.substr(0, split));
  TQvFieldFormat format;
  try {
    ParseFormatFunction(report, text, format);
    FormatConforms(-1, format, [](int32_t) { return static_cast<int32_t>(udfrTQvReportVariable); });
    if (!PrintsAsText(format.fmtnumber)) return 0;
    TMemoryStream out;
    TQvValueWriter writer(report, out);
    if (split != std::string_view::npos) {
      writer.WriteFormattedValue(fuzz::Widen(input.substr(split + 1)), format, u"\\b0 ");
    } else {
      for (const char16_t* value : {u"1234.5678", u"-0.005", u"0", u"1e300", u"{2020-02-29}",
                                    u"2020-02-29T13:45:00", u"true", u"abc"})
        writer.WriteFormattedValue(value, format, u"");
    }
  } catch (const Exception&) {
    // A format the engine refuses, or a value it cannot read as the format
    // wants: with its message.
  }
  return 0;
}
