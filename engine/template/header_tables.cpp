// The template's font table, colour table, style sheet and document
// information are lifted into lists while the template is scanned, and a
// header-table command marks where each stood. After the body is written the
// final assembly writes the tables back from the lists, which by then hold
// what merged values added: every font with the report's charset, the
// colours normalised to "\redR\greenG\blueB;", the styles as they were, and
// no document information.
//
// Fonts written without groups ("{\fonttbl\f0\fswiss Helvetica;}", as the
// Cocoa text system writes them) are kept, each wrapped in a group of its
// own, so the report loses no font.
#include "engine/template/header_tables.h"

#include "engine/core/qvbasertfreport.h"
#include "platform/ustring.h"

namespace rtfreport {

namespace {

bool IsDigitChar(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The decimal number right after `at` (which points past a word); raises
// EConvertError when there is none.
uint8_t ComponentAfter(std::u16string_view s, size_t at) {
  size_t end = at;
  while (end < s.size() && IsDigitChar(s[end])) ++end;
  return static_cast<uint8_t>(StrToInt(s.substr(at, end - at)));
}

// One colour entry's components; false when it names none (the automatic
// colour). A missing component is 0, as in RTF.
bool ParseColor(std::u16string_view entry, TQvColor& color) {
  static constexpr std::u16string_view kWords[3] = {u"\\red", u"\\green", u"\\blue"};
  bool any = false;
  uint8_t v[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const size_t at = entry.find(kWords[k]);
    if (at == std::u16string_view::npos) continue;
    any = true;
    v[k] = ComponentAfter(entry, at + kWords[k].size());
  }
  color = TQvColor(v[0], v[1], v[2]);
  return any;
}

}  // namespace

const TQvColorArray& ReportPalette() {
  static const TQvColorArray palette = {
      {0, 0, 0},     {0, 0, 255},   {0, 255, 255},   {0, 255, 0},
      {255, 0, 255}, {255, 0, 0},   {255, 255, 0},   {255, 255, 255},
      {0, 0, 128},   {0, 128, 128}, {0, 128, 0},     {128, 0, 128},
      {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192},
  };
  return palette;
}

int TQvColorStringList::UseColor(const std::u16string& s) {
  const int i = IndexOf(s);
  if (i >= 0) return i;
  if (Count() == 0) Add(u";");
  return Add(s);
}

std::u16string ColorEntry(const TQvColor& c) {
  return u"\\red" + IntToStr(c.r()) + u"\\green" + IntToStr(c.g()) + u"\\blue" + IntToStr(c.b()) +
         u";";
}

std::u16string FontWithCharset(std::u16string_view Entry, uint8_t Charset) {
  static constexpr std::u16string_view kWord = u"fcharset";
  const size_t at = Entry.find(kWord);
  if (at == std::u16string_view::npos) return std::u16string(Entry);
  const size_t from = at + kWord.size();
  size_t end = from;
  // The digits stop at the entry's last character (its closing brace).
  while (end + 1 < Entry.size() && IsDigitChar(Entry[end])) ++end;
  if (end == from) throw EBadRtfFormat(u"Can't define font charset in input file");
  return std::u16string(Entry.substr(0, from)) + IntToStr(Charset) +
         std::u16string(Entry.substr(end));
}

void ParseColorTable(std::u16string_view Text, TStringList& List, TQvColorArray& Colors) {
  const size_t first = Text.find(u'\\');
  if (first == std::u16string_view::npos) return;  // at most the automatic colour
  // What stands before the first colour is the automatic colour when it
  // ends an entry; anything else there (a line break) is not an entry.
  if (first > 0 && Text.substr(0, first).find(u';') != std::u16string_view::npos)
    List.Add(std::u16string(Text.substr(0, first)));
  size_t from = first;
  while (from < Text.size()) {
    size_t semi = Text.find(u';', from);
    const bool last = semi == std::u16string_view::npos;
    if (last) semi = Text.size();
    TQvColor color;
    if (ParseColor(Text.substr(from, semi - from), color)) {
      List.Add(ColorEntry(color));
      Colors.push_back(color);
    } else if (!last) {
      List.Add(u";");  // an automatic colour between others keeps its number
    }
    from = semi + 1;
  }
}

// --- Readers ---------------------------------------------------------------------

// The groups of a table, one entry each, up to the table's closing brace.
// With `Loose`, text outside the groups is split into ";"-terminated
// entries, each wrapped in braces; otherwise it is dropped.
void TQvBaseRTFReport::ReadTableEntries(int32_t Skip, TStringList& List, bool Loose) {
  SkipTemplate(Skip);
  std::u16string loose;
  auto flushLoose = [&] {
    const std::u16string t = Trim(loose);
    if (!t.empty()) List.Add(u"{" + t + u"}");
    loose.clear();
  };
  auto kept = [](uint8_t b) { return b >= 32 || b == 10 || b == 9; };
  while (!AtTemplateEnd()) {
    uint8_t c = ReadTemplateByte();
    if (!kept(c)) continue;
    if (c == '}') break;
    if (c == '{') {
      if (Loose) flushLoose();
      std::u16string entry(1, u'{');
      int32_t depth = 1;
      while (depth > 0 && !AtTemplateEnd()) {
        c = ReadTemplateByte();
        if (!kept(c)) continue;
        entry += ByteChar(c);
        if (c == '\\') {
          // An escaped character never counts as a brace.
          if (!AtTemplateEnd() && kept(c = ReadTemplateByte())) entry += ByteChar(c);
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
      if (!AtTemplateEnd() && kept(c = ReadTemplateByte()) && Loose) loose += ByteChar(c);
    } else if (c == ';' && Loose) {
      flushLoose();
    }
  }
  if (Loose) flushLoose();
}

void TQvBaseRTFReport::ReadFontTable() {
  try {
    ReadTableEntries(8, *FRTFFont, true);
    // Charset 1 is the platform's "default charset": the one of the system's
    // code page. Readers do not agree on what a literal \fcharset1 means
    // (LibreOffice shows the \'xx escapes of such fonts as garbage), so it
    // is resolved to the charset of the report's output code page.
    uint8_t charset = FCharset == 1 ? CodePage().FontCharset() : FCharset;
    for (int i = 0; i < FRTFFont->Count(); ++i)
      FRTFFont->SetStrings(i, FontWithCharset(FRTFFont->Strings(i), charset));
  } catch (const Exception&) {
    throw EBadRtfFormat(u"Can't read font table from input file");
  }
  FCm.WriteHeaderTable(cmFontTable);
  FIsFontTable = true;
}

void TQvBaseRTFReport::ReadColorTable() {
  SkipTemplate(9);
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
  ParseColorTable(text, *FRTFColor, FDocColorTable);
  FDocColorCount = static_cast<uint16_t>(FDocColorTable.size());
  FCm.WriteHeaderTable(cmColorTable);
  FIsColorTable = true;
}

void TQvBaseRTFReport::ReadStyleSheet() {
  ReadTableEntries(11, *FRTFStyle, false);
  FCm.WriteHeaderTable(cmStyleSheet);
  FIsStyle = true;
}

void TQvBaseRTFReport::ReadDocInfo() {
  ReadTableEntries(5, *FRTFDocInfo, false);
  FCm.WriteHeaderTable(cmDocInfo);
  FIsDocInfo = true;
}

// --- Writers ---------------------------------------------------------------------

void TQvBaseRTFReport::WriteHeaderList(std::u16string_view Opening, const TStringList* List) {
  WriteOut(Opening);
  if (List != nullptr)
    for (int i = 0; i < List->Count(); ++i) WriteOut(List->Strings(i));
  WriteOut(u"}");
}

void TQvBaseRTFReport::WriteFontTable() {
  WriteHeaderList(u"{\\fonttbl", FRTFFont.get());
  // Colours added to a template without a colour table need one.
  if (!FIsColorTable && FRTFColor != nullptr && FRTFColor->Count() > 0) WriteColorTable();
}

void TQvBaseRTFReport::WriteColorTable() {
  WriteHeaderList(u"{\\colortbl", FRTFColor.get());
}

void TQvBaseRTFReport::WriteStyleSheet() {
  WriteHeaderList(u"{\\stylesheet", FRTFStyle.get());
}

void TQvBaseRTFReport::WriteHeaderTableText(int32_t id) {
  switch (id) {
    case cmFontTable:
      WriteFontTable();
      break;
    case cmColorTable:
      WriteColorTable();
      break;
    case cmStyleSheet:
      WriteStyleSheet();
      break;
    default:
      break;
  }
}

// --- Run state ---------------------------------------------------------------------

void TQvBaseRTFReport::BeginTemplateRead() {
  // A template that ended inside a table row must not leave the next run
  // believing a row is open.
  FInTable = false;
  FTableRowOpen = false;
  FUnicodeSkipCount = 1;
  FUcStack.Clear();
  FQuoteIndex = FQuoteSkip = 0;
  FQuoteStr.clear();
  FIsFontTable = FIsColorTable = FIsStyle = FIsDocInfo = false;
  FDocColorTable.clear();
  FDocColorCount = 0;
  FRTFFont = std::make_unique<TQvFontStringList>();
  FRTFColor = std::make_unique<TQvColorStringList>();
  FRTFStyle = std::make_unique<TStringList>();
  FRTFDocInfo = std::make_unique<TStringList>();
}

void TQvBaseRTFReport::EndTemplateRead() {
  FDocColorTable.clear();
  FDocColorCount = 0;
  FRTFFont.reset();
  FRTFColor.reset();
  FRTFStyle.reset();
  FRTFDocInfo.reset();
}

}  // namespace rtfreport
