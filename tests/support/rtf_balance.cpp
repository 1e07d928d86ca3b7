#include "support/rtf_balance.h"

namespace rtfreport::test {

namespace {

bool Letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

RtfBalance ReadBalance(std::string_view rtf) {
  RtfBalance b;
  bool opened = false;
  size_t i = 0;
  while (i < rtf.size()) {
    const char c = rtf[i];
    if (b.closedAt >= 0) {
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') {
        b.trailing = true;
        return b;
      }
      ++i;
      continue;
    }
    if (c == '{') {
      ++b.depth;
      opened = true;
      ++i;
    } else if (c == '}') {
      --b.depth;
      if (b.depth <= 0) {
        b.closedAt = static_cast<int64_t>(i);
        if (b.depth < 0 || !opened) b.trailing = true;
        if (b.trailing) return b;
      }
      ++i;
    } else if (c == '\\' && i + 1 < rtf.size() && Letter(rtf[i + 1])) {
      size_t j = i + 1;
      while (j < rtf.size() && Letter(rtf[j])) ++j;
      const std::string_view word = rtf.substr(i + 1, j - i - 1);
      if (word != "bin") {
        i = j;
        continue;
      }
      int64_t count = 0;
      while (j < rtf.size() && Digit(rtf[j])) count = count * 10 + (rtf[j++] - '0');
      if (j < rtf.size() && rtf[j] == ' ') ++j;
      i = j + static_cast<size_t>(count);
    } else if (c == '\\') {
      i += 2;  // a control symbol: its byte is text
    } else {
      ++i;
    }
  }
  return b;
}

std::string BalanceFault(std::string_view rtf) {
  const RtfBalance b = ReadBalance(rtf);
  if (b.trailing)
    return "the top group closes at byte " + std::to_string(b.closedAt) + " of " +
           std::to_string(rtf.size()) + " and more follows";
  if (b.closedAt < 0) return std::to_string(b.depth) + " groups still open at the end";
  return {};
}

}  // namespace rtfreport::test
