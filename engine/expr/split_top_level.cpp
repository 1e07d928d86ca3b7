#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/expr/split_top_level.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

bool SplitTopLevel(const TQvRunContext& report, std::u16string_view text,
                   std::vector<std::u16string>& list) {
  std::u16string s = Trim(text);
  if (s.empty()) return true;
  s.push_back(u',');  // the last piece ends like every other one
  int depth = 0;
  bool inQuote = false;
  char16_t openQuote = 0;
  std::u16string piece;
  for (char16_t ch : s) {
    if (inQuote) {
      piece.push_back(ch);
      if (report.IsClosingQuote(openQuote, ch)) inQuote = false;
    } else if (report.IsQuoteChar(ch)) {
      inQuote = true;
      openQuote = ch;
      piece.push_back(ch);
    } else if (ch == u'(') {
      ++depth;
      piece.push_back(ch);
    } else if (ch == u')') {
      if (--depth < 0) {
        list.push_back(std::move(piece));
        return false;
      }
      piece.push_back(ch);
    } else if (ch == u',' && depth == 0) {
      list.push_back(std::move(piece));
      piece.clear();
    } else {
      piece.push_back(ch);
    }
  }
  if (inQuote) {
    // A quote that never closes swallowed the closing comma: keep the piece
    // (without that comma) rather than losing the rest of the text.
    piece.pop_back();
    list.push_back(std::move(piece));
    return depth == 0;
  }
  if (depth > 0) {
    list.push_back(std::move(piece));
    return false;
  }
  return true;
}

}  // namespace rtfreport
