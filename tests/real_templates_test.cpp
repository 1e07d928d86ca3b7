// Templates as word processors write them: the marks autocorrect puts
// around strings, paragraphs that end in a backslash, rows that repeat,
// scripts other than Latin. Each case is a small template spelled the way
// the word processor named beside it stores it.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {
namespace {

class RealTemplates : public ::testing::Test {
 protected:
  RealTemplates() {
    report.SetFormatSettings(LocaleFormatSettings("de_DE"));
    report.CreateVar(u"d", EncodeDate(2024, 3, 9), true);
    customers.SetName(u"C");
    customers.AddField(u"Country", TFieldType::ftString);
    customers.AddField(u"City", TFieldType::ftString);
    for (auto [country, city] : {std::pair{u"Germany", u"Köln"}, {u"France", u"Lyon"}}) {
      customers.Append();
      customers.SetString(0, country);
      customers.SetString(1, city);
    }
    customers.First();
  }

  // The report of a template given in the tool's own spelling, with "|"
  // standing for the typed backslash "\\"; only the body, between the
  // template's head and its closing brace, is returned.
  std::string Body(const std::string& body) {
    const std::string tpl = test::PipeTemplate(body);
    report.SetTemplateBuffer(tpl);
    TMemoryStream out;
    TDataSet* dataSets[] = {&customers};
    customers.First();
    report.ExecuteStream(dataSets, out);
    const std::string& bytes = out.Bytes();
    return bytes.substr(test::kTemplateHead.size(), bytes.size() - test::kTemplateHead.size() - 1);
  }

  // Scan-related warnings --check would give for the body.
  std::vector<std::string> SplitRowWarnings(const std::string& body) {
    report.SetTemplateBuffer(test::PipeTemplate(body));
    TDataSet* dataSets[] = {&customers};
    std::vector<std::string> out;
    for (const TQvMissingName& m : report.CheckTemplate(dataSets))
      if (m.Kind == TQvMissingKind::mkSplitRow) out.push_back(ToUtf8(m.Name));
    return out;
  }

  VUdORO report;
  TMemoryDataSet customers;
};

// The same strings with every way a word processor stores the marks: the
// page's bytes (Word, WordPad), the quote words (Word), \u escapes with a
// fallback (LibreOffice Writer) and the escapes of the page's bytes.
TEST_F(RealTemplates, AutocorrectQuotesDelimitStrings) {
  struct Case {
    const char* body;
    const char* report;
  } cases[] = {
      // ‘…’ around a date picture.
      {"|FDTM(d, \\'91dd.mm.yyyy\\'92)|", "09.03.2024"},
      {"|FDTM(d, \\lquote dd.mm.yyyy\\rquote )|", "09.03.2024"},
      {"|FDTM(d, \\u8216\\'91dd.mm.yyyy\\u8217\\'92)|", "09.03.2024"},
      {"|FDTM(d, \x91"
       "dd.mm.yyyy\x92)|",
       "09.03.2024"},
      // German „…“ and ‚…‘.
      {"|IIF(C.Country = \\'84Germany\\'93, \\'84DE\\'93, \\'84x\\'93)| und |C.City|",
       "DE und \\lang0 K\\'F6ln"},
      {"|IIF(C.Country = \\u8222\\'84Germany\\u8220\\'93, \\u8222\\'84DE\\u8220\\'93, "
       "\\u8222\\'84x\\u8220\\'93)| und |C.City|",
       "DE und \\lang0 K\\'F6ln"},
      {"|IIF(C.Country = \\'82Germany\\'91, \\'82DE\\'91, \\'82x\\'91)|", "DE"},
      // »…« and «…».
      {"|IIF(C.Country = \\'bbGermany\\'ab, \\'bbDE\\'ab, \\'bbx\\'ab)|", "DE"},
      {"|IIF(C.Country = \\'abGermany\\'bb, \\'abDE\\'bb, \\'abx\\'bb)|", "DE"},
      // An apostrophe inside a string quoted otherwise stays text.
      {"|\\'84M\\'fcller\\rquote s\\'93|", "M\\'FCller's"},
      {"|\\'84M\\'fcller\\'92s\\'93|", "M\\'FCller\x92s"},
  };
  for (const auto& c : cases) {
    const std::string out = Body(c.body);
    EXPECT_NE(out.find(c.report), std::string::npos) << c.body << "\n gave: " << out;
  }
}

// Inside any of these strings a paragraph mark or a typed backslash belongs
// to the string (the mark goes to the codes written after the value);
// outside, a paragraph mark ends the keyword, which stays text.
TEST_F(RealTemplates, AStringKeepsItsKeywordWhole) {
  EXPECT_EQ(Body("|\\'84a\\par b\\'93| x"), "\\lang0 ab\\par  x");
  EXPECT_EQ(Body("|\\u8222\\'84a|b\\u8220\\'93|"), "\\lang0 a\\\\b");
  EXPECT_EQ(Body("|UPPER(C.City\\par x"), "\\\\UPPER(C.City\\par x");
}

// TextEdit and other Mac word processors end every paragraph with a
// backslash at the end of the line: block keywords alone on such paragraphs
// take them away as they take "\\par", so a scan adds no empty line.
TEST_F(RealTemplates, ABackslashThatEndsALineIsAParagraphMark) {
  EXPECT_EQ(Body("Head\\\n|SCAN(C)|\\\n|C.City|\\\n|ENDSCAN|\\\nEnd"),
            "Head\\\n\\lang0 K\\'F6ln\\\n\\lang0 Lyon\\\nEnd");
  EXPECT_EQ(Body("|IF(C.Country = 'France')|\\\r\nyes\\\r\n|ELSE|\\\r\nno\\\r\n|ENDIF|\\\r\n."),
            "no\\\r\n.");
  // A keyword is never read across one.
  EXPECT_EQ(Body("|C.City\\\n|"), "\\\\C.City\\\n\\\\");
}

// Loops in table rows as word processors write the rows: SCAN in a row's
// first cell and ENDSCAN in a row's last cell repeat whole rows, from the
// row's start to its end.
TEST_F(RealTemplates, AScanFromARowsFirstCellToItsLastCellRepeatsTheRow) {
  const std::string koeln = "\\lang0 K\\'F6ln", lyon = "\\lang0 Lyon";
  const std::string de = "\\lang0 Germany", fr = "\\lang0 France";
  struct Case {
    const char* writer;
    std::string body;
    std::string report;
  } cases[] = {
      // LibreOffice Writer: every row begins with its definition.
      {"Writer",
       "\\trowd\\cellx2000\\cellx4000\\pard\\intbl |SCAN(C)||C.City|\\cell "
       "|C.Country||ENDSCAN|\\cell\\row\\pard .",
       "\\trowd\\cellx2000\\cellx4000\\pard\\intbl " + koeln + "\\cell " + de +
           "\\cell\\row\\trowd\\cellx2000\\cellx4000\\pard\\intbl " + lyon + "\\cell " + fr +
           "\\cell\\row\\pard ."},
      // Word: rows after a table's first begin with a paragraph reset and
      // end with a group holding their definition.
      {"Word",
       "\\trowd\\cellx2000\\cellx4000\\pard\\intbl{A\\cell}{B\\cell}{\\trowd\\cellx2000\\cellx4000"
       "\\row}\\pard\\qr\\intbl{|SCAN(C)||C.City|\\cell}\\pard\\intbl{|C.Country||ENDSCAN|\\cell}"
       "{\\trowd\\cellx2000\\cellx4000\\row }\\pard .",
       "\\trowd\\cellx2000\\cellx4000\\pard\\intbl{A\\cell}{B\\cell}{\\trowd\\cellx2000\\cellx4000"
       "\\row}\\pard\\qr\\intbl{" +
           koeln + "\\cell}\\pard\\intbl{" + de +
           "\\cell}{\\trowd\\cellx2000\\cellx4000\\row }\\pard\\qr\\intbl{" + lyon +
           "\\cell}\\pard\\intbl{" + fr + "\\cell}{\\trowd\\cellx2000\\cellx4000\\row }\\pard ."},
      // A block of two rows per record; the space that ends "\\row" is
      // the row's.
      {"two rows",
       "\\trowd\\cellx9000\\pard\\intbl |SCAN(C)||C.City|\\cell\\row"
       "\\trowd\\cellx9000\\pard\\intbl |C.Country||ENDSCAN|\\cell\\row .",
       "\\trowd\\cellx9000\\pard\\intbl " + koeln + "\\cell\\row\\trowd\\cellx9000\\pard\\intbl " +
           de + "\\cell\\row \\trowd\\cellx9000\\pard\\intbl " + lyon +
           "\\cell\\row\\trowd\\cellx9000\\pard\\intbl " + fr + "\\cell\\row ."},
      // A scan around the row, as before.
      {"around", "|SCAN(C)|\\trowd\\cellx9000\\pard\\intbl |C.City|\\cell\\row |ENDSCAN|.",
       "\\trowd\\cellx9000\\pard\\intbl " + koeln + "\\cell\\row \\trowd\\cellx9000\\pard\\intbl " +
           lyon + "\\cell\\row ."},
      // In one cell of several: a list in the cell.
      {"in a cell",
       "\\trowd\\cellx2000\\cellx4000\\pard\\intbl |SCAN(C)||C.City|, |ENDSCAN|\\cell "
       "x\\cell\\row",
       "\\trowd\\cellx2000\\cellx4000\\pard\\intbl " + koeln + ", " + lyon +
           ", \\cell x\\cell\\row"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Body(c.body), c.report) << c.writer;
    EXPECT_TRUE(SplitRowWarnings(c.body).empty()) << c.writer;
  }
}

// With noeof, a scan over no records writes nothing: not even the row.
TEST_F(RealTemplates, ARowScanOverNoRecordsLeavesNoRow) {
  TMemoryDataSet none;
  none.SetName(u"N");
  none.AddField(u"City", TFieldType::ftString);
  report.SetTemplateBuffer(test::PipeTemplate(
      "\\trowd\\cellx9000\\pard\\intbl Head\\cell\\row"
      "\\trowd\\cellx9000\\pard\\intbl{\\b |SCAN(N), noeof||N.City||ENDSCAN|}\\cell\\row\\pard ."));
  TMemoryStream out;
  TDataSet* dataSets[] = {&none};
  report.ExecuteStream(dataSets, out);
  EXPECT_EQ(out.Bytes(),
            test::kTemplateHead + "\\trowd\\cellx9000\\pard\\intbl Head\\cell\\row\\pard .}");
}

// Other placements keep the scan where its keywords stand; one whose body
// holds a row's cell ends but not the row's end is what --check warns of.
TEST_F(RealTemplates, AScanThatBreaksARowIsWarnedOf) {
  const char* cases[] = {
      // From the first cell to the middle one.
      "\\trowd\\cellx1\\cellx2\\cellx3\\pard\\intbl |SCAN(C)|a\\cell b|ENDSCAN|\\cell "
      "c\\cell\\row",
      // A keyword after the closer in the last cell.
      "\\trowd\\cellx1\\cellx2\\pard\\intbl |SCAN(C)|a\\cell |ENDSCAN||C.City|\\cell\\row",
      // Opened before the table, closed inside a row.
      "|SCAN(C)|\\trowd\\cellx1\\cellx2\\pard\\intbl a\\cell |ENDSCAN|b\\cell\\row",
  };
  for (const char* body : cases) {
    EXPECT_EQ(SplitRowWarnings(body), std::vector<std::string>{"ENDSCAN"}) << body;
    // The report keeps the old placement: the row's first cell ends once
    // per record.
    const std::string out = Body(body);
    EXPECT_NE(out.find("\\row"), std::string::npos) << out;
  }
}

// A template saved in Cyrillic Windows is read and written in its own code
// page unless the caller sets one: its bytes, its values and its fonts of
// that page stay Cyrillic, while a symbol font keeps its own charset.
TEST_F(RealTemplates, ATemplateIsWrittenInTheCodePageItDeclares) {
  report.CreateVar(u"w", u"\u0416\u0443\u043a");  // Жук
  const std::string tpl =
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}"
      "{\\f1\\fcharset2 Symbol;}}\\f0 \\'c3\\'ee\\'f0\\'ee\\'e4: \\\\\\'ab\\'cc\\'e8\\'f0\\'bb\\\\ "
      "\\\\w\\\\}";
  auto run = [&] {
    report.SetTemplateBuffer(tpl);
    TMemoryStream out;
    report.ExecuteStream({}, out);
    return out.Bytes();
  };
  const std::string own = run();
  EXPECT_NE(own.find("{\\f0\\fcharset204 Arial;}{\\f1\\fcharset2 Symbol;}"), std::string::npos)
      << own;
  EXPECT_NE(own.find("\\'c3\\'ee\\'f0\\'ee\\'e4: \\lang0 \xCC\xE8\xF0 \\lang0 \xC6\xF3\xEA}"),
            std::string::npos)
      << own;
  // A page the caller sets wins: the letters it lacks are written as \u.
  report.SetCodePage(1252);
  const std::string western = run();
  EXPECT_NE(western.find("{\\f0\\fcharset0 Arial;}{\\f1\\fcharset2 Symbol;}"), std::string::npos)
      << western;
  EXPECT_NE(western.find("\\u1046"), std::string::npos) << western;
}

// Shift-JIS as Word writes it: every character escaped byte by byte. "ソ"
// is 83 5C, its trail byte a backslash's; it must neither close nor open a
// keyword, inside a string or outside, escaped or raw. Values of two bytes
// are written as escapes too.
TEST_F(RealTemplates, ADoubleByteCharacterIsOneCharacter) {
  report.CreateVar(u"w", u"\u30BD\u8868");  // ソ表, both with a 5C trail
  const std::string tpl =
      "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 "
      "\\'83\\'5c\\\\w\\\\ \\\\IIF(1=1, \"\\'83\\'5c\", \"x\")\\\\ \x83\x5c\\\\w\\\\}";
  report.SetTemplateBuffer(tpl);
  TMemoryStream out;
  report.ExecuteStream({}, out);
  const std::string& got = out.Bytes();
  EXPECT_EQ(got.find("IIF"), std::string::npos) << got;
  EXPECT_NE(got.find("\\f0 \\'83\\'5c\\lang0 \\'83\\'5C\\'95\\'5C \\lang0 \\'83\\'5C "
                     "\x83\x5c\\lang0 \\'83\\'5C\\'95\\'5C}"),
            std::string::npos)
      << got;
}

// A value printed in a font of another script (a Cyrillic font in a Western
// template) is written as \u escapes, which read the same in any font; one
// printed in a template that only declares such a font keeps the page's
// bytes.
TEST_F(RealTemplates, ValuesInAFontOfAnotherScriptAreWrittenAsUnicode) {
  report.CreateVar(u"v", u"Caf\u00E9");
  const std::string head =
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}"
      "{\\f1\\fcharset204 Arial Cyr;}{\\f2\\fcharset1 Arial;}}";
  auto run = [&](const std::string& body) {
    report.SetTemplateBuffer(head + body + "}");
    TMemoryStream out;
    report.ExecuteStream({}, out);
    return out.Bytes();
  };
  const std::string cyrillic = run("\\f1 \\\\v\\\\");
  EXPECT_NE(cyrillic.find("Caf\\u233 \\'E9"), std::string::npos) << cyrillic;
  for (const std::string body : {"\\f0 \\\\v\\\\", "\\f2 \\\\v\\\\", "\\f0 \\\\\\\\f1 \\\\v\\\\"}) {
    const std::string western = run(body);
    EXPECT_NE(western.find("Caf\\'E9"), std::string::npos) << western;
  }
}

}  // namespace
}  // namespace rtfreport
