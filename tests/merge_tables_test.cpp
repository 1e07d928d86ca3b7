// The merge tables: renumbering fonts, colours and styles of a fragment
// against the report's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/engine/render/color_strings.h>
#include <rtfreport/engine/render/font_strings.h>
#include <rtfreport/engine/render/repl_table.h>
#include <rtfreport/engine/render/style_strings.h>

namespace rtfreport {
namespace {

template <typename Table>
std::vector<std::string> Entries(const Table& t) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < t.Count(); ++i) out.push_back(t.GetString(i));
  return out;
}

TEST(ReplTable, ReplacesByTheFirstCellAddedAndLeavesOthers) {
  TQVReplTable t;
  EXPECT_EQ(t.Replace(3), 3);  // no cells at all
  // Added out of order, a batch after a lookup, and a number twice.
  t.AddRepl(9, 90);
  t.AddRepl(2, 20);
  EXPECT_EQ(t.Replace(9), 90);
  t.AddRepl(5, 50);
  t.AddRepl(2, 21);
  t.AddRepl(-1, 7);
  for (auto [x, want] : std::vector<std::pair<int, int>>{
           {2, 20}, {5, 50}, {9, 90}, {-1, 7}, {0, 0}, {3, 3}, {100, 100}})
    EXPECT_EQ(t.Replace(x), want) << x;
}

TEST(FontStrings, FragmentFontsMatchByTextOrGetTheNextNumber) {
  TQVFontStrings fonts;
  EXPECT_TRUE(fonts.Add("{\\f0\\fswiss Arial;}"));
  EXPECT_TRUE(fonts.Add("{\\f1\\froman Times New Roman;}"));
  EXPECT_TRUE(fonts.AddNew("{\\f0\\froman Times New Roman;}"));
  EXPECT_TRUE(fonts.AddNew("{\\f1\\fmodern Courier New;}"));
  EXPECT_EQ(fonts.Replace(0), 1);
  EXPECT_EQ(fonts.Replace(1), 2);
  EXPECT_EQ(Entries(fonts),
            (std::vector<std::string>{"{\\f0\\fswiss Arial;}", "{\\f1\\froman Times New Roman;}",
                                      "{\\f2\\fmodern Courier New;}"}));
  EXPECT_EQ(fonts.HighNumber(), 2);
  EXPECT_EQ(fonts.GetString(3), "");
  // Theme fonts, whose number word is not the first.
  EXPECT_TRUE(fonts.AddNew("{\\flomajor\\f31500\\fbidi Calibri;}"));
  EXPECT_TRUE(fonts.AddNew("{\\fhiminor \\f17 \\fswiss Calibri;}"));
  EXPECT_EQ(fonts.GetString(3), "{\\f3\\flomajor\\fbidi Calibri;}");
  EXPECT_EQ(fonts.GetString(4), "{\\f4\\fhiminor \\fswiss Calibri;}");
  EXPECT_EQ(fonts.Replace(31500), 3);
}

TEST(FontStrings, EntriesOfTheWrongShapeArePassedOver) {
  TQVFontStrings fonts;
  for (const char* bad : {"{\\f1}", "{\\fx Arial;}", "\\f0 Arial;}", "{\\f0 Arial;", ""}) {
    EXPECT_FALSE(fonts.Add(bad)) << bad;
    EXPECT_FALSE(fonts.AddNew(bad)) << bad;
  }
  EXPECT_EQ(fonts.Count(), 0);
  EXPECT_EQ(fonts.ReplCount(), 0);
  // High numbers of the report are respected.
  EXPECT_TRUE(fonts.Add("{\\f40 Symbol;}"));
  EXPECT_TRUE(fonts.AddNew("{\\f0 Wingdings;}"));
  EXPECT_EQ(fonts.Replace(0), 41);
}

TEST(ColorStrings, FragmentColoursMatchOrAreAppended) {
  TQVColorStrings colors;
  EXPECT_TRUE(colors.Add(";"));
  EXPECT_TRUE(colors.Add("\\red0\\green0\\blue0;"));
  EXPECT_FALSE(colors.Add("\\red1"));
  EXPECT_FALSE(colors.Add(""));
  // The fragment's ";\red255\green0\blue0;"
  EXPECT_TRUE(colors.AddNew(0, ";"));
  EXPECT_TRUE(colors.AddNew(1, "\\red255\\green0\\blue0;"));
  EXPECT_EQ(colors.Replace(0), 0);
  EXPECT_EQ(colors.Replace(1), 2);
  EXPECT_EQ(colors.Replace(7), 7);  // a colour the fragment never defined
  // A table that starts with a space before its first ";" adds " ;".
  EXPECT_TRUE(colors.AddNew(0, " ;"));
  EXPECT_EQ(Entries(colors), (std::vector<std::string>{";", "\\red0\\green0\\blue0;",
                                                       "\\red255\\green0\\blue0;", " ;"}));
}

TEST(StyleStrings, SplitStyleTellsEveryKind) {
  struct Case {
    const char* entry;
    uint8_t kind;
    int32_t n;
    const char* text;
    const char* back;  // GetString of it
  };
  const Case cases[] = {
      {"{\\s15\\ql Heading;}", skParagraph, 15, "\\ql Heading;}", "{\\s15\\ql Heading;}"},
      {"{\\*\\cs10 Default;}", skCharacter, 10, " Default;}", "{\\*\\cs10 Default;}"},
      {"{\\cs11 Strong;}", skCharacter, 11, " Strong;}", "{\\*\\cs11 Strong;}"},
      {"{\\*\\ds3 Section;}", skSection, 3, " Section;}", "{\\ds3 Section;}"},
      {"{\\ds4 Section;}", skSection, 4, " Section;}", "{\\ds4 Section;}"},
      {"{\\*\\ts12 Grid;}", skTable, 12, " Grid;}", "{\\*\\ts12 Grid;}"},
      {"{\\ts13 Grid;}", skTable, 13, " Grid;}", "{\\*\\ts13 Grid;}"},
      {"{\\ql Normal;}", skParagraph, 0, "\\ql Normal;}", "{\\s0\\ql Normal;}"},
      // A word that merely starts with "\\s" is no style number, and the
      // number word need not come first.
      {"{\\sb120 Normal;}", skParagraph, 0, "\\sb120 Normal;}", "{\\s0\\sb120 Normal;}"},
      {"{\\style\\s3 H;}", skParagraph, 3, "\\style H;}", "{\\s3\\style H;}"},
  };
  for (const Case& c : cases) {
    TQVFontStrings f;
    TQVColorStrings k;
    TQVStyleStrings styles(f, k);
    const TQVStyleStr s = TQVStyleStrings::SplitStyle(c.entry);
    EXPECT_EQ(s.t, c.kind) << c.entry;
    EXPECT_EQ(s.n, c.n) << c.entry;
    EXPECT_EQ(s.text, c.text) << c.entry;
    ASSERT_TRUE(styles.Add(c.entry));
    EXPECT_EQ(styles.GetString(0), c.back);
  }
}

TEST(StyleStrings, ReportEntriesAreCleanedOrPassedOver) {
  TQVFontStrings f;
  TQVColorStrings k;
  TQVStyleStrings styles(f, k);
  EXPECT_TRUE(styles.Add("{\\s1\r\n\\b Title;}"));
  EXPECT_FALSE(styles.Add("{\\s2 No end}"));  // gone from the sheet after a merge
  EXPECT_FALSE(styles.Add("{\\s;}"));
  EXPECT_EQ(Entries(styles), std::vector<std::string>{"{\\s1\\b Title;}"});
  EXPECT_EQ(styles.HighNumber(), 1);
}

TEST(StyleStrings, BasedOnStylesAreAlwaysAddedAndRenumberedInside) {
  TQVFontStrings fonts;
  TQVColorStrings colors;
  TQVStyleStrings styles(fonts, colors);
  fonts.Add("{\\f0\\fswiss Arial;}");
  fonts.AddNew("{\\f0\\fmodern Courier;}");  // fragment font 0 -> 1
  colors.Add(";");
  colors.AddNew(0, ";");
  colors.AddNew(1, "\\red255\\green0\\blue0;");  // fragment colour 1 -> 1
  colors.AddNew(2, "\\red0\\green0\\blue255;");  // 2 -> 2
  styles.Add("{\\ql \\f0 Normal;}");
  styles.Add("{\\s1\\b Heading;}");
  // The fragment's sheet: its style 0 equals the report's, style 15 is
  // based on it, and style 3 equals the report's 1 but for its name and a
  // next style.
  EXPECT_TRUE(styles.AddNew("{\\ql \\f0 Normal;}"));
  EXPECT_TRUE(styles.AddNew("{\\s15\\ql \\sbasedon0 \\snext15 \\f0\\cf2 Note;}"));
  EXPECT_TRUE(styles.AddNew("{\\s3\\b\\snext15 Caption;}"));
  styles.CorrectNewStyles();
  EXPECT_EQ(styles.Replace(0), 0);
  EXPECT_EQ(styles.Replace(15), 2);
  EXPECT_EQ(styles.Replace(3), 3);
  EXPECT_EQ(Entries(styles),
            (std::vector<std::string>{"{\\s0\\ql \\f0 Normal;}", "{\\s1\\b Heading;}",
                                      "{\\s2\\ql \\sbasedon0 \\snext2 \\f1\\cf2 Note;}",
                                      "{\\s3\\b\\snext2 Caption;}"}));
}

// A fragment style the report has by name (any ASCII case) and kind is the
// report's, whatever its definition; it is not added again.
TEST(StyleStrings, AStyleTheReportHasByNameIsTheReports) {
  TQVFontStrings fonts;
  TQVColorStrings colors;
  TQVStyleStrings styles(fonts, colors);
  styles.Add("{\\s0\\ql \\f0 Normal;}");
  styles.Add("{\\s1\\b\\fs32 Heading;}");
  styles.Add("{\\*\\cs5 \\b Strong;}");
  EXPECT_TRUE(styles.AddNew("{\\ql \\fs24 \\snext0 normal;}"));
  EXPECT_TRUE(styles.AddNew("{\\s4\\i\\sbasedon0 \\snext4 HEADING;}"));
  EXPECT_TRUE(styles.AddNew("{\\*\\cs7 \\i Heading;}"));       // a character style
  EXPECT_TRUE(styles.AddNew("{\\s9\\b\\sbasedon4 Strong;}"));  // a paragraph style
  EXPECT_TRUE(styles.AddNew("{\\*\\cs8 \\additive \\b Strong;}"));
  styles.CorrectNewStyles();
  EXPECT_EQ(styles.Replace(0), 0);
  EXPECT_EQ(styles.Replace(4), 1);
  EXPECT_EQ(styles.Replace(7), 6);
  EXPECT_EQ(styles.Replace(9), 7);
  EXPECT_EQ(styles.Replace(8), 5);
  EXPECT_EQ(Entries(styles),
            (std::vector<std::string>{"{\\s0\\ql \\f0 Normal;}", "{\\s1\\b\\fs32 Heading;}",
                                      "{\\*\\cs5 \\b Strong;}", "{\\*\\cs6 \\i Heading;}",
                                      "{\\s7\\b\\sbasedon1 Strong;}"}));
}

TEST(StyleStrings, AStyleThatIsItsOwnNextMatchesApartFromThatNumber) {
  TQVFontStrings f;
  TQVColorStrings k;
  TQVStyleStrings styles(f, k);
  styles.Add("{\\s4\\i Quote\\snext4 ;}");
  styles.Add("{\\s6\\i Plain;}");
  EXPECT_TRUE(styles.AddNew("{\\s9\\i Quote\\snext9 ;}"));
  // An entry with \snext and one without never match.
  EXPECT_TRUE(styles.AddNew("{\\s8\\i Plain\\snext8;}"));
  EXPECT_TRUE(styles.AddNew("{\\s5\\i Plain;}"));
  styles.CorrectNewStyles();
  EXPECT_EQ(styles.Replace(9), 4);
  EXPECT_EQ(styles.Replace(8), 7);
  EXPECT_EQ(styles.Replace(5), 6);
  EXPECT_EQ(styles.GetString(2), "{\\s7\\i Plain\\snext7;}");
}

TEST(StyleStrings, ALinkWordWithoutDigitsEndsTheMerge) {
  TQVFontStrings f;
  TQVColorStrings k;
  TQVStyleStrings styles(f, k);
  EXPECT_TRUE(styles.AddNew("{\\s1 A\\slink;}"));
  EXPECT_THROW_MSG(styles.CorrectNewStyles(), EConvertError, "'' is not a valid integer value");
}

}  // namespace
}  // namespace rtfreport
