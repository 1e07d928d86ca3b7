// The document header tables a report rewrites: colours, the report's fixed
// 16-colour palette, the lists the template's font table, colour table,
// style sheet and document information are lifted into (TQvHeaderTables,
// one per run), the writers that give the tables back as RTF, and the text
// helpers the readers and writers share. The readers walk the template and
// belong to the template reader (header_table_reader.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/string_list.h>

namespace rtfreport {

class TQvColor {
 public:
  TQvColor() = default;
  TQvColor(uint8_t r, uint8_t g, uint8_t b) : fr(r), fg(g), fb(b) {}

  uint8_t r() const { return fr; }
  uint8_t g() const { return fg; }
  uint8_t b() const { return fb; }
  void SetR(uint8_t value) { fr = value; }
  void SetG(uint8_t value) { fg = value; }
  void SetB(uint8_t value) { fb = value; }
  // The platform's colour layout: blue * 65536 + green * 256 + red.
  uint32_t color() const { return uint32_t{fb} << 16 | uint32_t{fg} << 8 | fr; }
  void SetColor(uint32_t value) {
    fr = static_cast<uint8_t>(value);
    fg = static_cast<uint8_t>(value >> 8);
    fb = static_cast<uint8_t>(value >> 16);
  }
  bool operator==(const TQvColor&) const = default;

 private:
  uint8_t fr = 0;
  uint8_t fg = 0;
  uint8_t fb = 0;
};
using TQvColorArray = std::vector<TQvColor>;

// The 16 colours image borders pick from, by index.
const TQvColorArray& ReportPalette();

// One entry per font: the font's whole group, "{" to "}".
class TQvFontStringList : public TStringList {};

// One entry per colour, "\redR\greenG\blueB;", optionally preceded by the
// automatic colour (";"); an entry's index is its colour number.
class TQvColorStringList : public TStringList {
 public:
  // The colour number of `s`, adding it first when the list lacks it (and
  // the automatic colour before it when the list is empty).
  int UseColor(const std::u16string& s);
};

// "\red" + r + "\green" + g + "\blue" + b + ";".
std::u16string ColorEntry(const TQvColor& c);

// The font charset that stands for the system's default.
inline constexpr int32_t kDefaultCharset = 1;

// A font entry with the number after its first "fcharset" replaced by
// `Charset`; entries without "fcharset" come back unchanged, and so, when
// `TemplateCharset` is given (0 or more), do fonts of a charset of their
// own: one other than the template's and than the default charset (a symbol
// font, a font of another script), whose text would read otherwise. Raises
// EBadRtfFormat "Can't define font charset in input file" when no digit
// follows the word.
std::u16string FontWithCharset(std::u16string_view Entry, uint8_t Charset,
                               int32_t TemplateCharset = -1);

// Splits the text of a colour table (after "\colortbl", without the closing
// brace) into `List` entries and `Colors`. A component without digits
// raises EConvertError; a missing component is 0.
void ParseColorTable(std::u16string_view Text, TStringList& List, TQvColorArray& Colors);

// The header tables of one run: what the template reader lifted from the
// template, extended by what the rendering adds, written back by the final
// assembly.
class TQvHeaderTables {
 public:
  TQvFontStringList& RTFFont() { return FRTFFont; }
  TQvColorStringList& RTFColor() { return FRTFColor; }
  TStringList& RTFStyle() { return FRTFStyle; }
  TStringList& RTFDocInfo() { return FRTFDocInfo; }
  // The colours the template's colour table named, in order.
  TQvColorArray& DocColorTable() { return FDocColorTable; }
  const TQvColorArray& DocColorTable() const { return FDocColorTable; }

  // Which tables the template had: a later table of a kind already read is
  // ordinary text.
  bool FIsFontTable = false;
  bool FIsColorTable = false;
  bool FIsStyle = false;
  bool FIsDocInfo = false;
  // The template position after the font table (0 when there was none):
  // where the body may select its fonts.
  int32_t FFontTableEnd = 0;

  // Makes this a copy of `Other`: its lists (which hold text only), colours
  // and flags.
  void CopyFrom(const TQvHeaderTables& Other);

  // Appends the RTF of a table to `Out` in the output code page: the opening
  // text, every entry, "}". The font table brings a colour table along when
  // the template had none and colours were added.
  void WriteFontTable(const TCodePage& Page, std::string& Out) const;
  void WriteColorTable(const TCodePage& Page, std::string& Out) const;
  void WriteStyleSheet(const TCodePage& Page, std::string& Out) const;
  // The table a header-table command id names (cmFontTable, cmColorTable,
  // cmStyleSheet); nothing for the document information.
  void WriteTable(int32_t Id, const TCodePage& Page, std::string& Out) const;

 private:
  TQvFontStringList FRTFFont;
  TQvColorStringList FRTFColor;
  TStringList FRTFStyle;
  TStringList FRTFDocInfo;
  TQvColorArray FDocColorTable;
};

}  // namespace rtfreport
