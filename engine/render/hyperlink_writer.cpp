// FLNK: "address|text" becomes a HYPERLINK field showing the text (the
// address when there is none). The field points where the address as typed
// means (link_address.h); the text shows as typed.
#include <string>

#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/render/link_address.h>
#include <rtfreport/engine/render/render_handover.h>
#include <rtfreport/engine/render/txt2rtf.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {

void WriteHyperlink(TQvRunContext& Report, TStream& Out, std::u16string_view Text,
                    std::u16string_view Trailing) {
  std::u16string_view address = Text, shown;
  const size_t bar = Text.find(u'|');
  if (bar != std::u16string_view::npos) {
    // A value starting with "|" has neither address nor text.
    address = bar == 0 ? std::u16string_view() : Text.substr(0, bar);
    shown = bar == 0 ? std::u16string_view() : Text.substr(bar + 1);
  }
  if (shown.empty()) shown = address;
  const std::string lang = std::to_string(Report.Lang());
  std::string s = "{\\field{\\*\\fldinst {\\lang" + lang + " HYPERLINK \"";
  s += txt2rtf(Report, LinkAddress(address));
  s += "\" }}{\\fldrslt \\lang" + lang + " ";
  s += txt2rtf(Report, shown);
  s += "}}";
  Report.CodePage().EncodeAppend(Trailing, s);
  Out.WriteBytes(s);
}

}  // namespace rtfreport
