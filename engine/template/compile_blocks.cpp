// The block keywords: SCAN, SCANENTRY, SCANFOOTER, ENDSCAN, IF, ELSIF,
// ELSE and ENDIF, with their nesting checks, the block list entries and the
// condition and side-effect blocks that go with them.
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/keyword_codes.h>
#include <rtfreport/engine/expr/split_top_level.h>
#include <rtfreport/engine/render/format_function.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/template/compile_pass.h>
#include <rtfreport/engine/template/template_reader.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// Which closing or continuing keyword the innermost open block allows.
bool BlockAllows(TQvBlockKind kind, int32_t code) {
  // Only the innermost open block is asked, so blocks cannot overlap: ENDSCAN is refused while an
  // IF opened inside the scan is still open. Keywords that open a block fall to the default and
  // may stand anywhere.
  switch (code) {
    case kcScanEntry:
    case kcScanFooter:
    case kcEndScan:
      return kind == qvlngScan;
    case kcElse:
    case kcElsIf:
      // An else part is not in this list, which is what refuses a second ELSE, or an ELSIF after
      // ELSE. After an ELSIF the innermost block is its own if part, so the chain can go on.
      return kind == qvlngIf || kind == qvlngElsIf;
    case kcEndIf:
      return kind == qvlngIf || kind == qvlngElse || kind == qvlngElsIf;
    default:
      return true;
  }
}

bool EndsWith(std::u16string_view s, std::u16string_view suffix) {
  // The size test comes first because the subtraction is unsigned and would wrap for a text
  // shorter than the suffix.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// How the messages name a branch keyword: in its "command" messages and in
// its nesting messages.
struct TBranchNames {
  const char16_t* Command;
  const char16_t* Nesting;
};
TBranchNames BranchNames(int32_t code) {
  switch (code) {
    case kcIf:
      return {u"if", u"if"};
    case kcElse:
      return {u"Else", u"else"};
    case kcElsIf:
      return {u"elsif", u"elseif"};
    default:
      return {u"endif", u"endif"};
  }
}

}  // namespace

int32_t TQvCompiler::KeywordPos() const {
  return FReader != nullptr ? FReader->KeywordPosition() : 0;
}

// Called just before a nesting error is thrown, so that the block the keyword collided with is
// still known once the exception has left the compiler.
void TQvCompiler::NameOpenBlock(const TQvScanInfo& Block) {
  FOpenBlockPnt = Block.KeywordPnt();
  FOpenBlockKind = Block.QvLngId();
}

// Reads on in the template, so it needs a reader. Callers run it before WriteBlock, because the
// text it returns is stored in that record as the trailing codes.
std::u16string TQvCompiler::Absorb() {
  return FReader->AbsorbKeywordParagraph();
}

void TQvCompiler::MarkBoundary() {
  FReader->MarkBoundary();
}

// --- IF, ELSIF, ELSE, ENDIF ---------------------------------------------------------

std::u16string TQvCompiler::CheckBranchKeyword(int32_t Code, const std::u16string& Keyword) {
  // Checks the form first, then the nesting. Returns the trimmed keyword text, which only IF and
  // ELSIF use as their condition.
  const TBranchNames names = BranchNames(Code);
  std::vector<std::u16string> parts;
  SplitTopLevel(FSettings, Keyword, parts);
  // Branch keywords take no options, so a second top-level part is an error, unlike in SCAN.
  if (parts.size() > 1)
    throw EIllegalIFUse(u"Illegal using of \"" + std::u16string(names.Command) + u"\" command: " +
                        Keyword);
  const std::u16string condition = parts.empty() ? std::u16string() : Trim(parts[0]);
  // ClassifyKeyword only looked for a first ")" somewhere after the prefix. "IF(a)+1" therefore
  // arrives here as an IF, and is refused because it does not end with the bracket.
  if ((Code == kcIf || Code == kcElsIf) && !EndsWith(condition, u")"))
    throw EIllegalIFUse(u"Illegal using of \"" + std::u16string(names.Command) + u"\" keyword: " +
                        condition);
  // IF opens a block of its own and needs none around it, so it skips the nesting checks.
  if (Code == kcIf) return condition;
  const TQvScanInfo* top = FScs.CurrentTopScanInfo();
  if (top == nullptr)
    throw EIllegalIFUse(u"Error: \"" + std::u16string(names.Nesting) +
                        u"\" must be after \"if\": " + Keyword);
  if (!BlockAllows(top->QvLngId(), Code)) {
    NameOpenBlock(*top);
    throw EIllegalIFUse(u"Error: \"" + std::u16string(names.Nesting) + u"\" is not expected: " +
                        Keyword);
  }
  return condition;
}

void TQvCompiler::CompileBranchKeyword(int32_t Code, const std::u16string& Keyword,
                                       const std::u16string& Codes) {
  const std::u16string condition = CheckBranchKeyword(Code, Keyword);
  switch (Code) {
    case kcIf:
      CompileIf(condition, Codes);
      break;
    case kcElse:
      CompileElse(Codes);
      break;
    case kcElsIf:
      CompileElsIf(condition, Codes);
      break;
    default:
      CompileEndIf(Keyword, Codes);
      break;
  }
}

void TQvCompiler::CompileIf(const std::u16string& Condition, const std::u16string& Codes) {
  // Taken before the condition block is written, so `first` is where everything this IF compiles
  // begins, while `at` is the branch record behind the condition.
  const int32_t first = FCommands.CmPos();
  const int32_t at = CompileConditionalPart(Condition, Codes, qvlngIf);
  NoteBlockRow(first, at);
}

// The part before ends with its codes; a part that begins a table row takes
// them to the row's place (NoteBlockRow).
void TQvCompiler::CompileElse(const std::u16string& Codes) {
  const int32_t first = FCommands.CmPos();
  // The number of the part being closed has to be read before ExitScan, after which another block
  // is the current one.
  const int32_t before = FScs.CurrentScanNum();
  const std::u16string trailing = Absorb();
  FCommands.WriteBlock(cmBranchEnd, Pos(), Codes, trailing, before);
  FScs.ExitScan();
  // The keyword's codes went out with the end record above, so the else part starts with none.
  OpenElsePart(u"");
  NoteBlockRow(first, first, -1, before);
}

// An else part that holds the ELSIF's own if part; ENDIF closes both.
void TQvCompiler::CompileElsIf(const std::u16string& Condition, const std::u16string& Codes) {
  const int32_t first = FCommands.CmPos();
  const int32_t before = FScs.CurrentScanNum();
  // Here the end record carries no codes; they go to the starts of the two parts opened below.
  FCommands.WriteBlock(cmBranchEnd, Pos(), u"", u"", before);
  FScs.ExitScan();
  const int32_t elsePart = FCommands.CmPos();
  OpenElsePart(Codes);
  // The condition block is written after the else part's start and so lies inside it: it is
  // evaluated only when the condition before it did not hold.
  const int32_t at = CompileConditionalPart(Condition, Codes, qvlngElsIf);
  // Each ELSIF leaves one more else part open around the current one. The count tells CompileEndIf
  // how many ends it owes beyond its own.
  FScs.SetScElsIfCount(FScs.ScElsIfCount() + 1);
  NoteBlockRow(first, at, elsePart, before);
}

void TQvCompiler::CheckBlockRoom(TQvBlockKind Kind) const {
  // A new block gets the number ScCount() + 1, so the highest number admitted is kMaxBlocks
  // itself. An ELSIF uses up two places, one for its else part and one for the if part inside.
  // `Kind` only selects the exception type.
  if (FScs.ScCount() < kMaxBlocks) return;
  const std::u16string message =
      u"Too many scan and branch blocks in template (limit is " + IntToStr(kMaxBlocks) + u")";
  if (Kind == qvlngScan) throw EIllegalScanUse(message);
  throw EIllegalIFUse(message);
}

// The part that runs when `Condition` holds: the condition block, then the
// branch start with the paragraph absorbed after the keyword; returns where
// that start begins.
int32_t TQvCompiler::CompileConditionalPart(const std::u16string& Condition,
                                            const std::u16string& Codes, TQvBlockKind Kind) {
  CheckBlockRoom(Kind);
  CompileCondition(Condition);
  // Read after the condition block is written, so the position kept in the block list is that of
  // the cmBranch record and not of its condition.
  const int32_t at = FCommands.CmPos();
  const std::u16string trailing = Absorb();
  // The record is written before EnterScan lists the block, hence the + 1: with three blocks
  // listed, this one carries number 4. The end record later takes its number from CurrentScanNum,
  // so the two calls must stay paired.
  FCommands.WriteBlock(cmBranch, Pos(), Codes, trailing, FScs.ScCount() + 1, false);
  FScs.EnterScan({.CmPosition = at,
                  .ScanPnt = Pos(),
                  .KeywordPnt = KeywordPos(),
                  .WhileString = Condition,
                  .QvLngId = Kind});
  MarkBoundary();
  return at;
}

// The part that runs when the condition before it did not hold.
void TQvCompiler::OpenElsePart(const std::u16string& Codes) {
  CheckBlockRoom(qvlngElse);
  const int32_t at = FCommands.CmPos();
  // The closing `true` marks an else part, where CompileConditionalPart passes `false`. No
  // condition block is written for it.
  FCommands.WriteBlock(cmBranch, Pos(), Codes, u"", FScs.ScCount() + 1, true);
  FScs.EnterScan(
      {.CmPosition = at, .ScanPnt = Pos(), .KeywordPnt = KeywordPos(), .QvLngId = qvlngElse});
}

void TQvCompiler::CompileEndIf(const std::u16string& Keyword, const std::u16string& Codes) {
  // Has to come before the loop, which already writes ends and leaves blocks. When it returns
  // true, nothing more is done for this keyword here.
  if (EndAtRowEnd(Keyword, Codes, false)) return;
  // Closes the chain from the inside out, as LinkBlocks matches each end to the innermost open
  // branch. IF, ELSIF, ELSIF leaves two else parts and one if part open: with a count of 2 the
  // loop writes two ends, and the code below writes the third. Only that outermost end carries the
  // codes and the absorbed paragraph.
  while (FScs.ScElsIfCount() > 0) {
    FCommands.WriteBlock(cmBranchEnd, Pos(), u"", u"", FScs.CurrentScanNum());
    FScs.ExitScan();
    FScs.SetScElsIfCount(FScs.ScElsIfCount() - 1);
  }
  const std::u16string trailing = Absorb();
  FCommands.WriteBlock(cmBranchEnd, Pos(), Codes, trailing, FScs.CurrentScanNum());
  FScs.ExitScan();
}

// --- SCAN, SCANENTRY, SCANFOOTER, ENDSCAN ------------------------------------------------

void TQvCompiler::CompileScanKeyword(int32_t Code, const std::u16string& Keyword,
                                     const std::u16string& Codes) {
  std::vector<std::u16string> parts;
  SplitTopLevel(FSettings, Keyword, parts);
  // Guarantees a first part, which CompileScan and ParseScanOptions read without checking.
  if (parts.empty()) parts.emplace_back(Keyword);
  switch (Code) {
    case kcScanEntry:
      CompileScanEntry(parts, Keyword, Codes);
      break;
    case kcScanFooter:
      CompileScanFooter(parts, Keyword, Codes);
      break;
    case kcEndScan:
      CompileEndScan(parts, Keyword, Codes);
      break;
    default:
      CompileScan(parts, Keyword, Codes);
      break;
  }
}

namespace {

// SCAN(alias) with its options: "page", "section", "noeof" and one
// "while(...)"; whatever else follows is a side-effect function.
struct TScanOptions {
  bool Page = false;
  bool Section = false;
  bool NoEof = false;
  // The whole "while(...)" text as written in the template, or empty when there is none.
  std::u16string While;
  // Keeping the keyword at index 0 gives this list the same layout as the split parts, so
  // CompileSideEffects starts at 1 for either.
  std::vector<std::u16string> Rest;  // the keyword itself first
};

TScanOptions ParseScanOptions(const std::vector<std::u16string>& Parts,
                              const std::u16string& Keyword) {
  TScanOptions options;
  options.Rest.push_back(Parts[0]);
  for (size_t p = 1; p < Parts.size(); ++p) {
    const std::u16string option = Trim(Parts[p]);
    const std::u16string lower = LowerCase(option);
    if (lower == u"page") {
      options.Page = true;
    } else if (lower == u"section") {
      options.Section = true;
    } else if (lower == u"noeof") {
      // Eight characters is the shortest form with something between the brackets, such as
      // "while(x)". The seven of "while()" fall through to the functions below.
      options.NoEof = true;
    } else if (lower.size() >= 8 && lower.starts_with(u"while(") && lower.ends_with(u")")) {
      if (!options.While.empty())
        throw EIllegalScanUse(u"More than one \"while\" function is not allowed in command " +
                              Keyword);
      // The lower-cased copy serves only for comparing; the condition keeps its own case, quoted
      // text included.
      options.While = option;
    } else {
      options.Rest.push_back(Parts[p]);
    }
  }
  return options;
}

}  // namespace

void TQvCompiler::CompileScan(const std::vector<std::u16string>& Parts,
                              const std::u16string& Keyword, const std::u16string& Codes) {
  const int32_t first = FCommands.CmPos();
  const std::u16string head = Trim(Parts[0]);
  if (!EndsWith(head, u")")) throw EIllegalScanUse(u"Illegal using of \"scan\" keyword: " + head);
  // The alias is what lies between the first "(" and the final ")". For "SCAN( Orders )", 14
  // characters with "(" at 4, it takes 8 characters from index 5 and trims them to "Orders".
  const size_t open = head.find(u'(');
  const std::u16string alias = Trim(head.substr(open + 1, head.size() - open - 2));
  TDataSet* dataSet = nullptr;
  int32_t dataSetIndex = -1;
  if (!alias.empty()) {
    const int32_t index = FSettings.AliasIndex(alias);
    // With FPlaceholderDataSets set, an unknown alias is only noted and compiling goes on with a
    // null dataset and index -1, so that one pass can gather further missing names. Otherwise it
    // ends the compile.
    if (index >= 0 && index < FSettings.DataSetCount())
      dataSet = FSettings.DataSetAt(dataSetIndex = index);
    else if (FPlaceholderDataSets)
      FMissingDataSets.push_back({TQvMissingKind::mkDataSet, alias, KeywordPos()});
    else
      throw EIllegalScanUse(u"Scan Alias not found: " + alias);
  }
  TScanOptions options = ParseScanOptions(Parts, Keyword);
  const bool isWhile = !options.While.empty();
  // Written ahead of the scan's start record, so the condition is there before the block is
  // entered. CompileNextRecord compiles the same text again for the repetitions.
  if (isWhile) CompileCondition(options.While);
  CheckBlockRoom(qvlngScan);
  const int32_t at = FCommands.CmPos();
  const std::u16string trailing = Absorb();
  // "SCAN()" is a valid form only together with a while option, which then alone drives the loop.
  if (alias.empty() && !isWhile)
    throw EIllegalScanUse(
        u"Either \"scan\" with DataSet or \"while\" function must be present in command " +
        Keyword);
  // A scan with both a dataset and a while option becomes cmScanWhile; its dataset is kept in the
  // block list entry below.
  FCommands.WriteBlock(isWhile ? cmScanWhile : cmScan, Pos(), Codes, trailing, FScs.ScCount() + 1);
  FScs.EnterScan({.CmPosition = at,
                  .ScanPnt = Pos(),
                  .KeywordPnt = KeywordPos(),
                  .DataSet = dataSet,
                  .DataSetIndex = dataSetIndex,
                  .NewPage = options.Page,
                  .NewSection = options.Section,
                  .NoEof = options.NoEof,
                  .IsWhile = isWhile,
                  .WhileString = options.While,
                  .QvLngId = qvlngScan});
  MarkBoundary();
  // These follow the start record and so belong to the scan's body: LinkBlocks counts a function
  // here that creates variables among those the scan must prepare when it is left out.
  CompileSideEffects(options.Rest, 1, Keyword);
  NoteBlockRow(first, at);
}

void TQvCompiler::CompileScanEntry(const std::vector<std::u16string>& Parts,
                                   const std::u16string& Keyword, const std::u16string& Codes) {
  const TQvScanInfo* top = FScs.CurrentTopScanInfo();
  if (top == nullptr) throw EIllegalScanUse(u"Error: Scanentry must be after scan: " + Keyword);
  // All these checks look at the innermost block alone, so a SCANENTRY placed in an IF within the
  // scan is refused by BlockAllows below.
  if (top->IsEntry())
    throw EIllegalScanUse(u"Error: Scanentry already exists for scan block: " + Keyword);
  if (top->IsFooter())
    throw EIllegalScanUse(u"Error: Scanentry not allowed after scanfooter: " + Keyword);
  if (!BlockAllows(top->QvLngId(), kcScanEntry)) {
    NameOpenBlock(*top);
    throw EIllegalScanUse(u"Error: Scanentry is not expected: " + Keyword);
  }
  const std::u16string trailing = Absorb();
  const int32_t at = FCommands.CmPos();
  FCommands.WriteBlock(cmScanEntry, Pos(), Codes, trailing, FScs.CurrentScanNum());
  FScs.SetScanEntry(at, Pos());
  // Written behind the entry record, where repetitions start again, so these functions are part of
  // each repetition. Those given on the SCAN keyword lie before the entry and are not.
  CompileSideEffects(Parts, 1, Keyword);
}

void TQvCompiler::CompileScanFooter(const std::vector<std::u16string>& Parts,
                                    const std::u16string& Keyword, const std::u16string& Codes) {
  // Goes before the next-record command, so the functions still belong to the repetition that is
  // ending.
  CompileSideEffects(Parts, 1, Keyword);
  const TQvScanInfo* top = FScs.CurrentTopScanInfo();
  if (top == nullptr) throw EIllegalScanUse(u"Error: Scanfooter must be after Scan: " + Keyword);
  if (top->IsFooter())
    throw EIllegalScanUse(u"Error: Scanfooter already exists for scan block: " + Keyword);
  if (!BlockAllows(top->QvLngId(), kcScanFooter)) {
    NameOpenBlock(*top);
    throw EIllegalScanUse(u"Error: Scanfooter is not expected: " + Keyword);
  }
  // A repetition ends at the footer, so the next-record command must stand before it.
  // CompileEndScan leaves its own out when there is a footer; otherwise the scan would hold two.
  CompileNextRecord(*top);
  const std::u16string trailing = Absorb();
  const int32_t at = FCommands.CmPos();
  FCommands.WriteBlock(cmScanFooter, Pos(), Codes, trailing, FScs.CurrentScanNum());
  FScs.SetScanFooter(at, Pos());
}

void TQvCompiler::CompileEndScan(const std::vector<std::u16string>& Parts,
                                 const std::u16string& Keyword, const std::u16string& Codes) {
  CompileSideEffects(Parts, 1, Keyword);
  const TQvScanInfo* top = FScs.CurrentTopScanInfo();
  if (top == nullptr) throw EIllegalScanUse(u"Error: Endscan must be after scan: " + Keyword);
  if (!BlockAllows(top->QvLngId(), kcEndScan)) {
    NameOpenBlock(*top);
    throw EIllegalScanUse(u"Error: Endscan is not expected: " + Keyword);
  }
  // The side effects are already in the stream at this point. When this returns true, neither the
  // next-record command nor the end record is written by this call.
  if (EndAtRowEnd(Keyword, Codes, true)) return;
  if (!top->IsFooter()) CompileNextRecord(*top);
  const std::u16string trailing = Absorb();
  FCommands.WriteBlock(cmEndScan, Pos(), Codes, trailing, FScs.CurrentScanNum());
  FScs.ExitScan();
}

void TQvCompiler::CompileNextRecord(const TQvScanInfo& Scan) {
  FCommands.WriteNextRecord(Pos(), FScs.CurrentScanNum());
  // The condition follows the next-record command, so it is evaluated anew for every repetition
  // after the first.
  if (Scan.IsWhile()) CompileCondition(Scan.WhileString());
}

void TQvCompiler::CompileSideEffects(const std::vector<std::u16string>& Parts, size_t From,
                                     const std::u16string& Keyword) {
  for (size_t p = From; p < Parts.size(); ++p) {
    const std::u16string part = Trim(Parts[p]);
    // ClassifyKeyword may rewrite its text, taking off a format function or cutting it to a token.
    // It works on this copy, and `part` stays as written for the messages.
    std::u16string text = Parts[p];
    TQvFieldFormat format;
    // Only a bare call passes. A call with anything left after it, such as "F(x)+1", is classified
    // as an expression and refused, as are block keywords, fields and constants.
    if (ClassifyKeyword(text, format) != kcCall)
      throw EIllegalScanUse(u"Cannot process expression " + part + u" in scan command " + Keyword);
    if (format.fmtnumber != fmtNOFORMAT)
      throw EIllegalScanUse(u"Format function " + part + u" not allowed in scan command " +
                            Keyword);
    std::vector<std::u16string> args;
    int32_t id = 0;
    if (!FParser.ParseCall(text, args, id))
      throw EIllegalFunctionUse(u"Function not found: " + part);
    // Arguments are checked before anything of this function is written to the stream.
    CheckSideEffectArguments(id, args, part);
    CompileExpressionBlock(text, false, u"", NoFormat(), false, false);
  }
}

// The functions that create variables take them as bare names: VAR every
// argument, an accumulator its total (after a value, and before an optional
// NORESET).
void TQvCompiler::CheckSideEffectArguments(int32_t FunctionId,
                                           const std::vector<std::u16string>& Args,
                                           const std::u16string& Part) const {
  // Builds the exception and returns it; the throw stays with the caller.
  auto illegal = [&](const std::u16string& argument, const char16_t* why) {
    return EIllegalFunctionUse(u"Illegal function use: " + Trim(argument) + why + Part);
  };
  auto classify = [&](const std::u16string& argument) {
    // A copy again, since classifying may change the text and the messages quote the argument as
    // given.
    std::u16string a = argument;
    TQvFieldFormat f;
    const int32_t c = ClassifyKeyword(a, f);
    if (f.fmtnumber != fmtNOFORMAT)
      throw illegal(argument, u" - format function not allowed in scan command in expression ");
    return c;
  };
  switch (CreatedVariables(FunctionId)) {
    case TQvCreatedVariables::cvEvery:
      for (const std::u16string& a : Args)
        if (classify(a) != kcVariable)
          throw illegal(a, u" - report variable expected as argument in expression ");
      return;
    case TQvCreatedVariables::cvTotal:
      // Arguments that are not there pass each of these tests; only those present are checked. A
      // constant or a compound expression is refused as the value.
      if (!Args.empty()) {
        const int32_t c = classify(Args[0]);
        if (c != kcFieldColon && c != kcFieldDot && c != kcVariable && c != kcCall)
          throw illegal(Args[0],
                        u" - datafield, variable or UDF expected as first argument in expression ");
      }
      if (Args.size() > kTotalArgument && classify(Args[kTotalArgument]) != kcVariable)
        throw illegal(Args[kTotalArgument],
                      u" - report variable expected as second argument in expression ");
      // Compared trimmed and upper-cased, so " noreset " is accepted as well.
      if (Args.size() > kNoResetArgument && UpperCase(Trim(Args[kNoResetArgument])) != u"NORESET")
        throw illegal(Args[kNoResetArgument],
                      u" - symbol \")\" or keyword \"NORESET\" expected as third argument in "
                      u"expression ");
      return;
    case TQvCreatedVariables::cvNone:
      return;
  }
}

// A block left open is reported where it was opened.
void TQvCompiler::CheckNesting() {
  // Only the innermost open block is reported: with an IF left open inside an open SCAN, the
  // message asks for the endif. The position is passed explicitly because the reader is at the end
  // by now.
  const TQvScanInfo* top = FScs.CurrentTopScanInfo();
  if (top == nullptr) return;
  const int32_t at = top->KeywordPnt();
  if (top->QvLngId() == qvlngScan)
    throw EIllegalScanUse(u"Nesting error - endscan expected, but end of document found", at);
  throw EIllegalIFUse(u"Endif expected, but end of document found", at);
}

}  // namespace rtfreport
