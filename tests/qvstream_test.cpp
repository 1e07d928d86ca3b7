// Merging one fragment: what reaches the output, and what the report's
// header tables hold afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/engine/render/render_handover.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

// A report that is not running, with header tables and a table flag of the
// test's own.
struct MergeProbe : VUdORO {
  bool inTable = false;
  mutable TQvFontStringList fonts;
  mutable TQvColorStringList colors;
  mutable TStringList styles;
  bool InTable() const override { return inTable; }
  TQvFontStringList* RTFFont() const override { return &fonts; }
  TQvColorStringList* RTFColor() const override { return &colors; }
  TStringList* RTFStyle() const override { return &styles; }

  // The merged bytes; the output already holds `before`.
  std::string Merge(const std::string& fragment, bool keepLastPar = true,
                    const std::string& before = "") {
    TMemoryStream out;
    out.WriteBytes(before);
    MergeRtfFragment(*this, out, fragment, keepLastPar);
    EXPECT_EQ(out.Position(), out.Size());
    return out.Bytes().substr(before.size());
  }
};

std::vector<std::string> Lines(const TStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(ToUtf8(list.Strings(i)));
  return out;
}

const std::string kHello =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs20 Hello\\par}";

TEST(FragmentMerge, AOneParagraphMemoLosesItsParagraphMarkInPlace) {
  MergeProbe r;
  r.fonts.Add(u"{\\f0\\fnil Arial;}");
  EXPECT_EQ(r.Merge(kHello, true), "{\\f0\\fs20 Hello\\par}");
  // Four carriage returns where "\par" stood, one more for its space; the
  // output's position is back at its end.
  EXPECT_EQ(r.Merge(kHello, false, "{\\rtf1 before "), "{\\f0\\fs20 Hello\r\r\r\r}");
  EXPECT_EQ(r.Merge("{\\b One\\par Two\\par Three}", false), "{\\b One\\par Two\r\r\r\r\rThree}");
  EXPECT_EQ(Lines(r.fonts), std::vector<std::string>{"{\\f0\\fnil Arial;}"});
}

TEST(FragmentMerge, TheLastParagraphMarkIsBlankedAfterTheOutputWasFlushed) {
  MergeProbe r;
  std::string big = "{\\rtf1 A\\par ";
  big += std::string(200000, 'x');
  big += "}";
  const std::string out = r.Merge(big, false);
  EXPECT_EQ(out.substr(0, 9), "{\rA\r\r\r\r\rx");
  EXPECT_EQ(out.size(), big.size() - 5);  // "\rtf1 " became one carriage return
}

TEST(FragmentMerge, FontsColoursAndStylesAreRenumbered) {
  MergeProbe r;
  r.fonts.Add(u"{\\f0\\fswiss Arial;}");
  r.fonts.Add(u"{\\f1\\froman Times New Roman;}");
  r.colors.Add(u";");
  r.colors.Add(u"\\red0\\green0\\blue0;");
  r.styles.Add(u"{\\s0\\ql Normal;}");
  r.styles.Add(u"{\\s1 Broken}");  // not ";}": gone after the merge
  const std::string fragment =
      "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fmodern Courier "
      "New;}}{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0\\ql Normal;}{\\s15\\ql "
      "\\sbasedon0 \\snext15 \\f1\\cf1 Heading;}{\\*\\cs3 Emph;}}"
      "\\pard\\s15\\f1\\cf1 A\\cf7 B\\f9 C\\cs3 D\\highlight1 E\\plain F\\pnf0\\cb1\\ulc1 "
      "\\brdrcf1\\clcbpat1\\ds0\\ts0 G}";
  EXPECT_EQ(r.Merge(fragment),
            "{\\pard\\s1\\f2\\cf2 A\\cf7 B\\f9 C\\cs2 D\\highlight2 E\\plain\\f2 "
            "F\\pnf1\\cb2\\ulc2 \\brdrcf2\\clcbpat2\\ds0\\ts0 G}");
  EXPECT_EQ(Lines(r.fonts),
            (std::vector<std::string>{"{\\f0\\fswiss Arial;}", "{\\f1\\froman Times New Roman;}",
                                      "{\\f2\\fmodern Courier New;}"}));
  EXPECT_EQ(Lines(r.colors),
            (std::vector<std::string>{";", "\\red0\\green0\\blue0;", "\\red255\\green0\\blue0;"}));
  EXPECT_EQ(Lines(r.styles),
            (std::vector<std::string>{"{\\s0\\ql Normal;}",
                                      "{\\s1\\ql \\sbasedon0 \\snext1 \\f2\\cf2 Heading;}",
                                      "{\\*\\cs2 Emph;}"}));
}

TEST(FragmentMerge, PlainNamesTheDefaultFontOrNothingWithoutAFontTable) {
  MergeProbe r;
  r.fonts.Add(u"{\\f0\\fswiss Arial;}");
  EXPECT_EQ(r.Merge("{\\deff0{\\fonttbl{\\f0\\fnil Courier;}}\\plain A}"), "{\\plain\\f1 A}");
  EXPECT_EQ(r.Merge("{\\deff0\\plain A}"), "{\\plain\\f A}");
}

TEST(FragmentMerge, HeaderGroupsAreDroppedAndPicturesCopied) {
  MergeProbe r;
  const std::string pict = "{\\pict\\wmetafile8\\picw10 0a1b\\bin3 }{x\\'7d}";
  const std::string fragment = "{\\rtf1{\\*\\generator Riched20;}{\\info{\\title T}}" + pict +
                               "{\\header H}{\\*\\unknown U}A}";
  EXPECT_EQ(r.Merge(fragment), "{" + pict + "A}");
}

TEST(FragmentMerge, SkippedWordsKeepThePreviousWordDelimited) {
  MergeProbe r;
  EXPECT_EQ(r.Merge("{\\lang1033 \\insrsid123 A\\insrsid5\\b B}"), "{\\lang1033 \rA\\b B}");
}

TEST(FragmentMerge, InATableCellRowsAndParagraphsStayInTheCell) {
  const std::string fragment =
      "{\\trowd\\trgaph108\\cellx2000\\pard\\intbl A\\cell\\row\\clcbpat1\\page B\\par}";
  MergeProbe r;
  EXPECT_EQ(r.Merge(fragment),
            "{\\trowd\\trgaph108\\cellx2000\\pard\\intbl A\\cell"
            "\\row\\clcbpat1\\page B\\par}");
  r.inTable = true;
  EXPECT_EQ(r.Merge(fragment), "{\\pard\\intbl\rA\\line\rB\\par}");
}

// Reading stops at a 0 byte, an unknown control symbol or a lone backslash
// at the end: whatever the merge opened is closed.
TEST(FragmentMerge, AFragmentThatStopsEarlyLeavesTheOutputBalanced) {
  struct Case {
    std::string fragment;
    std::string merged;
  };
  const Case cases[] = {
      {"{\\b A{\\i B\\|C}D}", "{\\b A{\\i B}}"},
      {"{\\b A\\:B}", "{\\b A}"},
      {std::string("{\\b A\0B}", 8), "{\\b A}"},
      {"{\\b A{\\i B\\", "{\\b A{\\i B}}"},
      {"{\\b A\\'4", "{\\b A}"},
      {"{\\b A\\'e9B}", "{\\b A\\'e9B}"},
      {"{\\b A{\\i B", "{\\b A{\\i B}}"},   // never closed
      {"{\\b A{\\pict 0a1b", "{\\b A}"},    // a copied group never closed
      {"{\\b A}}}\\i B}", "{\\b A}\\i B"},  // closes nothing of the report
      {"{\\b A{", "{\\b A}"},               // a held-back "{" vanishes
      {"", ""},
  };
  MergeProbe r;
  for (const Case& c : cases) EXPECT_EQ(r.Merge(c.fragment), c.merged) << c.fragment;
}

// A valid escape is copied as it stands. A broken one is dropped with the
// bytes it took and reading goes on; a brace or backslash in the place of
// a digit is never taken (copied, it would be markup to the report's
// readers, a group opened or closed) but read as what it is.
TEST(FragmentMerge, AHexEscapeWithoutTwoHexDigitsIsDroppedAndReadingGoesOn) {
  MergeProbe r;
  EXPECT_EQ(r.Merge("\\'e{"), "");
  EXPECT_EQ(r.Merge("{\\b A\\'e{\\i B}}"), "{\\b A{\\i B}}");
  EXPECT_EQ(r.Merge("{\\b A\\'}4 B}"), "{\\b A}4 B");
  EXPECT_EQ(r.Merge("{\\b A\\'\\'41 B}"), "{\\b A\\'41 B}");
  EXPECT_EQ(r.Merge("{\\b A\\'zz B}"), "{\\b A B}");
  EXPECT_EQ(r.Merge("{\\b A\\'3?bc\\par D}"), "{\\b Abc\\par D}");
}

TEST(FragmentMerge, ABackslashEndingALineIsAParagraphMark) {
  MergeProbe r;
  EXPECT_EQ(r.Merge("{\\b A\\\nB\\\r\nC\\\nD}", true), "{\\b A\\par B\\par C\\par D}");
  EXPECT_EQ(r.Merge("{A\\\nB\\\n}", false), "{A\\par B\r\r\r\r\r}");
}

TEST(FragmentMerge, BinaryDataIsNeverReadAsRtf) {
  MergeProbe r;
  // Outside a copied group the data is skipped by its count; inside one
  // the scanner steps over it, braces and all.
  EXPECT_EQ(r.Merge("{A\\bin4 }{\\}B}"), "{AB}");
  const std::string pict = "{\\*\\shppict{\\pict\\bin3 }{x}}";
  EXPECT_EQ(r.Merge("{" + pict + "D}"), "{" + pict + "D}");
  EXPECT_EQ(r.Merge("{A\\bin99 xy}"), "{A}");  // a count past the end
}

// A header-group word that is not the first of its group finds the
// group's "{" written already.
TEST(FragmentMerge, HeaderWordsLateInTheirGroupKeepTheOutputBalanced) {
  MergeProbe r;
  EXPECT_EQ(r.Merge("{A{\\b\\header H}B}"), "{A{\\b}B}");
  EXPECT_EQ(r.Merge("{A{\\b\\pict 0a}B}"), "{A{\\b\\pict 0a}B}");
  EXPECT_EQ(r.Merge("{{\\b\\colortbl;\\red9\\green0\\blue0;}\\cf1 A}"), "{{\\b}\\cf1 A}");
  EXPECT_EQ(Lines(r.colors), (std::vector<std::string>{";", "\\red9\\green0\\blue0;"}));
}

TEST(FragmentMerge, ARenumberedWordWithoutDigitsEndsTheRun) {
  MergeProbe r;
  EXPECT_THROW_MSG(r.Merge("{\\cf A}"), EConvertError, "'' is not a valid integer value");
}

TEST(FragmentMerge, DoubleByteTrailsAreText) {
  MergeProbe r;
  r.SetCodePage(932);
  // 0x95 0x5C is one Shift-JIS character whose trail reads as "\".
  const std::string fragment = "{\\b \x95\x5C{\\i x}}";
  EXPECT_EQ(r.Merge(fragment), fragment);
}

TEST(FragmentMerge, FontsOfAFragmentInAnotherCodePageKeepItsCharset) {
  MergeProbe r;
  r.fonts.Add(u"{\\f0\\fswiss\\fcharset0 Arial;}");
  EXPECT_EQ(r.Merge("{\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fcharset2 "
                    "Symbol;}}\\f0\\'e0\\f1 a}"),
            "{\\f1\\'e0\\f2 a}");
  EXPECT_EQ(Lines(r.fonts), (std::vector<std::string>{"{\\f0\\fswiss\\fcharset0 Arial;}",
                                                      "{\\f1\\fcharset204\\fswiss Arial;}",
                                                      "{\\f2\\fcharset2 Symbol;}"}));
}

}  // namespace
}  // namespace rtfreport
