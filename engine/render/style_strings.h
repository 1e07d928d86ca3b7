// The style sheet of one fragment merge: seeded with the report's styles,
// then given the fragment's. A fragment style whose name (compared without
// regard to ASCII case) a report style of its kind has takes that style's
// number, and its definition is not added: the report's own text keeps its
// look. Any other fragment style is matched with a held one
// only when nothing in it points at another style (no \sbasedon or \slink,
// and \snext, if any, naming itself); otherwise, or when no equal style is
// held, it is added under a number above the highest in use. Once the whole
// sheet is read, the fonts, colours and styles the added entries name are
// renumbered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/engine/render/repl_table.h>

namespace rtfreport {

class TQVFontStrings;
class TQVColorStrings;

// The style kinds, each written back with its opening: 0 "{" (never made
// by Add or AddNew), 1 paragraph "{\s", 2 character "{\*\cs", 3 section
// "{\ds", 4 table "{\*\ts".
enum TQVStyleKind : uint8_t { skNone = 0, skParagraph, skCharacter, skSection, skTable };

struct TQVStyleStr {
  int32_t n = 0;
  uint8_t t = skParagraph;
  std::string text;   // after the kind word and number, ";}" included
  bool new_ = false;  // added from a fragment, not yet renumbered inside
};

class TQVStyleStrings : public TQVReplTable {
 public:
  // The fonts and colours a new style's definition is renumbered by.
  TQVStyleStrings(TQVFontStrings& Fonts, TQVColorStrings& Colors)
      : FFonts(Fonts), FColors(Colors) {}

  // An entry of the report's style sheet. Bytes below 32 are dropped; the
  // entry must then be longer than 5 bytes, start with "{" and end with
  // ";}", or it is passed over (false).
  bool Add(std::string_view s);
  // A style of the fragment's style sheet.
  bool AddNew(std::string_view s);
  // Renumbers the fonts, colours and next/base/linked styles inside every
  // style AddNew added since the last call.
  void CorrectNewStyles();

  int32_t Count() const { return static_cast<int32_t>(FStrings.size()); }
  int32_t HighNumber() const { return FHighNumber; }
  // The kind's opening + n + text; empty outside 0..Count()-1.
  std::string GetString(int32_t i) const;
  const TQVStyleStr& Item(int32_t i) const { return FStrings[i]; }

  // Kind, number and text of an entry freed of control bytes.
  static TQVStyleStr SplitStyle(std::string_view s);
  // The first entry equal to `Style` apart from the number after its first
  // \snext, or -1.
  int32_t FindStyle(const TQVStyleStr& Style) const;
  // The report's (not newly added) entry of the same kind and name, or -1.
  int32_t FindByName(const TQVStyleStr& Style) const;
  // The style's name in an entry's text, in ASCII lower case; empty when
  // it has none.
  static std::string StyleName(std::string_view Text);

 private:
  // `s` without control bytes, or empty when of the wrong shape.
  static std::string Clean(std::string_view s);

  std::vector<TQVStyleStr> FStrings;
  int32_t FHighNumber = 0;
  TQVFontStrings& FFonts;
  TQVColorStrings& FColors;
};

}  // namespace rtfreport
