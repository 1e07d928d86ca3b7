// Pass 1: the template into the command stream, one keyword at a time.
#include <rtfreport/engine/expr/keyword_codes.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/template/compile_pass.h>
#include <rtfreport/engine/template/template_reader.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

// Drives the template reader and turns each keyword it returns into records. CompilePass cleans a
// raw keyword into its text and codes, CompileKeyword classifies it and hands it to the function,
// scan, branch or value compiler, and what fits none of these goes out as text. CompileStandalone
// reaches the same value and expression code without a reader, in which case positions are 0;
// CompilePass needs one.
TQvCompiler::TQvCompiler(TQvRunContext& Settings, TQvCommandStream& Stream, TQvScans& Scans,
                         TQvTemplateReader* Reader)
    : FSettings(Settings), FCommands(Stream), FScs(Scans), FReader(Reader), FParser(Settings) {}

int32_t TQvCompiler::Pos() const {
  return FReader != nullptr ? FReader->Position() : 0;
}

void TQvCompiler::CompilePass() {
  std::u16string keyword, codes;
  while (!FReader->AtTemplateEnd()) {
    const std::u16string raw = FReader->NextKeyword();
    // A stop is the row end that EndAtRowEnd asked the reader to halt at. It also arrives as an
    // empty keyword, so it must be tested before the plain text case, or the waiting block ends
    // would not be written here.
    if (raw.empty() && FReader->TakeStop()) {
      CompileRowEnds();
      continue;
    }
    if (raw.empty()) {
      // No keyword (or one the reader abandoned): the rest is text.
      FReader->WriteText();
      continue;
    }
    // Read outside the try so that the handler can still name this keyword's place.
    const int32_t at = FReader->KeywordPosition();
    try {
      FReader->CleanKeyword(raw, keyword, codes);
      CompileKeyword(raw, keyword, codes);
    } catch (Exception& e) {
      // A failure here is this keyword's, and may name the block that
      // does not allow it.
      e.AtKeyword(at);
      if (FOpenBlockPnt > 0) e.InsideOpenBlock(BlockKeyword(FOpenBlockKind), FOpenBlockPnt);
      // Rethrows the same object, so the exact exception type and the details just added both
      // reach the caller.
      throw;
    }
  }
}

// Classification may rewrite its text, so it works on a copy; the scan and branch compilers
// receive the keyword as cleaned.
void TQvCompiler::CompileKeyword(const std::u16string& Raw, const std::u16string& Keyword,
                                 const std::u16string& Codes) {
  std::u16string text = Keyword;
  TQvFieldFormat format;
  const int32_t code = ClassifyKeyword(text, format);
  switch (code) {
    case kcCall:
    case kcExpression:
      try {
        CompileFunctionKeyword(code, text, Codes, format);
      } catch (const EIllegalFunctionUse& e) {
        // Raises a clearer message when it recognises the cause; if it returns, the original error
        // goes on.
        ExplainUnreadableExpression(e.Message(), Raw, Keyword);
        throw;
      }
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
      if (IsValueCode(code)) {
        CompileValue(code, Raw, text, Codes, format);
        break;
      }
      // Not a keyword: copied like the text around it.
      if (!Keyword.empty())
        FUnreadable.push_back({TQvMissingKind::mkUnreadable, Keyword, FReader->KeywordPosition()});
      FReader->WriteText();
      break;
  }
}

void TQvCompiler::CompileStandalone(const std::u16string& Text) {
  std::u16string text = Text;
  TQvFieldFormat format;
  // Block keywords are not looked for here, unlike in CompileKeyword.
  const int32_t code = ClassifyValue(text, format);
  if (format.fmtnumber != fmtNOFORMAT)
    throw EIllegalFunctionUse(u"Format function " +
                              std::u16string(FormatRow(format.fmtnumber)->name) +
                              u" belongs to a template and is not evaluated here: " + Text);
  if (IsValueCode(code)) {
    CompileValue(code, u"", text, u"", format);
  } else if (code == kcCall || code == kcExpression) {
    // An unknown function raises instead of going through CompileFunctionKeyword, which needs a
    // reader to note the position and write the text.
    if (!CompileExpressionBlock(text, code == kcExpression, u"", format, true, false))
      throw EIllegalFunctionUse(u"Function not found: " + text);
  } else {
    throw Exception(u"Not an expression: " + text);
  }
}

// Splits a token into alias and field where it has them and writes a single record; nested
// arguments and standalone texts pass an empty Raw, which leaves stestf unset.
void TQvCompiler::CompileValue(int32_t Code, const std::u16string& Raw, const std::u16string& Token,
                               const std::u16string& Codes, const TQvFieldFormat& Format) {
  TQvRowContent content;
  if (!Raw.empty()) content.stestf = u"\\\\" + Raw + u"\\\\";
  content.sout = Codes;
  content.fmt = Format;
  content.NField = -1;
  content.ftype = content.DefinedType = rcsimple;
  content.Defined = false;
  if (Code == kcFieldDot || Code == kcFieldColon) {
    // The first separator splits the token: Cust.Name gives alias CUST and field Name, and a.b.c
    // gives alias a and field b.c. With no separator the whole token becomes the alias and the
    // field stays empty.
    const size_t b = Token.find(Code == kcFieldColon ? u':' : u'.');
    // A one-letter alias keeps its case: it may name a dataset by position.
    if (b == 1)
      content.Dalias = Token.substr(0, 1);
    else
      content.Dalias = UpperCase(Token.substr(0, b));
    content.Field = b == std::u16string::npos ? std::u16string() : Token.substr(b + 1);
  } else if (Code == kcString) {
    // Drops the first and last characters, the quotes, without looking at them; a token shorter
    // than two characters gives an empty string.
    content.Field = Token.size() >= 2 ? Token.substr(1, Token.size() - 2) : std::u16string();
  } else {
    content.Field = Token;
  }
  FCommands.WriteRowContent(Code, Pos(), content);
}

}  // namespace rtfreport
