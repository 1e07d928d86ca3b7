// Function calls and expressions into postfix expression blocks: operands
// and nested calls first, then the cmApply of the call that takes them.
// IIF's arguments are each followed by a marker the execution pass uses to
// pass over the branch not taken.
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/keyword_codes.h>
#include <rtfreport/engine/render/format_function.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/template/compile_pass.h>
#include <rtfreport/engine/template/template_reader.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// Compiles a call or expression text into one block of records. CompileExpressionBlock parses the
// outermost call, checks its format function, writes the start record, lets CompileArguments
// recurse through the arguments and closes the block. Both checks come before the first write, so
// a text refused there leaves no record behind. An unknown outermost function is reported by
// returning false and each caller decides what that means, while an unknown nested one raises,
// since the block is already begun.
std::u16string FormatName(const TQvFieldFormat& format) {
  const TQvBaseFormatIDs* row = FormatRow(format.fmtnumber);
  return row != nullptr ? row->name : u"";
}

// The markers after IIF's test, true and false arguments.
constexpr int32_t kIifMarkers[] = {fnSYS_IIF_TEST, fnSYS_IIF_TRUE, fnSYS_IIF_FALSE};

}  // namespace

// An unknown outermost function does not stop the compile: it is noted with its position, and the
// keyword becomes either a missed-keyword record, which keeps its codes, or plain text.
void TQvCompiler::CompileFunctionKeyword(int32_t Code, const std::u16string& Text,
                                         const std::u16string& Codes,
                                         const TQvFieldFormat& Format) {
  if (CompileExpressionBlock(Text, Code == kcExpression, Codes, Format, true, false)) return;
  FMissedFunctions.push_back({TQvMissingKind::mkFunction, Text, FReader->KeywordPosition()});
  if (FSettings.Options().Contains(qoClearMissedFields))
    FCommands.WriteMissedKeyword(Pos(), Codes);
  else
    FReader->WriteText();  // stays in the report as it was typed
}

std::u16string TQvCompiler::CallText(const std::u16string& Text, bool Rewrite) const {
  if (!Rewrite) return Text;
  std::u16string expression = Text, callText;
  FParser.RewriteExpression(expression, FSettings.Options().Contains(qoDotAsColon), callText);
  return callText;
}

// Print and Condition only travel into the start record; they do not change how the arguments are
// compiled.
bool TQvCompiler::CompileExpressionBlock(const std::u16string& Text, bool Rewrite,
                                         const std::u16string& Codes, const TQvFieldFormat& Format,
                                         bool Print, bool Condition) {
  std::vector<std::u16string> args;
  int32_t id = 0;
  if (!FParser.ParseCall(CallText(Text, Rewrite), args, id)) return false;
  const TQvResultKindOf kindOf = [this](int32_t f) { return FParser.FunctionResultType(f); };
  if (!FormatConforms(id, Format, kindOf))
    throw EIllegalFunctionUse(u"Format function " + FormatName(Format) +
                              u" doesn't conform to it's expression: " + Text);
  TQvRowContent content;
  content.Field = Text;
  // The function id marks this content as a call's; CompileValue stores -1 in the same field.
  content.NField = id;
  content.sout = Codes;
  content.fmt = Format;
  content.ftype = content.DefinedType = rcdata;
  content.Defined = true;
  FCommands.WriteExprStart(Pos(), content, Print, FScs.CurrentScanNum(), Condition);
  // The outermost call has no parent, so its enclosing IIF, position and enclosing function are
  // all 0.
  CompileArguments(id, args, 0, 0, 0);
  FCommands.WriteExprEnd(Pos());
  return true;
}

// Recurses depth first, so a call's own record follows those of its arguments. IIF(x, F(y), z)
// gives x, test marker, y, F, true marker, z, false marker, IIF.
void TQvCompiler::CompileArguments(int32_t FunctionId, const std::vector<std::u16string>& Args,
                                   int32_t EnclosingIif, int32_t Position,
                                   int32_t EnclosingFunction) {
  // Numbered before the arguments are compiled, so an outer IIF has a lower number than one nested
  // in it, and the local copy still holds it when the markers are written after the recursion.
  // Calls other than IIF hand 0 down: in IIF(x, F(G(y)), z), F carries the IIF's number but G
  // carries 0.
  const int32_t iif = FunctionId == fnIIF ? ++FiifNumber : 0;
  for (size_t i = 0; i < Args.size(); ++i) {
    // Kept apart from text, which classification may rewrite, so that messages quote the argument
    // as it was typed.
    const std::u16string argument = Trim(Args[i]);
    std::u16string text = Args[i];
    TQvFieldFormat format;
    const int32_t code = ClassifyKeyword(text, format);
    if (format.fmtnumber != fmtNOFORMAT)
      throw EIllegalFunctionUse(u"Illegal function use: expression " + argument +
                                u" has format function " + FormatName(format) +
                                u", which is not allowed within another expression");
    const auto pos = static_cast<int32_t>(i);
    switch (code) {
      case kcCall:
      case kcExpression: {
        std::vector<std::u16string> nested;
        int32_t nestedId = 0;
        if (!FParser.ParseCall(CallText(text, code == kcExpression), nested, nestedId))
          throw EIllegalFunctionUse(u"Function not found: " + argument);
        CompileArguments(nestedId, nested, iif, pos, FunctionId);
        break;
      }
      default:
        if (IsValueCode(code)) {
          CompileValue(code, u"", text, u"", format);
          break;
        }
        // Block keywords, plain text and empty arguments end here, as none of them yields an
        // operand.
        throw EIllegalFunctionUse(u"Cannot use " + (argument.empty() ? u"empty string" : argument) +
                                  u" as argument for another expression");
    }
    // Written directly after the argument's own records, with the IIF's number and the argument's
    // index; arguments past the third get no marker.
    if (FunctionId == fnIIF && i < std::size(kIifMarkers))
      FCommands.WriteApply(Pos(), {kIifMarkers[i], 1, iif, pos, fnIIF});
  }
  FCommands.WriteApply(Pos(), {FunctionId, static_cast<int32_t>(Args.size()), EnclosingIif,
                               Position, EnclosingFunction});
}

// The condition must already be a call, as Rewrite is false here; a format function is not
// considered either.
void TQvCompiler::CompileCondition(const std::u16string& Condition) {
  if (!CompileExpressionBlock(Trim(Condition), false, u"", NoFormat(), false, true))
    throw EIllegalFunctionUse(u"Function not found: " + Condition);
}

}  // namespace rtfreport
