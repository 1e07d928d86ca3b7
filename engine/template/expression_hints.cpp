// Messages for expressions that cannot be read because of what was typed
// around them rather than in them: a backslash typed in running text
// ("Costs 5\ each") opens a keyword that runs to the next backslash; a
// decimal comma ("1,19", as German and French write numbers) reads as two
// arguments.
#include <rtfreport/engine/template/compile_pass.h>
#include <rtfreport/engine/template/template_position.h>
#include <rtfreport/engine/template/template_reader.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The first number written with a decimal comma outside quotes and
// brackets ("1,19"), or empty. Inside brackets a comma between digits
// separates a call's arguments.
std::u16string DecimalCommaNumber(std::u16string_view text) {
  int depth = 0;
  char16_t quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u'(' || c == u'[') {
      ++depth;
    } else if (c == u')' || c == u']') {
      --depth;
    } else if (c == u',' && depth == 0 && i > 0 && IsDigit(text[i - 1]) && i + 1 < text.size() &&
               IsDigit(text[i + 1])) {
      size_t from = i, to = i + 1;
      while (from > 0 && IsDigit(text[from - 1])) --from;
      while (to < text.size() && IsDigit(text[to])) ++to;
      return std::u16string(text.substr(from, to - from));
    }
  }
  return {};
}

}  // namespace

void TQvCompiler::ExplainUnreadableExpression(const std::u16string& Message,
                                              const std::u16string& Raw,
                                              const std::u16string& Keyword) {
  if (!Message.starts_with(u"Cannot process an expression: ")) return;
  const std::u16string number = DecimalCommaNumber(Keyword);
  if (!number.empty()) {
    std::u16string dotted = number;
    dotted[dotted.find(u',')] = u'.';
    throw EIllegalFunctionUse(Message +
                              u" - the decimal separator in expressions is \".\": write " + dotted +
                              u", not " + number);
  }
  // A keyword opened by a backslash and a blank is running text: "\ each; \".
  if (Raw.empty() || (Raw.front() != u' ' && Raw.front() != u'\t')) return;
  TQvTemplatePlace place;
  std::u16string where;
  if (FReader != nullptr && LocateTemplatePosition(FReader->Template(), FReader->KeywordPosition(),
                                                   FSettings.CodePage(), place))
    where = u" in paragraph " + IntToStr(static_cast<int64_t>(place.Paragraph));
  throw EIllegalFunctionUse(
      u"The backslash before \"" + Raw + u"\"" + where + u" opens a keyword, and \"" + Trim(Raw) +
      u"\" is no expression; to print a backslash, type \\\"\\\"\\ (" + Message + u")");
}

}  // namespace rtfreport
