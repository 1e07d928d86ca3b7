// The template reader of pass 1: walks the template's bytes once, writing
// text, group, table and header-table commands on its way from one keyword
// to the next, and hands over each keyword's raw text; cleans raw keyword
// text into keyword text and codes; absorbs the paragraph a block keyword
// stands alone in. It lifts the header tables into the run's lists.
//
// Template positions are 1-based byte indexes into the template, as the
// commands record them: Position() is the next unread byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/template/header_tables.h>
#include <rtfreport/engine/template/int_stack.h>
#include <rtfreport/engine/template/missing_name.h>
#include <rtfreport/engine/template/table_rows.h>
#include <rtfreport/platform/rtf_lexer.h>

namespace rtfreport {

class TQvTemplateReader {
 public:
  // Reads `Template` (which must outlive the reader) into `Stream` and
  // `Tables`, with the settings' code page, options and charset.
  TQvTemplateReader(const TQvRunContext& Settings, std::string_view Template,
                    TQvCommandStream& Stream, TQvHeaderTables& Tables);
  TQvTemplateReader(const TQvTemplateReader&) = delete;
  TQvTemplateReader& operator=(const TQvTemplateReader&) = delete;

  // --- Where the reader stands ------------------------------------------------
  std::string_view Template() const { return FPFile; }
  int32_t Position() const { return Fpnt; }
  bool AtTemplateEnd() const { return Flent < Fpnt; }
  // The opening delimiter of the keyword NextKeyword returned last; -1
  // before the first.
  int32_t KeywordPosition() const { return FKwdPnt; }
  // Where the last paragraph, line, cell, row, page or section break, or
  // block keyword, stood (-1 when none): the absorption rule looks back to it.
  int32_t LastBoundary() const { return FLastBoundaryPnt; }
  // After a keyword that opens a block.
  void MarkBoundary() {
    if (FLastBoundaryPnt == -1) FLastBoundaryPnt = FKwdPnt;
  }
  // The font charset the template's text is written in: fonts of that
  // charset (or of the default one) take the report's charset, others keep
  // their own. -1, until set: every font takes the report's charset.
  void SetTemplateCharset(int32_t Charset) { FTemplateCharset = Charset; }

  // Inside a table, and inside an open row of it.
  bool InTable() const { return FInTable; }
  bool TableRowOpen() const { return FTableRowOpen; }
  // The row being read (from its start to its "\row"), if any: where it
  // began and how many cells have ended since.
  bool InRow() const { return FRowBegun; }
  const TQvRowStart& Row() const { return FRow; }
  // The end of the row from the current position when its last cell is
  // the one being read (FindRowEnd); -1 otherwise.
  int32_t RowEndFromHere() const;
  // NextKeyword stops at template position `Pos` as if a keyword stood
  // there, returning nothing; TakeStop() then tells, once, that it did.
  void StopAt(int32_t Pos) { FStopPnt = Pos; }
  bool TakeStop() {
    const bool stopped = FStopped;
    FStopped = false;
    return stopped;
  }
  // Fallback units after a Unicode character, and the skip counts of the
  // enclosing groups.
  int32_t UnicodeSkipCount() const { return FUnicodeSkipCount; }
  const TQvIntStack& SkipCountStack() const { return FUcStack; }
  // Typed backslashes that opened no keyword (no closing one before a break,
  // a whole group or the template's end): they stay as text.
  const std::vector<TQvMissingName>& UnclosedKeywords() const { return FUnclosed; }

  // --- Reading ----------------------------------------------------------------
  // Scans to the next keyword, writing text, group, table and header-table
  // commands on the way, and returns the keyword's raw text; empty at the
  // end of the template or when the keyword had to be abandoned. Afterwards
  // KeywordPosition() is the keyword's start and Position() the byte after it.
  std::u16string NextKeyword();
  // Right after a block keyword: swallows the rest of its paragraph when the
  // keyword stands alone in it, returning what stood between keyword and
  // paragraph mark; empty (and nothing moved) otherwise.
  std::u16string AbsorbKeywordParagraph();
  // Keyword text and the control words that stood inside the keyword
  // (keyword_cleaner.cpp). Updates the skip count and its stack for the
  // braces and skip-count words it meets.
  void CleanKeyword(std::u16string_view RawText, std::u16string& KeywordText,
                    std::u16string& KeywordCodes);
  // Extends the running text command to the current position.
  void WriteText() { FCommands.WriteText(Fpnt); }

  // The next template byte, passing over control bytes other than line feed
  // and tab; 26 at the end.
  uint8_t ReadTemplateByte();
  // N characters from Position() without moving it: control bytes other
  // than tab passed over, 26 past the end.
  std::u16string LookAheadTemplate(int32_t N) const;
  // With the opening "{" just read: passes over the group to its closing
  // brace (or the end of the template).
  void SkipTemplateGroup();

 private:
  // One quotation mark of a keyword: the character it stands for (0 for
  // none), the template position after it, and whether it is a quote word.
  struct TQuoteMark {
    char16_t Ch = 0;
    int32_t End = 0;
    bool Word = false;
  };
  char16_t ByteChar(uint8_t Byte) const { return FSettings.CodePage().ToUnicode(Byte); }
  char ByteAt(int32_t Pos) const { return FPFile[static_cast<size_t>(Pos - 1)]; }
  void SkipTemplate(int32_t N) { Fpnt += N; }

  // The template's tokens, under the settings' code page (read each time:
  // the page may change while the template is read).
  TRtfLexer Lexer() const;
  // The token of the backslash just read.
  TRtfToken TokenAtBackslash() const;
  TRtfToken TokenFrom(int32_t Pos) const;

  // Tests at a token.
  static bool IsBreak(const TRtfToken& t);
  static bool IsLineEnd(const TRtfToken& t);
  bool IsWholeGroup(const TRtfToken& t) const;
  bool IsDelimiter(const TRtfToken& t) const;
  char16_t DoubleBytePair(uint8_t Lead) const;
  TQuoteMark QuoteMarkAt(uint8_t Ch) const;
  TQuoteMark QuoteMarkAt(const TRtfToken& t) const;
  TQuoteMark UnicodeQuoteMark(const TRtfToken& t) const;

  // One cleaning's state, and its step at a control symbol, escape or word.
  struct TCleaning;
  void CleanControl(TCleaning& c, const TRtfTokenOf<char16_t>& Token);

  // The steps of NextKeyword, by the byte just read.
  void PassText();
  void AtGroupStart();
  // After a backslash; true when it opens a keyword.
  bool AtControl();
  void ReadSkipCountWord(const TRtfToken& t);
  // The table words: a row's start, its cells and its end.
  void TrackRowWord(const TRtfToken& t);
  void BeginRow(int32_t Pnt);
  void BeginRowBefore(int32_t Intbl);
  // Extends the text commands over bytes passed over before `Pos`, so a
  // command that copies nothing never swallows them.
  void WriteTextUpTo(int32_t Pos);
  std::u16string ReadKeywordText();
  // A keyword's raw text as it is read, and the units counted against the
  // limit; what one more byte of it does.
  struct TRawKeyword {
    std::u16string Text;
    int32_t Units = 0;
  };
  enum class TKeywordStep { ksGoOn, ksClosed, ksAbandoned };
  TKeywordStep ReadKeywordByte(uint8_t c, TRawKeyword& Raw);
  TKeywordStep ReadKeywordControl(TRawKeyword& Raw);
  bool TakeQuote(const TQuoteMark& Mark, TRawKeyword& Raw);
  void TakeQuoteMark(const TQuoteMark& Mark, TRawKeyword& Raw);
  void TakeUpTo(int32_t End, TRawKeyword& Raw);
  // Whether the text between the last boundary and the keyword is empty;
  // the paragraph mark after the keyword and what stood between them.
  bool AloneSinceBoundary();
  struct TParagraphMark {
    int32_t At = 0;   // its backslash; 0 when none
    int32_t End = 0;  // the byte after it
  };
  TParagraphMark FindParagraphMark(std::u16string& Between);
  // The scanner's skip-count state, to be put back after a cleaning that
  // only looked.
  struct TSkipState {
    int32_t Count;
    TQvIntStack Stack;
  };
  TSkipState SaveSkipState() const { return {FUnicodeSkipCount, FUcStack}; }
  void RestoreSkipState(const TSkipState& State);

  // --- Header tables (header_table_reader.cpp) --------------------------------
  // Called with the table's opening "{" just read.
  void ReadFontTable();
  void ReadColorTable();
  void ReadStyleSheet();
  void ReadDocInfo();
  void ReadTableEntries(int32_t Skip, TStringList& List, bool Loose);

  const TQvRunContext& FSettings;
  std::string_view FPFile;
  int32_t Flent;
  TQvCommandStream& FCommands;
  TQvHeaderTables& FTables;

  int32_t Fpnt = 1;
  int32_t FKwdPnt = -1;
  int32_t FLastBoundaryPnt = -1;
  // The boundary after which visible text was found (-1 for none).
  int32_t FTextSinceBoundary = -1;
  int32_t FTemplateCharset = -1;
  bool FInTable = false;
  bool FTableRowOpen = false;
  bool FRowBegun = false;
  TQvRowStart FRow;
  int32_t FParagraphResetPnt = -1;   // the last "\pard" outside a row ...
  int32_t FParagraphResetDepth = 0;  // ... and its group depth
  int32_t FDelimiterEnd = 0;         // after the last delimiter found (its "\\" or "\'5c")
  int32_t FStopPnt = INT32_MAX;
  bool FStopped = false;
  char16_t FQuoteOpen = 0;        // the mark of the string open in the keyword being read
  bool FQuoteByWord = false;      // ... a quote word
  int32_t FUnicodeSkipCount = 1;  // fallback units after a Unicode character
  TQvIntStack FUcStack;           // skip counts of the enclosing groups
  std::vector<TQvMissingName> FUnclosed;
};

// The code page a template declares in its header (\ansicpgN before its
// first group); 0 when it declares none.
int32_t DeclaredCodePage(std::string_view Template);

// A keyword's plain text as the compiler sees it: trimmed, spaces dropped
// outside quoted strings and square brackets, the brackets dropped. Quoted
// strings open and close by the settings' quote tests.
std::u16string DropKeywordSpaces(const TQvRunContext& Settings, std::u16string_view Text);

}  // namespace rtfreport
