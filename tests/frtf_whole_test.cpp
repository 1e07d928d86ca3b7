// FRTF fragments leave the report as it was and arrive whole: automatic
// colours, the report's own styles, footnotes, lists, borders, nested
// tables, a table that ends the fragment, old-style drawing objects,
// broken hex escapes and the \mac, \pc and \pca character sets. Fragments
// are written as Word writes them, by hand, and made by LibreOffice from
// HTML; what is visual is read back through LibreOffice.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/soffice.h"
#include "support/test_support.h"
#include <rtfreport/engine/render/style_strings.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;

// A template with an automatic colour, a 16 pt title style and a normal
// style of its own.
const std::string kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman"
    "\\fcharset0 Times New Roman;}}{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
    "{\\stylesheet{\\s0\\ql\\f1\\fs22 Normal;}{\\s1\\b\\f1\\fs32 Heading;}}\n";

// The report of `body` (after kHead) with the variable memo = `fragment`.
std::string Merge(const std::string& body, const std::string& fragment) {
  VUdORO report;
  report.CreateVar(u"memo", CodePage1252().Decode(fragment));
  report.SetTemplateBuffer(kHead + body);
  TMemoryStream out;
  report.ExecuteStream({}, out);
  return out.Bytes();
}

// "Before <fragment> After" in a paragraph.
std::string MergeBetween(const std::string& fragment) {
  return Merge("\\pard\\s0 Before \\\\FRTF(memo)\\\\ After\\par}", fragment);
}

int Depth(const std::string& rtf) {
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\')
      ++i;
    else if (rtf[i] == '{')
      ++depth;
    else if (rtf[i] == '}' && --depth < 0)
      return -1;
  }
  return depth;
}

// The group that starts at `word` ("{\stylesheet"), braces included.
std::string GroupOf(const std::string& rtf, const std::string& word) {
  const size_t at = rtf.find(word);
  if (at == std::string::npos) return {};
  int depth = 0;
  for (size_t i = at; i < rtf.size(); ++i) {
    if (rtf[i] == '\\')
      ++i;
    else if (rtf[i] == '{')
      ++depth;
    else if (rtf[i] == '}' && --depth == 0)
      return rtf.substr(at, i + 1 - at);
  }
  return {};
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A Word-style fragment: a bulleted list by its list table, and a table
// with a table in a cell.
const char kWordLists[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f3\\fbidi \\froman"
    "\\fcharset2 Symbol;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23"
    "\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f3"
    "\\fi-360\\li720}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1"
    "\\listoverridecount0\\ls1}}\\pard{\\listtext\\pard\\plain\\f3 \\'b7\\tab}\\ls1\\fi-360"
    "\\li720 milk\\par{\\listtext\\pard\\plain\\f3 \\'b7\\tab}bread\\par\\pard\\trowd\\cellx3000"
    "\\cellx6000\\pard\\intbl outerA\\par\\pard\\intbl\\itap2 innerA\\nestcell innerB\\nestcell"
    "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}\\pard"
    "\\intbl\\cell outerB\\cell\\row\\pard Done\\par}";

// --- On the RTF ---------------------------------------------------------------------

// WordPad writes "{\colortbl ;" with a space, Word a line break; automatic
// text, background, highlight and shading stay automatic and the report's
// colour table gains no empty entry.
TEST(FrtfWhole, AutomaticColoursStayAutomatic) {
  for (const char* table :
       {"{\\colortbl ;\\red0\\green0\\blue255;}", "{\\colortbl\r\n;\r\n\\red0\\green0\\blue255;}",
        "{\\colortbl;\\red0\\green0\\blue255;}"}) {
    SCOPED_TRACE(table);
    const std::string out = MergeBetween(std::string("{\\rtf1\\ansi\\deff0") + table +
                                         "\\cf0\\highlight0\\cb0\\chcbpat0 plain "
                                         "\\cf1\\highlight1 blue\\par}");
    EXPECT_EQ(Depth(out), 0);
    EXPECT_NE(out.find("\\cf0\\highlight0\\cb0\\chcbpat0 plain \\cf2\\highlight2 blue"),
              std::string::npos)
        << out;
    EXPECT_EQ(GroupOf(out, "{\\colortbl"),
              "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}");
  }
}

// A fragment style the report has by name is the report's: its definition
// is not written again, so the report's title keeps its 16 pt and its
// normal text its font. Styles the report lacks are added.
TEST(FrtfWhole, TheReportsStylesNeverChange) {
  // As Word writes its style sheet: the normal style without a number,
  // names in lower case, a character style.
  const std::string word =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Cambria;}}{\\stylesheet{\\ql \\f0\\fs24 "
      "\\snext0 Normal;}{\\s1\\ql \\b\\f0\\fs28 \\sbasedon0 \\snext0 heading;}{\\*\\cs10 "
      "\\additive Default Paragraph Font;}{\\s15\\i\\sbasedon0 Quote;}}"
      "\\pard\\plain\\s1 Title\\par\\pard\\plain\\s15 Cited\\par\\pard\\plain Body\\par}";
  const std::string out = MergeBetween(word);
  EXPECT_EQ(Depth(out), 0);
  const std::string sheet = GroupOf(out, "{\\stylesheet");
  EXPECT_EQ(Count(sheet, "Normal;"), 1u) << sheet;
  EXPECT_EQ(Count(sheet, "eading;"), 1u) << sheet;
  EXPECT_NE(sheet.find("{\\s0\\ql\\f1\\fs22 Normal;}{\\s1\\b\\f1\\fs32 Heading;}"),
            std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("Quote;}"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("Default Paragraph Font;}"), std::string::npos) << sheet;
  EXPECT_NE(out.find("\\s1 Title"), std::string::npos) << out;
  EXPECT_NE(out.find("\\s3 Cited"), std::string::npos) << out;
}

// The names of a style entry: what stands before its ";".
TEST(FrtfWhole, StyleNames) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"\\b\\fs28 Heading;}", "heading"},
      {"\\ql \\sbasedon0 \\snext15 heading 1;}", "heading 1"},
      {"\\additive \\ssemihidden Default Paragraph Font;}", "default paragraph font"},
      {"\\ql{\\*\\keycode \\shift\\ctrl n} Caf\\'e9 ;}", "caf\\'e9"},
      {"\\fs20;}", ""},
      {"\\fs20 Unended}", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TQVStyleStrings::StyleName(c.text), c.name) << c.text;
}

// Footnotes stay footnotes, drawing objects keep their text box, borders
// all their words; their paragraph marks are not the body's last.
TEST(FrtfWhole, DestinationsArriveWhole) {
  const std::string note = MergeBetween(
      "{\\rtf1\\ansi Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Foot text"
      "\\par}\\par}");
  EXPECT_NE(note.find("{\\footnote\\pard\\plain\\f{\\super\\chftn} Foot text\\par}\r\r\r\r} After"),
            std::string::npos)
      << note;

  const std::string drawing = MergeBetween(
      "{\\rtf1\\ansi x{\\*\\do\\dobxcolumn\\dobypara\\dodhgt7200\\dptxbx\\dptxbxmar40"
      "{\\dptxbxtext\\pard\\plain boxed text\\par}\\dpx0\\dpy0\\dpxsize3000\\dpysize1000"
      "\\dplinew15\\dplinecor0\\dplinecog0\\dplinecob0}\\par}");
  EXPECT_NE(drawing.find("{\\*\\do\\dobxcolumn\\dobypara\\dodhgt7200\\dptxbx\\dptxbxmar40"
                         "{\\dptxbxtext\\pard\\plain\\f boxed text\\par}\\dpx0\\dpy0"
                         "\\dpxsize3000\\dpysize1000\\dplinew15\\dplinecor0\\dplinecog0"
                         "\\dplinecob0}\r\r\r\r} After"),
            std::string::npos)
      << drawing;

  const std::string borders = MergeBetween(
      "{\\rtf1\\ansi\\trowd\\clbrdrt\\brdrhair\\clbrdrl\\brdrdashsm\\brdrw10\\clbrdrb\\brdrtriple"
      "\\brsp20\\clbrdrr\\brdrwavy\\cellx2000\\pard\\intbl A\\cell\\row\\pard\\brdrb\\brdrdot "
      "Under\\par}");
  EXPECT_NE(borders.find("\\clbrdrt\\brdrhair\\clbrdrl\\brdrdashsm\\brdrw10\\clbrdrb\\brdrtriple"
                         "\\brsp20\\clbrdrr\\brdrwavy\\cellx2000"),
            std::string::npos)
      << borders;
  EXPECT_NE(borders.find("\\brdrb\\brdrdot Under"), std::string::npos) << borders;
  for (const std::string& out : {note, drawing, borders}) EXPECT_EQ(Depth(out), 0);
}

// A list keeps the bullet the writer stored beside each item; the list
// table, which the report does not take, goes whole, never as text.
TEST(FrtfWhole, ListsKeepTheirBulletsAndLoseNoTextToTheirTable) {
  const std::string out = MergeBetween(kWordLists);
  EXPECT_EQ(Depth(out), 0);
  for (const char* gone : {"listtable", "listoverride", "leveltext", "levelnumbers", "?;"})
    EXPECT_EQ(out.find(gone), std::string::npos) << gone << "\n" << out;
  EXPECT_EQ(Count(out, "\\'b7\\tab}"), 2u) << out;
  EXPECT_NE(out.find("\\'b7\\tab}bread"), std::string::npos) << out;
}

// A table that ends the fragment keeps the paragraph mark before it.
TEST(FrtfWhole, ATableAtTheEndKeepsTheMarkBeforeIt) {
  const std::string out = MergeBetween("{\\rtf1 Test\\par\\trowd\\cellx1000\\intbl A\\cell\\row}");
  EXPECT_NE(out.find("Before {\rTest\\par\\trowd\\cellx1000\\intbl A\\cell\\row} After"),
            std::string::npos)
      << out;
  // Text after the table is the last paragraph again.
  const std::string tail =
      MergeBetween("{\\rtf1 Test\\par\\trowd\\cellx1000\\intbl A\\cell\\row\\pard Tail\\par}");
  EXPECT_NE(tail.find("Test\\par\\trowd"), std::string::npos) << tail;
  EXPECT_NE(tail.find("Tail\r\r\r\r} After"), std::string::npos) << tail;
}

// A broken "\'" is dropped with what it took, and the fragment reads on;
// a brace, backslash or end it meets is read as what it is.
TEST(FrtfWhole, ABrokenHexEscapeNeverCutsTheFragment) {
  const struct {
    const char* fragment;
    const char* merged;
  } cases[] = {
      {"{\\rtf1 a\\'3?bc\\par more text\\par}", "{\rabc\\par more text\r\r\r\r}"},
      {"{\\rtf1 a\\'zzbc\\par}", "{\rabc\r\r\r\r}"},
      {"{\\rtf1 a\\'{\\b x}y\\par}", "{\ra{\\b x}y\r\r\r\r}"},
      {"{\\rtf1 a\\'4\\i y\\par}", "{\ra\\i y\r\r\r\r}"},
      {"{\\rtf1 a\\'4}b", "{\ra}b"},
      {"{\\rtf1 a\\'", "{\ra}"},
  };
  for (const auto& c : cases) {
    const std::string out = MergeBetween(c.fragment);
    EXPECT_EQ(Depth(out), 0) << c.fragment;
    EXPECT_NE(out.find(std::string("Before ") + c.merged + " After"), std::string::npos)
        << c.fragment << "\n"
        << out;
  }
}

// \mac, \pc and \pca text is written in the report's page; a character
// the page lacks as \u; a font of a charset of its own (a symbol font)
// keeps its bytes; fonts in the document's character set take the
// report's charset.
TEST(FrtfWhole, DocumentCharsetsAreHonoured) {
  const struct {
    const char* fragment;
    const char* merged;
  } cases[] = {
      {"{\\rtf1\\mac \\'f1\\par}", "{\r\\'d2\r\r\r\r}"},
      {"{\\rtf1\\mac\\ansicpg10000 \\'8e\\'a5\\par}", "{\r\\'e9\\'95\r\r\r\r}"},
      {"{\\rtf1\\pc \\'82t\\'82\\par}", "{\r\\'e9t\\'e9\r\r\r\r}"},
      {"{\\rtf1\\pca \\'d5\\'9e\\par}", "{\r{\\uc1\\u305?}\\'d7\r\r\r\r}"},
      {"{\\rtf1\\mac caf\x8e\\par}", "{\rcaf\\'e9\r\r\r\r}"},
      {"{\\rtf1\\ansi \\'f1\\par}", "{\r\\'f1\r\r\r\r}"},
  };
  for (const auto& c : cases) {
    const std::string out = MergeBetween(c.fragment);
    EXPECT_NE(out.find(std::string("Before ") + c.merged + " After"), std::string::npos)
        << c.fragment << "\n"
        << out;
  }
  const std::string fonts = MergeBetween(
      "{\\rtf1\\mac\\deff0{\\fonttbl{\\f0\\fnil\\fcharset77 Geneva;}{\\f1\\fnil\\fcharset2 "
      "Symbol;}}\\f0 \\'8e{\\f1 \\'b7}\\'8e\\par}");
  EXPECT_NE(fonts.find("{\\f2\\fnil\\fcharset0 Geneva;}{\\f3\\fnil\\fcharset2 Symbol;}"),
            std::string::npos)
      << fonts;
  EXPECT_NE(fonts.find("\\f2 \\'e9{\\f3 \\'b7}\\'e9"), std::string::npos) << fonts;
  // A symbol font as the default font: text before any \f is in it.
  const std::string symbol = MergeBetween(
      "{\\rtf1\\mac\\deff1{\\fonttbl{\\f0\\fnil Geneva;}{\\f1\\fnil\\fcharset2 Symbol;}}"
      "\\'b7{\\f0 \\'8e}\\plain \\'b7\\par}");
  EXPECT_NE(symbol.find("\\'b7{\\f2 \\'e9}\\plain\\f3 \\'b7"), std::string::npos) << symbol;
}

// --- Through LibreOffice ----------------------------------------------------------------

// A LibreOffice document as HTML: a title in Heading 1, lists, a table with
// a table in a cell.
const char kHtml[] =
    "<html><body><h1>Fragment title</h1><p>Intro text</p>"
    "<ul><li>apple</li><li>pear</li></ul><ol><li>first</li><li>second</li></ol>"
    "<table border=\"1\"><tr><td>outer1<table border=\"1\"><tr><td>inner1</td>"
    "<td>inner2</td></tr></table></td><td>outer2</td></tr></table><p>End</p></body></html>";

// Text of a flat ODT document: its tags removed, white space squeezed.
std::string FodtText(const std::string& xml) {
  std::string out;
  bool inTag = false;
  for (char c : xml) {
    if (c == '<') {
      inTag = true;
      out += ' ';
    } else if (c == '>') {
      inTag = false;
    } else if (!inTag) {
      out += c;
    }
  }
  return test::Squeeze(out);
}

// The named paragraph style's element in a flat ODT document.
std::string FodtStyle(const std::string& xml, const std::string& name) {
  const size_t at = xml.find("<style:style style:name=\"" + name + "\"");
  if (at == std::string::npos) return {};
  return xml.substr(at, xml.find("</style:style>", at) - at);
}

TEST(FrtfWhole, LibreOfficeReadsFragmentsWhole) {
  if (!test::OnPath("soffice"))
    GTEST_SKIP() << "soffice (LibreOffice) is not installed: fragments not read back";
  test::ScratchDir dir;
  std::string log;
  test::WriteFile(dir / "lo.html", kHtml);
  ASSERT_TRUE(test::Convert(dir, " " + test::Quote((dir / "lo.html").string()),
                            "rtf:Rich Text Format", dir / "made", log))
      << log;
  const std::string made = test::ReadFile(dir / "made" / "lo.rtf");
  ASSERT_NE(made.find("\\stylesheet"), std::string::npos);

  const struct {
    const char* name;
    std::string report;
  } reports[] = {
      {"lo", Merge("\\pard\\s1 Report title\\par\\pard\\s0 Before \\\\FRTF(memo)\\\\ After\\par"
                   "\\pard\\s1 Closing title\\par}",
                   made)},
      {"table", MergeBetween("{\\rtf1 Test\\par\\trowd\\cellx1000\\intbl A\\cell\\row}")},
      {"note", MergeBetween("{\\rtf1\\ansi Text{\\super\\chftn}{\\footnote\\pard\\plain"
                            "{\\super\\chftn} Foot text\\par}\\par}")},
      {"escape", MergeBetween("{\\rtf1 a\\'3?bc\\par more text\\par}")},
      {"mac", MergeBetween("{\\rtf1\\mac \\'f1\\'8e\\par}")},
      {"pca", MergeBetween("{\\rtf1\\pca \\'d5\\'9e\\par}")},
      {"word", MergeBetween(kWordLists)},
      {"wordpad", MergeBetween("{\\rtf1\\ansi{\\colortbl ;\\red0\\green0\\blue255;}\\cf0"
                               "\\highlight0 plain\\par}")},
  };
  std::string files;
  for (const auto& r : reports) {
    ASSERT_EQ(Depth(r.report), 0) << r.name;
    test::WriteFile(dir / (std::string(r.name) + ".rtf"), r.report);
    files += " " + test::Quote((dir / (std::string(r.name) + ".rtf")).string());
  }
  ASSERT_TRUE(test::Convert(dir, files, "fodt", dir / "read", log)) << log;
  auto read = [&](const char* name) {
    return test::ReadFile(dir / "read" / (std::string(name) + ".fodt"));
  };

  // LibreOffice's fragment: its title, lists and nested table, between the
  // report's text; the report's title style keeps its 16 pt, and no style
  // name is defined twice.
  const std::string lo = read("lo");
  const std::string loText = FodtText(lo);
  const std::regex order(
      "Report title Before Fragment title Intro text .*apple .*pear .*first .*second .*outer1 "
      "inner1 inner2 outer2 End After Closing title");
  EXPECT_TRUE(std::regex_search(loText, order)) << loText;
  for (const char* item : {"apple", "pear", "first", "second"})
    EXPECT_TRUE(std::regex_search(loText, std::regex(std::string("(•|[12]\\.) ") + item)))
        << item << ": " << loText;
  EXPECT_NE(FodtStyle(lo, "Heading").find("fo:font-size=\"16pt\""), std::string::npos)
      << FodtStyle(lo, "Heading");
  const size_t outer = lo.find("<table:table ");
  ASSERT_NE(outer, std::string::npos);
  const size_t inner = lo.find("<table:table ", outer + 1);
  ASSERT_NE(inner, std::string::npos) << "the nested table is lost";
  EXPECT_LT(inner, lo.find("outer2")) << "the nested table is not inside the outer cell";
  EXPECT_LT(lo.find("inner1"), lo.find("</table:table>", inner));

  // Word's list and nested table.
  const std::string word = read("word");
  EXPECT_TRUE(std::regex_search(
      FodtText(word), std::regex("Before .+ milk .+ bread outerA innerA innerB outerB Done After")))
      << FodtText(word);
  const size_t wordOuter = word.find("<table:table ");
  ASSERT_NE(wordOuter, std::string::npos) << FodtText(word);
  EXPECT_LT(word.find("<table:table ", wordOuter + 1), word.find("innerA")) << FodtText(word);

  EXPECT_NE(FodtText(read("table")).find("Before Test A After"), std::string::npos)
      << FodtText(read("table"));

  const std::string note = read("note");
  const size_t body = note.find("<text:note-body>");
  ASSERT_NE(body, std::string::npos) << FodtText(note);
  EXPECT_LT(note.find("Foot text"), note.find("</text:note-body>")) << FodtText(note);
  EXPECT_NE(FodtText(note).find("Before Text"), std::string::npos) << FodtText(note);

  EXPECT_NE(FodtText(read("escape")).find("Before abc more text After"), std::string::npos)
      << FodtText(read("escape"));
  EXPECT_NE(FodtText(read("mac")).find("Before Òé After"), std::string::npos)
      << FodtText(read("mac"));
  EXPECT_NE(FodtText(read("pca")).find("Before ı× After"), std::string::npos)
      << FodtText(read("pca"));

  // Automatic colours: no colour and no highlight on the text.
  const std::string wordpad = read("wordpad");
  EXPECT_EQ(wordpad.find("fo:background-color=\"#"), std::string::npos) << wordpad;
  EXPECT_EQ(wordpad.find("fo:color=\"#0000ff\""), std::string::npos);
}

}  // namespace
}  // namespace rtfreport
