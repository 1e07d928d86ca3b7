// What kind of keyword a text is: block keywords by their prefix, anything
// else by its first operand token.
#include <rtfreport/engine/expr/keyword_codes.h>
#include <rtfreport/engine/render/format_function.h>
#include <rtfreport/engine/template/compile_pass.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

bool StartsWith(const std::u16string& s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && std::u16string_view(s).substr(0, prefix.size()) == prefix;
}

// The prefix "NAME(" followed, somewhere from 0-based index `minClose` on,
// by the first ")".
bool OpensCall(const std::u16string& s, std::u16string_view prefix, size_t minClose) {
  if (!StartsWith(s, prefix)) return false;
  const size_t close = s.find(u')');
  return close != std::u16string::npos && close >= minClose;
}

}  // namespace

int32_t TQvCompiler::ClassifyKeyword(std::u16string& Text, TQvFieldFormat& Format) const {
  const std::u16string upper = UpperCase(Text);
  // Block keywords are recognised by prefix, whatever follows them.
  if (OpensCall(upper, u"SCAN(", 5)) return kcScan;
  if (StartsWith(upper, u"SCANENTRY")) return kcScanEntry;
  if (StartsWith(upper, u"SCANFOOTER")) return kcScanFooter;
  if (StartsWith(upper, u"ENDSCAN")) return kcEndScan;
  if (OpensCall(upper, u"IF(", 4)) return kcIf;
  if (StartsWith(upper, u"ENDIF")) return kcEndIf;
  if (StartsWith(upper, u"ELSE")) return kcElse;
  if (OpensCall(upper, u"ELSIF(", 7)) return kcElsIf;
  return ClassifyValue(Text, Format);
}

int32_t TQvCompiler::ClassifyValue(std::u16string& Text, TQvFieldFormat& Format) const {
  ParseFormatFunction(FSettings, Text, Format);
  std::u16string token, rest;
  int32_t code = FParser.ReadOperand(Text, token, FSettings.Options().Contains(qoDotAsColon), rest);
  if (code != kcText && !rest.empty()) code = kcExpression;
  if (code != kcText && code != kcExpression) Text = token;
  return code;
}

}  // namespace rtfreport
