// Lifting the template's header tables: the font table, colour table, style
// sheet and document information are read into the run's lists while the
// template is scanned, and a header-table command marks where each stood.
//
// Fonts written without groups ("{\fonttbl\f0\fswiss Helvetica;}", as the
// Cocoa text system writes them) are kept, each wrapped in a group of its
// own, so the report loses no font.
#include <rtfreport/engine/template/template_reader.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// What follows a table's opening "{": its control word.
constexpr int32_t kFontTableWord = 8;    // "\fonttbl"
constexpr int32_t kColorTableWord = 9;   // "\colortbl"
constexpr int32_t kStyleSheetWord = 11;  // "\stylesheet"
constexpr int32_t kDocInfoWord = 5;      // "\info"

bool Kept(uint8_t b) {
  return b >= 32 || b == 10 || b == 9;
}

}  // namespace

// The groups of a table, one entry each, up to the table's closing brace.
// With `Loose`, text outside the groups is split into ";"-terminated
// entries, each wrapped in braces; otherwise it is dropped.
void TQvTemplateReader::ReadTableEntries(int32_t Skip, TStringList& List, bool Loose) {
  SkipTemplate(Skip);
  std::u16string loose;
  auto flushLoose = [&] {
    const std::u16string t = Trim(loose);
    if (!t.empty()) List.Add(u"{" + t + u"}");
    loose.clear();
  };
  while (!AtTemplateEnd()) {
    uint8_t c = ReadTemplateByte();
    if (!Kept(c)) continue;
    if (c == '}') break;
    if (c == '{') {
      if (Loose) flushLoose();
      std::u16string entry(1, u'{');
      int32_t depth = 1;
      while (depth > 0 && !AtTemplateEnd()) {
        c = ReadTemplateByte();
        if (!Kept(c)) continue;
        entry += ByteChar(c);
        if (c == '\\') {
          // An escaped character never counts as a brace.
          if (!AtTemplateEnd() && Kept(c = ReadTemplateByte())) entry += ByteChar(c);
        } else if (c == '{') {
          ++depth;
        } else if (c == '}') {
          --depth;
        }
      }
      if (depth > 0) return;  // the template ended inside this entry
      List.Add(std::move(entry));
      continue;
    }
    if (Loose) loose += ByteChar(c);
    if (c == '\\') {
      // An escaped brace does not end the table.
      if (!AtTemplateEnd() && Kept(c = ReadTemplateByte()) && Loose) loose += ByteChar(c);
    } else if (c == ';' && Loose) {
      flushLoose();
    }
  }
  if (Loose) flushLoose();
}

void TQvTemplateReader::ReadFontTable() {
  TQvFontStringList& fonts = FTables.RTFFont();
  try {
    ReadTableEntries(kFontTableWord, fonts, true);
    // Charset 1 is the platform's "default charset": the one of the system's
    // code page. Readers do not agree on what a literal \fcharset1 means
    // (LibreOffice shows the \'xx escapes of such fonts as garbage), so it
    // is resolved to the charset of the report's output code page.
    const uint8_t charset =
        FSettings.Charset() == 1 ? FSettings.CodePage().FontCharset() : FSettings.Charset();
    for (int i = 0; i < fonts.Count(); ++i)
      fonts.SetStrings(i, FontWithCharset(fonts.Strings(i), charset, FTemplateCharset));
  } catch (const Exception&) {
    throw EBadRtfFormat(u"Can't read font table from input file");
  }
  FCommands.WriteHeaderTable(cmFontTable, Fpnt);
  FTables.FIsFontTable = true;
  FTables.FFontTableEnd = Fpnt;
}

void TQvTemplateReader::ReadColorTable() {
  SkipTemplate(kColorTableWord);
  std::u16string text;
  int32_t depth = 1;
  while (depth > 0 && !AtTemplateEnd()) {
    const uint8_t c = ReadTemplateByte();
    if (c < 32 && c != 10 && c != 9) continue;
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) break;
    text += ByteChar(c);
  }
  if (depth > 0) throw EBadRtfFormat(u"Can't read color table from input file");
  ParseColorTable(text, FTables.RTFColor(), FTables.DocColorTable());
  FCommands.WriteHeaderTable(cmColorTable, Fpnt);
  FTables.FIsColorTable = true;
}

void TQvTemplateReader::ReadStyleSheet() {
  ReadTableEntries(kStyleSheetWord, FTables.RTFStyle(), false);
  FCommands.WriteHeaderTable(cmStyleSheet, Fpnt);
  FTables.FIsStyle = true;
}

void TQvTemplateReader::ReadDocInfo() {
  ReadTableEntries(kDocInfoWord, FTables.RTFDocInfo(), false);
  FCommands.WriteHeaderTable(cmDocInfo, Fpnt);
  FTables.FIsDocInfo = true;
}

}  // namespace rtfreport
