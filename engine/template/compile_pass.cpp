// Pass 1: the template into the command stream. The reader writes the text,
// table, group and header-table commands on its way from one keyword to the
// next; each keyword is classified and compiled here.
#include "engine/core/vudoro.h"
#include "engine/expr/keyword_codes.h"
#include "platform/ustring.h"

namespace rtfreport {

void VUdORO::CompilePass() {
  std::u16string keyword, codes;
  while (!AtTemplateEnd()) {
    const std::u16string raw = NextKeyword();
    if (raw.empty()) {
      // No keyword (or one the reader abandoned): the rest is text.
      FCm.WriteText();
      continue;
    }
    FErrKwdPnt = FKwdPnt;
    CleanKeyword(raw, keyword, codes);
    CompileKeyword(raw, keyword, codes);
    FErrKwdPnt = -1;
  }
}

void VUdORO::CompileKeyword(const std::u16string& Raw, const std::u16string& Keyword,
                            const std::u16string& Codes) {
  std::u16string text = Keyword;
  TQvFieldFormat format;
  const int32_t code = ClassifyKeyword(text, format);
  switch (code) {
    case kcVariable:
    case kcNumber:
    case kcString:
    case kcBoolean:
    case kcDate:
    case kcFieldDot:
    case kcFieldColon:
      CompileValue(code, Raw, text, Codes, format);
      break;
    case kcCall:
    case kcExpression:
      CompileFunctionKeyword(code, text, Codes, format);
      break;
    case kcScan:
    case kcEndScan:
    case kcScanEntry:
    case kcScanFooter:
      CompileScanKeyword(code, Keyword, Codes);
      break;
    case kcIf:
    case kcEndIf:
    case kcElse:
    case kcElsIf:
      CompileBranchKeyword(code, Keyword, Codes);
      break;
    default:
      // Not a keyword: copied like the text around it.
      FCm.WriteText();
      break;
  }
}

void VUdORO::CompileValue(int32_t Code, const std::u16string& Raw, const std::u16string& Token,
                          const std::u16string& Codes, const TQvFieldFormat& Format) {
  TQvRowContent content;
  if (!Raw.empty()) content.stestf = u"\\\\" + Raw + u"\\\\";
  content.sout = Codes;
  content.fmt = Format;
  content.NField = -1;
  content.ftype = content.DefinedType = rcsimple;
  content.Defined = false;
  if (Code == kcFieldDot || Code == kcFieldColon) {
    const size_t b = Token.find(Code == kcFieldColon ? u':' : u'.');
    if (b == 1)
      content.Dalias = Token.substr(0, 1);
    else
      content.Dalias = UpperCase(Token.substr(0, b));
    content.Field = b == std::u16string::npos ? std::u16string() : Token.substr(b + 1);
  } else if (Code == kcString) {
    content.Field = Token.size() >= 2 ? Token.substr(1, Token.size() - 2) : std::u16string();
  } else {
    content.Field = Token;
  }
  FCm.WriteRowContent(Code, content);
}

}  // namespace rtfreport
