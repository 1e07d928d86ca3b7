// Function calls and expressions into postfix expression blocks: operands
// and nested calls first, then the cmApply of the call that takes them.
#include "engine/core/vudoro.h"
#include "engine/expr/builtin_table.h"
#include "engine/expr/keyword_codes.h"
#include "engine/render/format_function.h"
#include "engine/render/format_table.h"
#include "platform/ustring.h"

namespace rtfreport {

namespace {

std::u16string FormatName(const TQvFieldFormat& format) {
  const TQvBaseFormatIDs* row = FormatRow(format.fmtnumber);
  return row != nullptr ? row->name : u"";
}

}  // namespace

void VUdORO::CompileFunctionKeyword(int32_t Code, const std::u16string& Text,
                                    const std::u16string& Codes, const TQvFieldFormat& Format) {
  if (CompileExpressionBlock(Text, Code == kcExpression, Codes, Format, true, false)) return;
  FMissedFunctions.push_back({TQvMissingKind::mkFunction, Text, FKwdPnt});
  if (Options().Contains(qoClearMissedFields))
    FCm.WriteMissedKeyword(Codes);
  else
    FCm.WriteText();  // stays in the report as it was typed
}

bool VUdORO::CompileExpressionBlock(const std::u16string& Text, bool Rewrite,
                                    const std::u16string& Codes, const TQvFieldFormat& Format,
                                    bool Print, bool Condition) {
  std::u16string callText = Text;
  if (Rewrite) {
    std::u16string expression = Text;
    FParser.RewriteExpression(expression, Options().Contains(qoDotAsColon), callText);
  }
  std::vector<std::u16string> args;
  int32_t id = 0;
  if (!FParser.ParseCall(callText, args, id)) return false;
  const TQvResultKindOf kindOf = [this](int32_t f) { return FParser.FunctionResultType(f); };
  if (!FormatConforms(id, Format, kindOf))
    throw EIllegalFunctionUse(u"Format function " + FormatName(Format) +
                              u" doesn't conform to it's expression: " + Text);
  TQvRowContent content;
  content.Field = Text;
  content.NField = id;
  content.sout = Codes;
  content.fmt = Format;
  content.ftype = content.DefinedType = rcdata;
  content.Defined = true;
  FCm.WriteExprStart(content, Print, FScs->CurrentScanNum(), Condition);
  CompileArguments(id, args, 0, 0, 0);
  FCm.WriteExprEnd();
  return true;
}

void VUdORO::CompileArguments(int32_t FunctionId, std::vector<std::u16string>& Args,
                              int32_t EnclosingIif, int32_t Position, int32_t EnclosingFunction) {
  const bool dotAsColon = Options().Contains(qoDotAsColon);
  const int32_t iif = FunctionId == fnIif ? ++FiifNumber : 0;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::u16string argument = Trim(Args[i]);
    std::u16string text = Args[i];
    TQvFieldFormat format;
    const int32_t code = ClassifyKeyword(text, format);
    if (format.fmtnumber != 0)
      throw EIllegalFunctionUse(u"Illegal function use: expression " + argument +
                                u" has format function " + FormatName(format) +
                                u", which is not allowed within another expression");
    const auto pos = static_cast<int32_t>(i);
    switch (code) {
      case kcCall:
      case kcExpression: {
        std::u16string callText = text;
        if (code == kcExpression) {
          std::u16string expression = text;
          FParser.RewriteExpression(expression, dotAsColon, callText);
        }
        std::vector<std::u16string> nested;
        int32_t nestedId = 0;
        if (!FParser.ParseCall(callText, nested, nestedId))
          throw EIllegalFunctionUse(u"Function not found: " + argument);
        CompileArguments(nestedId, nested, iif, pos, FunctionId);
        break;
      }
      case kcVariable:
      case kcNumber:
      case kcString:
      case kcBoolean:
      case kcDate:
      case kcFieldDot:
      case kcFieldColon:
        CompileValue(code, u"", text, u"", format);
        break;
      default:
        throw EIllegalFunctionUse(u"Cannot use " + (argument.empty() ? u"empty string" : argument) +
                                  u" as argument for another expression");
    }
    if (FunctionId == fnIif && i < 3)
      FCm.WriteApply({fnIifTest - static_cast<int32_t>(i), 1, iif, pos, fnIif});
  }
  FCm.WriteApply(
      {FunctionId, static_cast<int32_t>(Args.size()), EnclosingIif, Position, EnclosingFunction});
}

}  // namespace rtfreport
