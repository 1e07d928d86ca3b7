// Merging an RTF fragment into the report (FRTF, TQvStream): arbitrary
// fragment bytes are read token by token, their font, colour and style
// tables lifted into the report's and renumbered, header groups dropped,
// pictures copied. Whatever the fragment holds, the merged bytes must keep
// the report's groups balanced: that is checked here, not only the
// absence of crashes.
//
// The first byte chooses: bit 0 KeepLastPar, bit 1 whether the value lands
// in a table, bit 2 a double-byte report code page (932) instead of 1252,
// bit 3 whether the report's header tables start empty. The rest is the
// fragment.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_report.h"
#include "fuzz_target.h"
#include <rtfreport/engine/render/render_handover.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/stream.h>

using namespace rtfreport;

namespace {

// The depth of braces `Rtf` leaves open, or -1 when a "}" closes more than
// was open. Escaped braces and \bin data do not count.
int OpenGroups(const std::string& Rtf) {
  int depth = 0;
  for (size_t i = 0; i < Rtf.size(); ++i) {
    const char c = Rtf[i];
    if (c == '\\') {
      if (Rtf.compare(i + 1, 3, "bin") == 0) {
        size_t e = i + 4;
        size_t n = 0;
        while (e < Rtf.size() && Rtf[e] >= '0' && Rtf[e] <= '9' && n < Rtf.size())
          n = n * 10 + static_cast<size_t>(Rtf[e++] - '0');
        if (e < Rtf.size() && Rtf[e] == ' ') ++e;
        i = e + n - 1;
      } else {
        ++i;
      }
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth < 0) {
      return -1;
    }
  }
  return depth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 64 * 1024) return 0;
  fuzz::TTablesReport report;
  report.inTable = (Data[0] & 2) != 0;
  const bool doubleByte = (Data[0] & 4) != 0;
  if (doubleByte) report.SetCodePage(932);
  if ((Data[0] & 8) == 0) {
    report.fonts.Add(u"{\\f0\\fswiss Arial;}");
    report.fonts.Add(u"{\\f1\\froman\\fcharset2 Symbol;}");
    report.colors.Add(u";");
    report.colors.Add(u"\\red255\\green0\\blue0;");
    report.styles.Add(u"{\\s0\\ql Normal;}");
    report.styles.Add(u"{\\*\\cs1 Emphasis;}");
  }
  const std::string fragment(fuzz::Bytes(Data + 1, Size - 1));
  TMemoryStream out;
  try {
    MergeRtfFragment(report, out, fragment, (Data[0] & 1) != 0);
  } catch (const Exception&) {
    return 0;
  }
  // In a double-byte page a trail byte may read as a brace; the merge
  // keeps it as text, and this count cannot tell it from one.
  if (!doubleByte && OpenGroups(out.Bytes()) != 0) {
    std::fprintf(stderr, "merged fragment leaves its groups unbalanced\n");
    std::abort();
  }
  return 0;
}
