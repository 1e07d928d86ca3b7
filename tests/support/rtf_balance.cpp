/*
 * Counts group depth over the lexer's tokens until the top group closes, then looks at what is
 * left. BalanceFault turns that result into a message.
 */
#include "support/rtf_balance.h"

#include <rtfreport/platform/rtf_lexer.h>

namespace rtfreport::test {

namespace {

bool IsBlank(std::string_view bytes) {
  // The length is given because the set includes a NUL, which would otherwise end the literal
  // early.
  return bytes.find_first_not_of(std::string_view(" \t\r\n\0", 5)) == std::string_view::npos;
}

}  // namespace

RtfBalance ReadBalance(std::string_view rtf) {
  RtfBalance b;
  bool opened = false;
  const TRtfLexer lex(rtf);
  for (TRtfToken t = lex.Read(0); t.Kind != TRtfTokenKind::rtkEnd; t = lex.Read(t.To)) {
    if (t.Kind == TRtfTokenKind::rtkGroupOpen) {
      ++b.depth;
      opened = true;
    } else if (t.Kind == TRtfTokenKind::rtkGroupClose && --b.depth <= 0) {
      // A "}" before any "{" brings the depth to -1 and also ends the scan, marked as trailing.
      b.closedAt = static_cast<int64_t>(t.From);
      b.trailing = b.depth < 0 || !opened || !IsBlank(rtf.substr(t.To));
      return b;
    }
  }
  return b;
}

std::string BalanceFault(std::string_view rtf) {
  const RtfBalance b = ReadBalance(rtf);
  // Tested first, as closedAt is set in this case too.
  if (b.trailing)
    return "the top group closes at byte " + std::to_string(b.closedAt) + " of " +
           std::to_string(rtf.size()) + " and more follows";
  if (b.closedAt < 0) return std::to_string(b.depth) + " groups still open at the end";
  return {};
}

}  // namespace rtfreport::test
