// The RTF side of the report component: charset, language, options, the
// template reader (template_reader.cpp, keyword_cleaner.cpp), the document
// header tables (header_tables.cpp), the header-table insertion points of the
// output and output file naming.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/qvbasereport.h"
#include "engine/template/header_tables.h"
#include "engine/template/int_stack.h"

namespace rtfreport {

// One insertion point of the output: the stretch of the temporary output
// from n1 to n2 is copied, then what `id` names is written (-17 font table,
// -18 colour table, -19 style sheet, -20 document information, 0 end of
// the body). Offsets are 64-bit so that reports past 2 GB stay whole.
// A run that writes the report in place puts the table's text right after
// n2 as it stood then: `text` keeps those bytes, so that the final assembly
// can tell whether the rendering changed the table afterwards.
struct TQvOutTabRec {
  int64_t n1 = 0;
  int64_t n2 = 0;
  int32_t id = 0;
  std::string text;
};
using TQvOutTabArray = std::vector<TQvOutTabRec>;

class TQvBaseRTFReport : public TQvBaseReport {
 public:
  explicit TQvBaseRTFReport(TComponent* AOwner = nullptr);
  const char16_t* ClassName() const override { return u"TQvBaseRTFReport"; }

  uint8_t Charset() const { return FCharset; }
  void SetCharset(uint8_t value) { FCharset = value; }
  uint16_t Lang() const { return FLang; }
  void SetLang(uint16_t value) { FLang = value; }
  VUdOROOptions Options() const { return FOptions; }
  void SetOptions(VUdOROOptions value) { FOptions = value; }
  bool InTable() const { return FInTable; }

  // The report's 16-colour palette (image borders pick from it by index).
  const TQvColorArray& ColorTable() const { return FColorTable; }
  uint16_t ColorCount() const { return FColorCount; }
  // The header tables of the template being run, as the reader lifted them
  // (and the rendering may extend them); null between runs.
  TQvFontStringList* RTFFont() const { return FRTFFont.get(); }
  TQvColorStringList* RTFColor() const { return FRTFColor.get(); }
  TStringList* RTFStyle() const { return FRTFStyle.get(); }
  TStringList* RTFDocInfo() const { return FRTFDocInfo.get(); }

  bool IsQuoteChar(char16_t Ch) const override;
  bool IsClosingQuote(char16_t OpenCh, char16_t Ch) const override;
  bool IsQuotedLiteral(std::u16string_view S) const override;
  // A keyword's plain text as the compiler sees it: trimmed, spaces dropped
  // outside quoted strings and square brackets, the brackets dropped.
  std::u16string DropKeywordSpaces(std::u16string_view Text) const;

  // Directory + Prefix + tick count digits + random digits + extension
  // (".doc" for the two-argument form). The file is not created.
  virtual std::u16string CreateFileName(const std::u16string& Directory,
                                        const std::u16string& Prefix);
  virtual std::u16string CreateFileName(const std::u16string& Directory,
                                        const std::u16string& Prefix,
                                        const std::u16string& Extension);

 protected:
  // Records where a header table belongs in the output; writing in place,
  // also writes the table as it stands.
  void AddOutTab(int32_t id);
  // Writing through a temporary output: copies it to the final one, writing
  // the header tables at their insertion points. Writing in place: leaves
  // the report as it is unless a header table changed after it was written,
  // and then assembles the report again from what was written.
  void AssembleFinalOutput();
  // Writes the header table `id` (-17, -18, -19) at its insertion point.
  virtual void WriteHeaderTableText(int32_t id);
  // The bytes WriteHeaderTableText writes for `id` now.
  std::string HeaderTableBytes(int32_t id);

  // --- Template reader (template_reader.cpp) ---------------------------------
  // The next template byte, passing over control bytes other than line feed
  // and tab; 26 at the end.
  uint8_t ReadTemplateByte();
  // N characters from Fpnt without moving it: control bytes other than tab
  // passed over, 26 past the end.
  std::u16string LookAheadTemplate(int32_t N) const;
  // Scans to the next keyword, writing text, group, table and header-table
  // commands on the way, and returns the keyword's raw text; empty at the
  // end of the template or when the keyword had to be abandoned. Afterwards
  // FKwdPnt is the keyword's start and Fpnt the byte after it.
  std::u16string NextKeyword();
  // With the opening "{" just read: passes over the group to its closing
  // brace (or the end of the template).
  void SkipTemplateGroup();
  // Right after a block keyword: swallows the rest of its paragraph when the
  // keyword stands alone in it, returning what stood between keyword and
  // paragraph mark; empty (and nothing moved) otherwise.
  std::u16string AbsorbKeywordParagraph();
  // Keyword text and the control words that stood inside the keyword
  // (keyword_cleaner.cpp). Updates the skip count and its stack for the
  // braces and skip-count words it meets.
  void CleanKeyword(std::u16string_view RawText, std::u16string& KeywordText,
                    std::u16string& KeywordCodes);
  // Run set-up and clean-up of the reader state and the header lists.
  void BeginTemplateRead();
  void EndTemplateRead();

  // --- Header tables (header_tables.cpp) ---------------------------------------
  // Called with the table's opening "{" just read.
  void ReadFontTable();
  void ReadColorTable();
  void ReadStyleSheet();
  void ReadDocInfo();
  void WriteFontTable();
  void WriteColorTable();
  void WriteStyleSheet();

  TQvOutTabArray FOutTab;
  // The run writes the body straight into the final output file instead of
  // a temporary one (the header tables are written where they stand).
  bool FDirectOutput = false;
  uint8_t FCharset = 1;
  uint16_t FLang = 0;
  std::u16string FLangText;  // Lang as decimal text, taken at the start of a run
  bool FInTable = false;
  bool FTableRowOpen = false;
  bool FIsFontTable = false;
  bool FIsColorTable = false;
  bool FIsStyle = false;
  bool FIsDocInfo = false;
  int32_t FQuoteIndex = 0;   // quote group open inside the keyword being read
  int32_t FQuoteSkip = 0;    // template bytes of the quote mark just recognised
  std::u16string FQuoteStr;  // its contribution to the raw keyword text
  uint16_t FDocColorCount = 0;
  TQvColorArray FDocColorTable;  // colours read from the template
  uint16_t FColorCount = 16;
  TQvColorArray FColorTable = ReportPalette();
  std::unique_ptr<TQvFontStringList> FRTFFont;
  std::unique_ptr<TQvColorStringList> FRTFColor;
  std::unique_ptr<TStringList> FRTFStyle;
  std::unique_ptr<TStringList> FRTFDocInfo;
  VUdOROOptions FOptions = DefaultReportOptions;
  int32_t FUnicodeSkipCount = 1;  // fallback units after a Unicode character
  TQvIntStack FUcStack;           // skip counts of the enclosing groups

 private:
  // One quote mark of a keyword: its group, template bytes and raw text.
  struct TQuoteMark {
    int32_t Group;
    int32_t Bytes;
    const char16_t* Text;
  };
  // Lookahead kept in place: the next kLook template characters from Fpnt,
  // upper-cased through the code page, filled only at bytes that need it.
  static constexpr int32_t kLook = 20;
  void FillLookAhead();
  bool LookIs(std::string_view Word, int32_t From = 0) const;
  // LookIs, and the character after the word is not a letter.
  bool LookWord(std::string_view Word) const;
  bool LookLetter(int32_t Index) const;
  bool LookDigit(int32_t Index) const;
  char16_t ByteChar(uint8_t Byte) const { return CodePage().ToUnicode(Byte); }
  // Tests at the current byte, with the lookahead filled.
  bool AtBreakWord() const;
  bool AtWholeGroup() const;
  bool AtDelimiter() const;
  bool OpensQuote(uint8_t Ch, TQuoteMark& Mark) const;
  bool ClosesQuote(uint8_t Ch, TQuoteMark& Mark) const;
  // Extends the text commands over bytes passed over before `Pos`, so a
  // command that copies nothing never swallows them.
  void WriteTextUpTo(int32_t Pos);
  std::u16string ReadKeywordText();
  // Opening text, every entry, "}".
  void WriteHeaderList(std::u16string_view Opening, const TStringList* List);
  void ReadTableEntries(int32_t Skip, TStringList& List, bool Loose);

  std::array<char16_t, 256> FLookUpper{};  // byte -> upper-cased character
  int32_t FLookCodePage = 0;               // page FLookUpper was built for
  std::array<char16_t, kLook> FLook{};
};

}  // namespace rtfreport
