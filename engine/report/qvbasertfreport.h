// The RTF side of the report component: charset, language, options, the
// quote tests of keywords, the document header tables of the run in
// progress, the insertion points where the final assembly writes them, and
// output file naming.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/engine/report/qvbasereport.h>
#include <rtfreport/engine/template/header_tables.h>

namespace rtfreport {

// One insertion point of the output: the stretch of the temporary output
// from n1 to n2 is copied, then what `id` names is written (cmFontTable,
// cmColorTable, cmStyleSheet; cmDocInfo and 0, the end of the body, write
// nothing). Offsets are 64-bit so that reports past 2 GB stay whole.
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
  ~TQvBaseRTFReport() override;
  const char16_t* ClassName() const override { return u"TQvBaseRTFReport"; }

  uint8_t Charset() const override { return FCharset; }
  void SetCharset(uint8_t value) { FCharset = value; }
  uint16_t Lang() const override { return FLang; }
  void SetLang(uint16_t value) { FLang = value; }
  VUdOROOptions Options() const override { return FOptions; }
  void SetOptions(VUdOROOptions value) { FOptions = value; }
  // Whether the run in progress stands inside a table.
  bool InTable() const override { return false; }

  // The report's 16-colour palette (image borders pick from it by index).
  const TQvColorArray& ColorTable() const { return ReportPalette(); }
  uint16_t ColorCount() const override { return static_cast<uint16_t>(ReportPalette().size()); }
  // The output colour table's number for a palette colour, added when
  // missing; the run's header tables must exist (EIOError otherwise).
  int32_t UsePaletteColor(uint16_t ColorIndex) override;
  // The screen resolution pictures are measured against: 96 pixels per inch
  // unless set. Values below 1 are taken as 96.
  int32_t PixelsPerInch() const override { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t value) { FPixelsPerInch = value >= 1 ? value : 96; }
  // The header tables of the template being run, as the reader lifted them
  // (and the rendering may extend them); null between runs.
  TQvFontStringList* RTFFont() const override { return FTables ? &FTables->RTFFont() : nullptr; }
  TQvColorStringList* RTFColor() const override { return FTables ? &FTables->RTFColor() : nullptr; }
  TStringList* RTFStyle() const override { return FTables ? &FTables->RTFStyle() : nullptr; }
  TStringList* RTFDocInfo() const { return FTables ? &FTables->RTFDocInfo() : nullptr; }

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
  // The run's header tables: made empty at its start, gone at its end.
  void BeginHeaderTables();
  void EndHeaderTables();
  TQvHeaderTables& HeaderTables() { return *FTables; }

  // Records where a header table belongs in the output; writing in place,
  // also writes the table as it stands.
  void AddOutTab(int32_t id);
  // Writing through a temporary output: copies it to the final one, writing
  // the header tables at their insertion points. Writing in place: leaves
  // the report as it is unless a header table changed after it was written,
  // and then assembles the report again from what was written.
  void AssembleFinalOutput();
  // The bytes of the header table `id` as it stands now.
  std::string HeaderTableBytes(int32_t id) const;

  TQvOutTabArray FOutTab;
  // The run writes the body straight into the final output file instead of
  // a temporary one (the header tables are written where they stand).
  bool FDirectOutput = false;
  uint8_t FCharset = 1;
  uint16_t FLang = 0;
  VUdOROOptions FOptions = DefaultReportOptions;
  int32_t FPixelsPerInch = 96;

 private:
  std::unique_ptr<TQvHeaderTables> FTables;
};

}  // namespace rtfreport
