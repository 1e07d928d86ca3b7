// The header tables' entries and how they are written back. After the body
// is written the final assembly writes the tables from the lists, which by
// then hold what merged values added: every font with the report's charset,
// the colours normalised to "\redR\greenG\blueB;", the styles as they were,
// and no document information.
#include <rtfreport/engine/core/command_ids.h>
#include <rtfreport/engine/core/conscom.h>
#include <rtfreport/engine/template/header_tables.h>
#include <rtfreport/platform/ascii_case.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// The decimal number right after `at` (which points past a word); raises
// EConvertError when there is none.
uint8_t ComponentAfter(std::u16string_view s, size_t at) {
  size_t end = at;
  while (end < s.size() && IsAsciiDigit(s[end])) ++end;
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

std::u16string FontWithCharset(std::u16string_view Entry, uint8_t Charset,
                               int32_t TemplateCharset) {
  static constexpr std::u16string_view kWord = u"fcharset";
  const size_t at = Entry.find(kWord);
  if (at == std::u16string_view::npos) return std::u16string(Entry);
  const size_t from = at + kWord.size();
  size_t end = from;
  // The digits stop at the entry's last character (its closing brace).
  while (end + 1 < Entry.size() && IsAsciiDigit(Entry[end])) ++end;
  if (end == from) throw EBadRtfFormat(u"Can't define font charset in input file");
  if (TemplateCharset >= 0) {
    const int64_t own = StrToInt64(Entry.substr(from, end - from));
    if (own != TemplateCharset && own != kDefaultCharset) return std::u16string(Entry);
  }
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

// --- Writers ---------------------------------------------------------------------

namespace {

void WriteHeaderList(std::u16string_view Opening, const TStringList& List, const TCodePage& Page,
                     std::string& Out) {
  Page.EncodeAppend(Opening, Out);
  for (int i = 0; i < List.Count(); ++i) Page.EncodeAppend(List.Strings(i), Out);
  Page.EncodeAppend(u"}", Out);
}

}  // namespace

namespace {

void CopyLines(const TStringList& From, TStringList& To) {
  To.Clear();
  for (int i = 0; i < From.Count(); ++i) To.Add(From.Strings(i));
}

}  // namespace

void TQvHeaderTables::CopyFrom(const TQvHeaderTables& Other) {
  CopyLines(Other.FRTFFont, FRTFFont);
  CopyLines(Other.FRTFColor, FRTFColor);
  CopyLines(Other.FRTFStyle, FRTFStyle);
  CopyLines(Other.FRTFDocInfo, FRTFDocInfo);
  FDocColorTable = Other.FDocColorTable;
  FIsFontTable = Other.FIsFontTable;
  FIsColorTable = Other.FIsColorTable;
  FIsStyle = Other.FIsStyle;
  FIsDocInfo = Other.FIsDocInfo;
  FFontTableEnd = Other.FFontTableEnd;
}

void TQvHeaderTables::WriteFontTable(const TCodePage& Page, std::string& Out) const {
  WriteHeaderList(u"{\\fonttbl", FRTFFont, Page, Out);
  // Colours added to a template without a colour table need one.
  if (!FIsColorTable && FRTFColor.Count() > 0) WriteColorTable(Page, Out);
}

void TQvHeaderTables::WriteColorTable(const TCodePage& Page, std::string& Out) const {
  WriteHeaderList(u"{\\colortbl", FRTFColor, Page, Out);
}

void TQvHeaderTables::WriteStyleSheet(const TCodePage& Page, std::string& Out) const {
  WriteHeaderList(u"{\\stylesheet", FRTFStyle, Page, Out);
}

void TQvHeaderTables::WriteTable(int32_t Id, const TCodePage& Page, std::string& Out) const {
  switch (Id) {
    case cmFontTable:
      WriteFontTable(Page, Out);
      break;
    case cmColorTable:
      WriteColorTable(Page, Out);
      break;
    case cmStyleSheet:
      WriteStyleSheet(Page, Out);
      break;
    default:
      break;
  }
}

}  // namespace rtfreport
