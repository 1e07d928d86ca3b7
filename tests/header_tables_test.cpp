#include <functional>
#include <vector>

#include "support/pass_support.h"
#include "support/test_support.h"
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/report/vudoro.h>

namespace rtfreport {
namespace {

std::vector<std::string> Lines(const TStringList* list) {
  std::vector<std::string> out;
  if (list != nullptr)
    for (int i = 0; i < list->Count(); ++i) out.push_back(ToUtf8(list->Strings(i)));
  return out;
}

// A report whose template may call PROBE(), a function that prints nothing:
// it shows the header lists as they stand when it runs, and lets a test add
// to them there, as merged values will.
struct HeaderProbe {
  HeaderProbe() {
    TQvUDF& probe = functions.Functions().Add();
    probe.SetName(u"PROBE");
    probe.SetResultType(udfrNil);
    probe.SetOnCalculate([this](TObject* sender, const TQvUDFArgs&, int32_t, TQvUDFArg) {
      auto& r = *static_cast<VUdORO*>(sender);
      fonts = Lines(r.RTFFont());
      colors = Lines(r.RTFColor());
      styles = Lines(r.RTFStyle());
      info = Lines(r.RTFDocInfo());
      if (duringExecution) duringExecution(r);
    });
    report.SetUDFList(&functions);
  }

  std::string Run(const std::string& tpl) {
    report.SetTemplateBuffer(tpl);
    TMemoryStream out;
    report.ExecuteStream({}, out);
    return out.Bytes();
  }

  TQvUDFList functions;
  VUdORO report;
  std::vector<std::string> fonts, colors, styles, info;
  std::function<void(VUdORO&)> duringExecution;
};

// --- Colours -------------------------------------------------------------------------

TEST(Colors, ColorLayoutAndThePalette) {
  TQvColor c;
  EXPECT_EQ(c.color(), 0u);
  c.SetColor(0x123456);
  EXPECT_EQ(c, TQvColor(0x56, 0x34, 0x12));
  c.SetG(0xFF);
  EXPECT_EQ(c.color(), 0x12FF56u);

  VUdORO report;
  ASSERT_EQ(report.ColorCount(), 16);
  const TQvColorArray& p = report.ColorTable();
  ASSERT_EQ(p.size(), 16u);
  EXPECT_EQ(p[0], TQvColor(0, 0, 0));
  EXPECT_EQ(p[1].color(), 0xFF0000u);  // blue
  EXPECT_EQ(p[5], TQvColor(255, 0, 0));
  EXPECT_EQ(p[8], TQvColor(0, 0, 128));
  EXPECT_EQ(p[13], TQvColor(128, 128, 0));
  EXPECT_EQ(p[15], TQvColor(192, 192, 192));
}

TEST(Colors, UseColorAddsTheAutomaticColourFirst) {
  TQvColorStringList list;
  EXPECT_EQ(list.UseColor(u"\\red1\\green2\\blue3;"), 1);
  EXPECT_EQ(Lines(&list), (std::vector<std::string>{";", "\\red1\\green2\\blue3;"}));
  EXPECT_EQ(list.UseColor(u"\\RED1\\green2\\blue3;"), 1);  // found without regard to case
  EXPECT_EQ(list.UseColor(u"\\red4\\green5\\blue6;"), 2);
  EXPECT_EQ(list.Count(), 3);
}

TEST(Colors, ColourTableTexts) {
  struct Case {
    const char16_t* text;
    std::vector<std::string> entries;
    TQvColorArray colors;
  } cases[] = {
      {u";\\red0\\green0\\blue0;\\red255\\green0\\blue0;",
       {";", "\\red0\\green0\\blue0;", "\\red255\\green0\\blue0;"},
       {{0, 0, 0}, {255, 0, 0}}},
      {u";", {}, {}},  // only the automatic colour
      {u"", {}, {}},
      {u"\\red1\\green2\\blue3;", {"\\red1\\green2\\blue3;"}, {{1, 2, 3}}},
      {u" ;\\red1 \\green2 \\blue3 ;", {" ;", "\\red1\\green2\\blue3;"}, {{1, 2, 3}}},
      {u"\n\\red1\\green2\\blue3;\n\\red4\\green5\\blue6\n;\n",
       {"\\red1\\green2\\blue3;", "\\red4\\green5\\blue6;"},
       {{1, 2, 3}, {4, 5, 6}}},
      {u";\\ctextone\\ctint255\\cshade255\\red1\\green2\\blue3;",
       {";", "\\red1\\green2\\blue3;"},
       {{1, 2, 3}}},
      {u";\\red9;\\blue7;",
       {";", "\\red9\\green0\\blue0;", "\\red0\\green0\\blue7;"},
       {{9, 0, 0}, {0, 0, 7}}},
      {u";\\red1\\green2\\blue3;;\\red4\\green5\\blue6;",
       {";", "\\red1\\green2\\blue3;", ";", "\\red4\\green5\\blue6;"},
       {{1, 2, 3}, {4, 5, 6}}},
  };
  for (const Case& c : cases) {
    TQvColorStringList list;
    TQvColorArray colors;
    ParseColorTable(c.text, list, colors);
    EXPECT_EQ(Lines(&list), c.entries) << ToUtf8(c.text);
    EXPECT_EQ(colors, c.colors) << ToUtf8(c.text);
  }
  TQvColorStringList list;
  TQvColorArray colors;
  EXPECT_THROW_MSG(ParseColorTable(u";\\red\\green0\\blue0;", list, colors), EConvertError,
                   "'' is not a valid integer value");
}

// --- Fonts ---------------------------------------------------------------------------

TEST(Fonts, CharsetReplacement) {
  struct Case {
    const char16_t* entry;
    uint8_t charset;
    const char16_t* expected;
  } cases[] = {
      {u"{\\f0\\fswiss\\fcharset0 Arial;}", 1, u"{\\f0\\fswiss\\fcharset1 Arial;}"},
      {u"{\\f1\\fcharset238\\fprq2 Times;}", 204, u"{\\f1\\fcharset204\\fprq2 Times;}"},
      {u"{\\f1\\fcharset00 X;}", 1, u"{\\f1\\fcharset1 X;}"},  // every digit is replaced
      {u"{\\f0 Arial;}", 1, u"{\\f0 Arial;}"},
      {u"{\\f0\\fcharset0 A;\\fcharset2}", 1, u"{\\f0\\fcharset1 A;\\fcharset2}"},
  };
  for (const Case& c : cases) EXPECT_EQ(FontWithCharset(c.entry, c.charset), c.expected);
  // Given the template's charset, only fonts of it or of the default one
  // take the output's: a symbol font or a font of another script keeps its own.
  struct Own {
    const char16_t* entry;
    int32_t templateCharset;
    const char16_t* expected;
  } own[] = {
      {u"{\\f0\\fcharset0 Arial;}", 0, u"{\\f0\\fcharset204 Arial;}"},
      {u"{\\f0\\fcharset1 Arial;}", 0, u"{\\f0\\fcharset204 Arial;}"},
      {u"{\\f0\\fcharset238 Arial CE;}", 238, u"{\\f0\\fcharset204 Arial CE;}"},
      {u"{\\f3\\fcharset2 Symbol;}", 0, u"{\\f3\\fcharset2 Symbol;}"},
      {u"{\\f5\\fcharset128 MS Mincho;}", 0, u"{\\f5\\fcharset128 MS Mincho;}"},
      {u"{\\f1\\fcharset0 Arial;}", 238, u"{\\f1\\fcharset0 Arial;}"},
  };
  for (const Own& c : own) EXPECT_EQ(FontWithCharset(c.entry, 204, c.templateCharset), c.expected);
  EXPECT_THROW_MSG(FontWithCharset(u"{\\f0\\fcharset Arial;}", 1), EBadRtfFormat,
                   "Can't define font charset in input file");
  EXPECT_THROW_MSG(FontWithCharset(u"{\\fcharset}", 1), EBadRtfFormat,
                   "Can't define font charset in input file");
}

// --- Whole runs ----------------------------------------------------------------------

const std::string kDocument =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}\r\n"
    "{\\f1\\froman\\fcharset238{\\*\\panose 02}Times;}}\r\n"
    "{\\colortbl;\\red255\\green0\\blue0;}\r\n"
    "{\\stylesheet{\\s0 Normal;}\r\n{\\s1\\sbasedon0 Heading;}}\r\n"
    "{\\info{\\title T}{\\author A}}\\pard \\\\PROBE()\\\\Body\\par}";

TEST(HeaderRun, TablesAreLiftedAndWrittenBackRewritten) {
  HeaderProbe r;
  EXPECT_EQ(r.Run(kDocument),
            "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
            "{\\f1\\froman\\fcharset238{\\*\\panose 02}Times;}}\r\n"
            "{\\colortbl;\\red255\\green0\\blue0;}\r\n"
            "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 Heading;}}\r\n"
            "\\pard Body\\par}");
  EXPECT_EQ(r.fonts.size(), 2u);
  EXPECT_EQ(r.colors, (std::vector<std::string>{";", "\\red255\\green0\\blue0;"}));
  EXPECT_EQ(r.styles, (std::vector<std::string>{"{\\s0 Normal;}", "{\\s1\\sbasedon0 Heading;}"}));
  EXPECT_EQ(r.info, (std::vector<std::string>{"{\\title T}", "{\\author A}"}));
  // The lists live for the run only.
  EXPECT_EQ(r.report.RTFFont(), nullptr);
  EXPECT_EQ(r.report.RTFColor(), nullptr);
  // The colours the template named, for merged values to match against.
  test::ReaderProbe reader;
  reader.Load(kDocument);
  reader.ReadAll();
  EXPECT_EQ(reader.Tables().DocColorTable(), (TQvColorArray{{255, 0, 0}}));

  r.report.SetCharset(238);
  const std::string out = r.Run(kDocument);
  EXPECT_NE(out.find("{\\f0\\fswiss\\fcharset238 Arial;}{\\f1\\froman\\fcharset238{"),
            std::string::npos);

  // The default charset (1) stands for the output code page's own.
  r.report.SetCharset(1);
  r.report.SetCodePage(1251);
  const std::string cyrillic = r.Run(kDocument);
  EXPECT_NE(cyrillic.find("{\\f0\\fswiss\\fcharset204 Arial;}"), std::string::npos) << cyrillic;
}

TEST(HeaderRun, EdgeCasesOfTheTables) {
  struct Case {
    std::string tpl;
    std::string out;
  } cases[] = {
      // Fonts written without groups keep their definitions, one group each.
      {"{\\rtf1{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\n\\f1\\fnil Menlo;}B}",
       "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}{\\f1\\fnil Menlo;}}B}"},
      // Only the automatic colour: an empty table.
      {"{\\rtf1{\\colortbl;}B}", "{\\rtf1{\\colortbl}B}"},
      // A second table of a kind stays text.
      {"{\\rtf1{\\fonttbl{\\f0\\fcharset0 A;}}{\\colortbl;\\red1\\green1\\blue1 ;}"
       "{\\upr{\\fonttbl{\\f0\\fcharset0 B;}}{\\colortbl;\\red2 ;}}{\\info{\\title x}}{\\info y}X}",
       "{\\rtf1{\\fonttbl{\\f0\\fcharset0 A;}}{\\colortbl;\\red1\\green1\\blue1;}"
       "{\\upr{\\fonttbl{\\f0\\fcharset0 B;}}{\\colortbl;\\red2 ;}}{\\info y}X}"},
      // Words are whole: "\fonttblx" is no font table; table words in any case.
      {"{\\rtf1{\\fonttblx{\\f0\\fcharset0 A;}}{\\FontTbl{\\f0\\fcharset0 A;}}}",
       "{\\rtf1{\\fonttblx{\\f0\\fcharset0 A;}}{\\fonttbl{\\f0\\fcharset0 A;}}}"},
      // Control bytes between tables stay where they were.
      {"{\\rtf1 x\r{\\fonttbl{\\f0 A;}}\r{\\colortbl;}B}",
       "{\\rtf1 x\r{\\fonttbl{\\f0 A;}}\r{\\colortbl}B}"},
      // Raw bytes in names come back unchanged, and so does the charset of a
      // font of another script.
      {"{\\rtf1{\\fonttbl{\\f0\\fcharset134 \xCB\xCE\xCC\xE5;}}}",
       "{\\rtf1{\\fonttbl{\\f0\\fcharset134 \xCB\xCE\xCC\xE5;}}}"},
      // A template declaring 1250 is written in 1250: its fonts take 238.
      {"{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset238 A;}{\\f1\\fcharset0 B;}}"
       "\\'b9}",
       "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset238 A;}{\\f1\\fcharset0 B;}}"
       "\\'b9}"},
  };
  for (const Case& c : cases) {
    HeaderProbe r;
    EXPECT_EQ(r.Run(c.tpl), c.out) << c.tpl;
  }
  // The template ends inside the font table: the table reads, but the
  // report would not be one document, and is not written.
  HeaderProbe r;
  EXPECT_THROW_MSG(r.Run("{\\rtf1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1 B"), EBadRtfFormat,
                   "Unbalanced report: the template leaves 3 groups open at its end");
}

TEST(HeaderRun, TableFailures) {
  HeaderProbe r;
  EXPECT_THROW_MSG(r.Run("{\\rtf1{\\fonttbl{\\f0\\fcharset Arial;}}}"), EBadRtfFormat,
                   "Can't read font table from input file");
  EXPECT_THROW_MSG(r.Run("{\\rtf1{\\colortbl;\\red1"), EBadRtfFormat,
                   "Can't read color table from input file");
  EXPECT_THROW_MSG(r.Run("{\\rtf1{\\colortbl;\\red\\green1;}}"), EConvertError,
                   "'' is not a valid integer value");
  EXPECT_EQ(r.report.LastErrMsg(), u"'' is not a valid integer value");
}

TEST(HeaderRun, ColoursAddedDuringExecution) {
  HeaderProbe r;
  int number = -1;
  r.duringExecution = [&](VUdORO& p) {
    number = p.RTFColor()->UseColor(u"\\red1\\green2\\blue3;");
  };
  // Without a colour table one follows the font table, automatic colour first.
  EXPECT_EQ(r.Run("{\\rtf1{\\fonttbl{\\f0 A;}}\\\\PROBE()\\\\B}"),
            "{\\rtf1{\\fonttbl{\\f0 A;}}{\\colortbl;\\red1\\green2\\blue3;}B}");
  EXPECT_EQ(number, 1);
  // With one, the colour joins it where it stands.
  EXPECT_EQ(
      r.Run("{\\rtf1{\\fonttbl{\\f0 A;}}X{\\colortbl;\\red9\\green9\\blue9;}\\\\PROBE()\\\\B}"),
      "{\\rtf1{\\fonttbl{\\f0 A;}}X{\\colortbl;\\red9\\green9\\blue9;\\red1\\green2\\blue3;}B}");
  EXPECT_EQ(number, 2);
}

}  // namespace
}  // namespace rtfreport
