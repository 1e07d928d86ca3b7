// Pass 1: the template into the command stream. The template reader writes
// the text, table, group and header-table commands on its way from one
// keyword to the next; each keyword is classified and compiled here (values,
// calls and expressions as postfix expression blocks, block keywords with
// their nesting checks and block list entries).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/expr/expression_parser.h>
#include <rtfreport/engine/template/missing_name.h>
#include <rtfreport/engine/template/qvscans.h>

namespace rtfreport {

class TQvTemplateReader;

class TQvCompiler {
 public:
  // Compiles the keywords `Reader` hands over (none: only CompileStandalone)
  // into `Stream`, opening and closing blocks in `Scans`.
  TQvCompiler(TQvRunContext& Settings, TQvCommandStream& Stream, TQvScans& Scans,
              TQvTemplateReader* Reader);
  TQvCompiler(const TQvCompiler&) = delete;
  TQvCompiler& operator=(const TQvCompiler&) = delete;

  // Every keyword up to the template's end into its commands.
  void CompilePass();
  // Raises the nesting errors for a block left open at the template's end,
  // at the keyword that opened it.
  void CheckNesting();
  // One keyword text outside a template, as it would stand between the
  // delimiters (cleaned): a value command, or an expression block printed
  // as a function keyword's. There are no blocks outside a template, so
  // IF(...) is the function IF. Raises the keyword's errors,
  // EIllegalFunctionUse "Function not found: " for an unknown function and
  // "Format function F belongs to a template and is not evaluated here: "
  // for a format function around the text, and Exception "Not an
  // expression: " for text.
  void CompileStandalone(const std::u16string& Text);

  // The keyword's classification code (TQvKeywordCode); may rewrite Text
  // (format function removed, operand token) and fills Format.
  int32_t ClassifyKeyword(std::u16string& Text, TQvFieldFormat& Format) const;
  // The same for a text that is no block keyword: a value, a call or an
  // expression (or kcText).
  int32_t ClassifyValue(std::u16string& Text, TQvFieldFormat& Format) const;

  // Function keywords naming no known function, keywords that are no
  // value, call or block, and scans over datasets that were not given (with
  // placeholders allowed), with their places.
  const std::vector<TQvMissingName>& MissedFunctions() const { return FMissedFunctions; }
  const std::vector<TQvMissingName>& UnreadableKeywords() const { return FUnreadable; }
  const std::vector<TQvMissingName>& MissingDataSets() const { return FMissingDataSets; }
  // Scans whose body holds cell ends of a table row whose end lies outside
  // it: the report would break that row.
  const std::vector<TQvMissingName>& SplitRows() const { return FSplitRows; }
  // A scan over an alias no dataset answers to is compiled over a
  // placeholder instead of failing: for compiling without data.
  void SetPlaceholderDataSets(bool value) { FPlaceholderDataSets = value; }
  const TQvExprParser& Parser() const { return FParser; }

 private:
  int32_t Pos() const;
  void CompileKeyword(const std::u16string& Raw, const std::u16string& Keyword,
                      const std::u16string& Codes);
  // An expression that cannot be read, where the likely cause is not the
  // expression (expression_hints.cpp): a backslash typed in prose, a
  // decimal comma. Raises the message that says so, or returns.
  void ExplainUnreadableExpression(const std::u16string& Message, const std::u16string& Raw,
                                   const std::u16string& Keyword);
  void CompileValue(int32_t Code, const std::u16string& Raw, const std::u16string& Token,
                    const std::u16string& Codes, const TQvFieldFormat& Format);
  void CompileFunctionKeyword(int32_t Code, const std::u16string& Text, const std::u16string& Codes,
                              const TQvFieldFormat& Format);

  // --- Expression blocks (compile_expression.cpp) ---
  // One expression block for a call text (or an expression when
  // `Rewrite`): cmExprStart, the arguments in postfix order, cmExprEnd.
  // False when the text names no known function.
  bool CompileExpressionBlock(const std::u16string& Text, bool Rewrite, const std::u16string& Codes,
                              const TQvFieldFormat& Format, bool Print, bool Condition);
  void CompileArguments(int32_t FunctionId, const std::vector<std::u16string>& Args,
                        int32_t EnclosingIif, int32_t Position, int32_t EnclosingFunction);
  // A condition block (IF, ELSIF, while) for the call text `Condition`.
  void CompileCondition(const std::u16string& Condition);
  // The call text of an expression, rewritten into nested calls; a call
  // text as it is.
  std::u16string CallText(const std::u16string& Text, bool Rewrite) const;

  // --- Block keywords (compile_blocks.cpp) ---
  void CompileBranchKeyword(int32_t Code, const std::u16string& Keyword,
                            const std::u16string& Codes);
  // The checks every branch keyword passes first; its condition (IF and
  // ELSIF) or empty.
  std::u16string CheckBranchKeyword(int32_t Code, const std::u16string& Keyword);
  void CompileIf(const std::u16string& Condition, const std::u16string& Codes);
  void CompileElse(const std::u16string& Codes);
  void CompileElsIf(const std::u16string& Condition, const std::u16string& Codes);
  void CompileEndIf(const std::u16string& Keyword, const std::u16string& Codes);
  int32_t CompileConditionalPart(const std::u16string& Condition, const std::u16string& Codes,
                                 TQvBlockKind Kind);
  void OpenElsePart(const std::u16string& Codes);
  // Refuses a block beyond kMaxBlocks, as a misuse of the keyword that
  // opens it (EIllegalScanUse for SCAN, EIllegalIFUse otherwise).
  void CheckBlockRoom(TQvBlockKind Kind) const;
  void CompileScanKeyword(int32_t Code, const std::u16string& Keyword, const std::u16string& Codes);
  void CompileScan(const std::vector<std::u16string>& Parts, const std::u16string& Keyword,
                   const std::u16string& Codes);
  void CompileScanEntry(const std::vector<std::u16string>& Parts, const std::u16string& Keyword,
                        const std::u16string& Codes);
  void CompileScanFooter(const std::vector<std::u16string>& Parts, const std::u16string& Keyword,
                         const std::u16string& Codes);
  void CompileEndScan(const std::vector<std::u16string>& Parts, const std::u16string& Keyword,
                      const std::u16string& Codes);
  // The cmNextRecord that ends one repetition, and a while scan's condition.
  void CompileNextRecord(const TQvScanInfo& Scan);
  // --- Scans over table rows ---
  // --- Blocks over table rows (compile_rows.cpp) ---
  // Where a block (a scan, or a part of an IF) opened in a table, for its
  // closer to tell whether the block repeats or leaves out whole rows.
  struct TScanRow {
    int32_t Serial = 0;    // the row its opener stands in (0: none)
    int32_t Cells = 0;     // cells of that row ended before the opener
    bool Widens = false;   // opener in the row's first cell, text before it
    int32_t RowCm = 0;     // the row's first record
    int32_t First = 0;     // the opener's first record ...
    int32_t Marker = 0;    // ... and the record where the body's text resumes
    int32_t CodesCm = -1;  // the record whose codes belong at the marker
    int32_t DropCm = -1;   // a record whose codes repeat those (ELSIF's else part)
    int32_t Prev = 0;      // the IF part an ELSE or ELSIF part follows
    int32_t Over = 0;      // the block whose opener stands before this one's in the cell
    bool Stacked = false;  // an opener after this one's in the cell widened
  };
  // Records [First, End) moved to begin at `RowCm`: the blocks other than
  // `Number` noted in that stretch learn their new offsets.
  void ShiftRowBlocks(int32_t Number, int32_t RowCm, int32_t First, int32_t End);
  // After the opener of the innermost block, compiled from record `First`:
  // notes its row and, when it may widen, writes the marker.
  void NoteBlockRow(int32_t First, int32_t CodesCm, int32_t DropCm = -1, int32_t Prev = 0);
  TScanRow RowOf(int32_t Number) const;
  // Whether every part of the IF chain that ends with block `Number` begins
  // a row.
  bool ChainWidens(int32_t Number) const;
  // Moves a widening block part's opener before its row's text.
  void WidenPart(int32_t Number);
  // With ENDSCAN's or ENDIF's checks passed: true when the innermost block
  // widens to whole rows (or must end with a row that an inner block
  // widened to), its end then waiting for the row's end; a scan that breaks
  // a row is noted in SplitRows.
  bool EndAtRowEnd(const std::u16string& Keyword, const std::u16string& Codes, bool Scan);
  // Closes the innermost block now and its end at the row's end.
  void DeferRowEnd(bool Scan);
  // At the row's end: the ends of the blocks that wait for it.
  void CompileRowEnds();
  struct TRowEnd {
    int32_t Number;
    bool Scan;
  };
  // The side-effect functions among a scan keyword's parts.
  void CompileSideEffects(const std::vector<std::u16string>& Parts, size_t From,
                          const std::u16string& Keyword);
  void CheckSideEffectArguments(int32_t FunctionId, const std::vector<std::u16string>& Args,
                                const std::u16string& Part) const;
  // The paragraph a block keyword stands alone in, taken away; its codes.
  std::u16string Absorb();
  void MarkBoundary();
  // The opening delimiter of the keyword being compiled (0 outside a
  // template).
  int32_t KeywordPos() const;
  void NameOpenBlock(const TQvScanInfo& Block);

  TQvRunContext& FSettings;
  TQvCommandStream& FCommands;
  TQvScans& FScs;
  TQvTemplateReader* FReader;
  TQvExprParser FParser;
  // IIF calls compiled so far: each gets the next number.
  int32_t FiifNumber = 0;
  int32_t FOpenBlockPnt = -1;
  TQvBlockKind FOpenBlockKind = qvlngScan;
  std::vector<TQvMissingName> FMissedFunctions;
  std::vector<TQvMissingName> FUnreadable;
  std::vector<TQvMissingName> FMissingDataSets;
  std::vector<TQvMissingName> FSplitRows;
  std::vector<TScanRow> FScanRows;  // by block number
  std::vector<TRowEnd> FRowEnds;    // ends waiting for the row's end, innermost first
  bool FPlaceholderDataSets = false;
};

}  // namespace rtfreport
