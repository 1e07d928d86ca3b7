#include <sstream>
#include <vector>

#include "support/pass_support.h"
#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/engine/template/template_position.h>

namespace rtfreport {
namespace {

using test::ReadAndCopy;
using test::ReaderProbe;

int32_t PosOf(const std::string& s, const std::string& what, size_t from = 0) {
  return static_cast<int32_t>(s.find(what, from)) + 1;
}

// --- Byte access ------------------------------------------------------------------

TEST(ByteAccess, ControlBytesArePassedOverLineFeedsAndTabsAreNot) {
  ReaderProbe r;
  r.Load(std::string("a\r\x01\n\tb\r", 7));
  EXPECT_EQ(r->ReadTemplateByte(), 'a');
  EXPECT_EQ(r->LookAheadTemplate(4), std::u16string(u"\tb\x1a\x1a"));  // the line feed too
  EXPECT_EQ(r->ReadTemplateByte(), '\n');
  EXPECT_EQ(r->ReadTemplateByte(), '\t');
  EXPECT_EQ(r->ReadTemplateByte(), 'b');
  EXPECT_EQ(r->ReadTemplateByte(), '\r');  // the last byte, even a control byte
  EXPECT_EQ(r->Position(), 8);
  EXPECT_EQ(r->ReadTemplateByte(), 26);
  EXPECT_EQ(r->Position(), 8);  // no further
}

TEST(ByteAccess, LookAheadDecodesThroughTheCodePage) {
  ReaderProbe r;
  r.Load("\x80\xE9");
  EXPECT_EQ(r->LookAheadTemplate(2), u"\u20AC\u00E9");
  r.Settings().SetCodePage(1251);
  EXPECT_EQ(r->LookAheadTemplate(2), u"\u0402\u0439");
}

// --- Finding keywords ----------------------------------------------------------------

struct KeywordCase {
  const char* tpl;
  std::vector<std::string> raw;
};

TEST(Keywords, DelimitersQuotesAndAbandonment) {
  const KeywordCase cases[] = {
      {R"({\rtf1 Dear \\Name\\, hi})", {"Name"}},
      {R"({\rtf1 \'5cName\'5C and \\A\'5c})", {"Name", "A"}},
      {R"({\rtf1 \\Cust{\b omers}.Name\\})", {"Cust{\\b omers}.Name"}},
      {R"({\rtf1 \\\\ and \\*x})", {}},  // an empty keyword; "\\*" is no delimiter
      // A typed backslash inside a string belongs to it, in every quote group.
      {R"({\rtf1 \\F("a\\b")\\})", {R"(F("a\\b"))"}},
      {R"({\rtf1 \\F('a\\b')\\})", {R"(F('a\\b'))"}},
      {R"({\rtf1 \\F(`a\\b`)\\})", {R"(F(`a\\b`))"}},
      {R"({\rtf1 \\F(~a\\b~)\\})", {R"(F(~a\\b~))"}},
      {R"({\rtf1 \\F(\ldblquote a\\b\rdblquote )\\})", {R"(F(\ldblquote a\\b\rdblquote ))"}},
      {R"({\rtf1 \\F(\lquote a\\b\rquote )\\})", {R"(F(\lquote a\\b\rquote ))"}},
      {R"({\rtf1 \\F('a\\b\rquote )\\})", {R"(F('a\\b\rquote ))"}},
      {R"({\rtf1 \\F(\'93a\\b\'94)\\})", {R"(F(\'93a\\b\'94))"}},
      {"{\\rtf1 \\\\F(\x93"
       "a\\\\b\x94)\\\\}",
       {"F(\u201Ca\\\\b\u201D)"}},
      {R"({\rtf1 \\F(\'aba\\b\'bb)\\})", {R"(F(\'aba\\b\'bb))"}},
      {"{\\rtf1 \\\\F(\xAB"
       "a\\\\b\xBB)\\\\}",
       {"F(\u00ABa\\\\b\u00BB)"}},
      {R"({\rtf1 \\F("a\'5cb")\\})", {R"(F("a\'5cb"))"}},
      // Breaks inside a string are kept; outside they abandon the keyword,
      // and the scan resumes after its opening delimiter.
      {R"({\rtf1 \\F("a\par b")\\})", {R"(F("a\par b"))"}},
      {R"({\rtf1 \\A\par B\\C\\})", {"C"}},
      {R"({\rtf1 \\A\line B\\})", {}},
      {R"({\rtf1 \\A{\pict 00}\\K\\})", {"K"}},
      {R"({\rtf1 \\A{\*\fldinst X}\\K\\})", {"K"}},
      {R"({\rtf1 \\A)", {}},  // the template ends first
      // Escapes: hex and non-breaking space are taken whole.
      {R"({\rtf1 \\a\'e9\~b\\})", {R"(a\'e9\~b)"}},
  };
  for (const KeywordCase& c : cases) {
    ReaderProbe r;
    r.Load(c.tpl);
    EXPECT_EQ(r.ReadAll(), c.raw) << c.tpl;
    EXPECT_EQ(ReadAndCopy(c.tpl), c.tpl);  // nothing lost or changed
  }
}

TEST(Keywords, DoubleByteTrailsInsideAWholeGroupAreNoBraces) {
  // 0x96 0x7B is one character of 932 whose trail byte reads as "{".
  const std::string tpl = "{\\rtf1\\ansicpg932 {\\field{\\*\\fldinst X\x96\x7B}}\\\\K\\\\}";
  ReaderProbe r;
  r.Settings().SetCodePage(932);
  r.Load(tpl);
  EXPECT_EQ(r.ReadAll(), std::vector<std::string>{"K"});
}

TEST(Keywords, PositionsAfterAKeyword) {
  const std::string tpl = R"({\rtf1 x\'5cName\\y})";
  ReaderProbe r;
  r.Load(tpl);
  EXPECT_EQ(r->NextKeyword(), u"Name");
  EXPECT_EQ(r->KeywordPosition(), PosOf(tpl, "\\'5c"));
  EXPECT_EQ(r->Position(), PosOf(tpl, "y"));
}

TEST(Keywords, TenThousandUnitsAbandonAKeyword) {
  const std::string found = "{\\rtf1 \\\\" + std::string(9999, 'x') + "\\\\}";
  ReaderProbe r;
  r.Load(found);
  EXPECT_EQ(r.ReadAll(), std::vector<std::string>{std::string(9999, 'x')});

  // A quote mark counts by its bytes: 4 + 9996 reach the limit.
  const std::string quoted = "{\\rtf1 \\\\\\'93" + std::string(9996, 'x') + "\\'94\\\\}";
  r.Load(quoted);
  EXPECT_EQ(r.ReadAll(), std::vector<std::string>{});

  const std::string tooLong = "{\\rtf1 \\\\" + std::string(10000, 'x') + "\\\\}";
  r.Load(tooLong);
  EXPECT_EQ(r.ReadAll(), std::vector<std::string>{});
  EXPECT_EQ(ReadAndCopy(tooLong), tooLong);
}

TEST(Keywords, QuoteStateIsClearedWhenAKeywordIsAbandoned) {
  // The first keyword never closes its quote; the next one reads normally.
  const std::string tpl = "{\\rtf1 \\\\\"open\\\\" + std::string(10000, 'x') + "\\\\B\\\\}";
  ReaderProbe r;
  r.Load(tpl);
  EXPECT_EQ(r.ReadAll(), (std::vector<std::string>{"B"}));
}

// --- Groups taken over whole ------------------------------------------------------

TEST(WholeGroups, FieldsPicturesAndObjectsAreNeverSearched) {
  const std::string field =
      R"({\rtf1 {\field{\*\fldinst HYPERLINK "\\A\\"}{\fldrslt \\B\\}}\\C\\})";
  ReaderProbe r;
  r.Load(field);
  EXPECT_EQ(r.ReadAll(), (std::vector<std::string>{"C"}));
  EXPECT_EQ(ReadAndCopy(field), field);

  // Form fields processed: keywords in the result are found, the
  // instruction is still taken whole.
  VUdOROOptions forms = DefaultReportOptions;
  forms.Include(qoProcessFormFields);
  r.Load(field, forms);
  EXPECT_EQ(r.ReadAll(), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(ReadAndCopy(field, forms), field);

  for (const char* tpl :
       {R"({\rtf1 {\pict \\A\\}\\K\\})", R"({\rtf1 {\object \\A\\}\\K\\})",
        R"({\rtf1 {\shprslt \\A\\}\\K\\})", R"({\rtf1 {\*\fldinst \\A\\}\\K\\})"}) {
    r.Load(tpl);
    EXPECT_EQ(r.ReadAll(), (std::vector<std::string>{"K"})) << tpl;
  }
  // Only whole words: "\pictprop" is no picture.
  r.Load(R"({\rtf1 {\pictprop \\A\\}})");
  EXPECT_EQ(r.ReadAll(), (std::vector<std::string>{"A"}));
}

TEST(WholeGroups, BinaryDataAndEscapedBracesDoNotCount) {
  // The five data bytes hold a brace and a typed backslash.
  const std::string bin = std::string("{\\rtf1 {\\pict\\bin5 }\\\\{x}\\\\K\\\\}");
  ReaderProbe r;
  r.Load(bin);
  EXPECT_EQ(r.ReadAll(), (std::vector<std::string>{"K"}));
  EXPECT_EQ(r.Records(), "cmStart@1 cmText@8 cmGroupText@" +
                             std::to_string(PosOf(bin, "}\\\\K") + 1) + " cmText@" +
                             std::to_string(bin.size() + 1) + " cmEnd@" +
                             std::to_string(bin.size() + 1));
  EXPECT_EQ(ReadAndCopy(bin), bin);

  // An escaped brace inside a field instruction does not open a group.
  r.Load(R"({\rtf1 {\*\fldinst A\{B}\\K\\})");
  EXPECT_EQ(r.ReadAll(), (std::vector<std::string>{"K"}));
  // A group running to the end of the template ends there.
  r.Load(R"({\rtf1 {\pict 0102)");
  EXPECT_EQ(r.ReadAll(), std::vector<std::string>{});
}

// --- Tables ------------------------------------------------------------------------

TEST(Tables, RowsTableParagraphsAndParagraphResets) {
  struct Case {
    std::string tpl;
    std::string records;  // with $ = position of "\trowd", & = "\intbl", ^ = after "\row",
                          // ~ = after "\pard", ! = the end
  } cases[] = {
      {R"({\rtf1 A\trowd\cellx9 \intbl B\cell\row\pard C})",
       "cmStart@1 cmText@$ cmTableStart@$ cmText@& cmTableStart@& cmText@^ cmTableEnd@^ cmText@! "
       "cmEnd@!"},
      {R"({\rtf1 \intbl A\cell\pard B})",
       "cmStart@1 cmText@& cmTableStart@& cmText@~ cmTableEnd@~ cmText@! cmEnd@!"},
      // Any word starting with "pard" ends the table.
      {R"({\rtf1 \intbl A\cell\pardirnatural B})",
       "cmStart@1 cmText@& cmTableStart@& cmText@~ cmTableEnd@~ cmText@! cmEnd@!"},
      // Inside an open row a paragraph reset is just text.
      {R"({\rtf1 \trowd \intbl A\cell\pard B\cell\row})",
       "cmStart@1 cmText@$ cmTableStart@$ cmText@& cmTableStart@& cmText@^ cmTableEnd@^ cmText@! "
       "cmEnd@!"},
      // "\rowd" and "\trowdx" are not table words.
      {R"({\rtf1 \rowd\trowdx A})", "cmStart@1 cmText@! cmEnd@!"},
  };
  for (const Case& c : cases) {
    auto at = [&](const char* word, int add) { return std::to_string(PosOf(c.tpl, word) + add); };
    std::string expected;
    for (char ch : c.records) {
      switch (ch) {
        case '$':
          expected += at("\\trowd", 0);
          break;
        case '&':
          expected += at("\\intbl", 0);
          break;
        case '^':
          expected += at("\\row", 4);
          break;
        case '~':
          expected += at("\\pard", 5);
          break;
        case '!':
          expected += std::to_string(c.tpl.size() + 1);
          break;
        default:
          expected += ch;
      }
    }
    ReaderProbe r;
    r.Load(c.tpl);
    r.ReadAll();
    EXPECT_EQ(r.Records(), expected) << c.tpl;
    EXPECT_EQ(ReadAndCopy(c.tpl), c.tpl);
  }
}

TEST(Tables, TableStateAndItsResetBetweenRuns) {
  ReaderProbe r;
  r.Load(R"({\rtf1 \trowd \intbl A\cell)");
  r.ReadAll();
  EXPECT_TRUE(r->InTable());
  EXPECT_TRUE(r->TableRowOpen());
  // The next template starts with no row open, so its paragraph reset ends
  // its table.
  r.Load(R"({\rtf1 \intbl A\cell\pard B})");
  r.ReadAll();
  EXPECT_NE(r.Records().find("cmTableEnd"), std::string::npos);
  EXPECT_FALSE(r->InTable());
}

TEST(Tables, ControlBytesBeforeACommandThatCopiesNothingAreKept) {
  const std::string tpl = "{\\rtf1 A\r\\trowd\\cellx9\r\\intbl B\\cell\\row}";
  EXPECT_EQ(ReadAndCopy(tpl), tpl);
}

// --- Boundaries and skip counts ----------------------------------------------------

TEST(Scan, BreakWordsMarkTheLastBoundary) {
  struct Case {
    const char* tpl;
    const char* boundary;  // nullptr: none
  } cases[] = {
      {R"({\rtf1 A\par B\\K\\})", "\\par"},   {R"({\rtf1 A\line B\\K\\})", "\\line"},
      {R"({\rtf1 A\cell B\\K\\})", "\\cell"}, {R"({\rtf1 A\page B\\K\\})", "\\page"},
      {R"({\rtf1 A\sect B\\K\\})", "\\sect"}, {R"({\rtf1 \row B\\K\\})", "\\row"},
      {R"({\rtf1 A\pard B\\K\\})", nullptr},  {R"({\rtf1 A\sectd\pagebb\cellx1 B\\K\\})", nullptr},
  };
  for (const Case& c : cases) {
    ReaderProbe r;
    r.Load(c.tpl);
    ASSERT_EQ(r->NextKeyword(), u"K") << c.tpl;
    EXPECT_EQ(r->LastBoundary(), c.boundary ? PosOf(c.tpl, c.boundary) : -1) << c.tpl;
  }
}

TEST(Scan, SkipCountFollowsGroupsAndSkipCountWords) {
  ReaderProbe r;
  r.Load(R"({\rtf1 {\uc2 a{\uc0 b}\\K\\}\\L\\})");
  EXPECT_EQ(r->UnicodeSkipCount(), 1);
  r->NextKeyword();
  EXPECT_EQ(r->UnicodeSkipCount(), 2);
  EXPECT_EQ(r->SkipCountStack().Count(), 2);
  r->NextKeyword();
  EXPECT_EQ(r->UnicodeSkipCount(), 1);
  EXPECT_EQ(r->SkipCountStack().Count(), 1);

  // An unbalanced "}" pops an empty stack: 0.
  r.Load("}}\\\\K\\\\");
  r->NextKeyword();
  EXPECT_EQ(r->UnicodeSkipCount(), 0);
  // An escaped brace is no group.
  r.Load(R"({\rtf1 \{\uc3 \\K\\})");
  r->NextKeyword();
  EXPECT_EQ(r->SkipCountStack().Count(), 1);
  EXPECT_EQ(r->UnicodeSkipCount(), 3);
  // Digits beyond 32 bits are the platform's conversion error.
  r.Load(R"({\rtf1 \uc999999999999 x})");
  EXPECT_THROW_MSG(r.ReadAll(), EConvertError, "'999999999999' is not a valid integer value");
}

// --- Absorbing a block keyword's paragraph -------------------------------------------

TEST(Absorb, OnlyAKeywordAloneInItsParagraphTakesTheParagraphMark) {
  struct Case {
    const char* tpl;
    bool absorbed;
    const char* trailing;
  } cases[] = {
      {R"(\par \\IF\\\par X)", true, ""},
      {R"(\par {\b \\IF\\}\par X)", true, "}"},
      {R"(\par\pard\plain \\IF\\ \b0\par X)", true, " \\b0"},
      {R"(\\IF\\\par X)", true, ""},  // no boundary before: alone
      {R"(\par Text \\IF\\\par X)", false, ""},
      {R"(\par \'e9\\IF\\\par X)", false, ""},
      {R"(\par \\IF\\ more\par X)", false, ""},
      {R"(\par \\IF\\ \'e9\par X)", false, ""},
      {R"(\par \\IF\\\pard\par1 X)", false, ""},  // neither "\pard" nor "\par1" is a mark
      {R"(\par \\IF\\\pard X)", false, ""},
  };
  for (const Case& c : cases) {
    const std::string tpl = c.tpl;
    ReaderProbe r;
    r.Load(tpl);
    ASSERT_EQ(r->NextKeyword(), u"IF") << tpl;
    const int32_t after = r->Position();
    const int32_t stack = r->SkipCountStack().Count();
    EXPECT_EQ(ToUtf8(r->AbsorbKeywordParagraph()), c.trailing) << tpl;
    if (c.absorbed) {
      const int32_t mark = PosOf(tpl, "\\par", after - 1);
      EXPECT_EQ(r->Position(), PosOf(tpl, "X")) << tpl;  // past "\par" and its space
      EXPECT_EQ(r->LastBoundary(), mark) << tpl;
    } else {
      EXPECT_EQ(r->Position(), after) << tpl;
      EXPECT_EQ(r->SkipCountStack().Count(), stack) << tpl;  // nothing counted twice
    }
  }
}

TEST(Absorb, AnAbsorbedBraceClosesItsGroupOnce) {
  ReaderProbe r;
  r.Load(R"(\par {\uc0 \\IF\\}\par X)");
  r->NextKeyword();
  EXPECT_EQ(r->SkipCountStack().Count(), 1);
  EXPECT_EQ(r->UnicodeSkipCount(), 0);
  EXPECT_EQ(r->AbsorbKeywordParagraph(), u"}");
  EXPECT_EQ(r->SkipCountStack().Count(), 0);
  EXPECT_EQ(r->UnicodeSkipCount(), 1);
}

// --- Describing a template position -------------------------------------------------

TEST(TemplatePosition, ParagraphNumberAndVisibleTextAroundAPosition) {
  const std::string tpl =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\info{\\title T}}\\pard First\\par\r\n"
      "Second {\\b para}\\cell "
      "Dear \\\\Customer.Nmae\\\\, thank{\\*\\bkmkstart x} you\\par Last}";
  const TCodePage& cp = CodePage1252();
  EXPECT_EQ(DescribeTemplatePosition(tpl, PosOf(tpl, "\\\\Customer"), cp),
            u"paragraph 3: Dear \\Customer.Nmae\\, thank you");
  EXPECT_EQ(DescribeTemplatePosition(tpl, PosOf(tpl, "First"), cp), u"paragraph 1: First");
  EXPECT_EQ(DescribeTemplatePosition(tpl, PosOf(tpl, "para"), cp), u"paragraph 2: Second para");
  EXPECT_EQ(DescribeTemplatePosition(tpl, PosOf(tpl, "Last"), cp), u"paragraph 4: Last");
  EXPECT_EQ(DescribeTemplatePosition(tpl, 0, cp), u"");
  EXPECT_EQ(DescribeTemplatePosition(tpl, static_cast<int32_t>(tpl.size()) + 1, cp), u"");
}

TEST(TemplatePosition, LongParagraphsAreCutAndEscapesDecoded) {
  const std::string tpl = "{\\rtf1 " + std::string(100, 'a') + " \\'e9\\u8364?x\r\n \\\\K\\\\ " +
                          std::string(100, 'b') + "}";
  EXPECT_EQ(DescribeTemplatePosition(tpl, PosOf(tpl, "\\\\K"), CodePage1252()),
            u"paragraph 1: \u2026" + std::u16string(25, u'a') + u" \u00E9\u20ACx \\K\\ " +
                std::u16string(46, u'b') + u"\u2026");
}

TEST(TemplatePosition, DoubleByteCharactersAreShownWhole) {
  // 0x83 0x5C is one character of 932 whose trail byte is a backslash.
  const std::string tpl = "{\\rtf1 A\x83\x5c\\par B \\\\K\\\\ \\'83\\'5c}";
  EXPECT_EQ(DescribeTemplatePosition(tpl, PosOf(tpl, "\\\\K"), TCodePage(932)),
            u"paragraph 2: B \\K\\ \u30BD");
}

TEST(TemplatePosition, ARunRecordsWhereItsFailingKeywordStandsAndTheNextRunResetsIt) {
  const std::string tpl = "{\\rtf1 Hello\\par Dear \\\\SCAN(Nmae)\\\\, thank you\\par}";
  VUdORO report;
  report.SetTemplateBuffer(tpl);
  TMemoryStream out;
  EXPECT_THROW_MSG(report.ExecuteStream({}, out), EIllegalScanUse, "Scan Alias not found: Nmae");
  EXPECT_EQ(report.LastErrMsg(), u"Scan Alias not found: Nmae");
  EXPECT_EQ(report.LastErrPosition(), PosOf(tpl, "\\\\SCAN"));
  EXPECT_EQ(report.LastErrContext(), u"paragraph 2: Dear \\SCAN(Nmae)\\, thank you");

  report.SetTemplateBuffer("{\\rtf1 Hello\\par Dear \\\\x\\\\, thank you\\par}");
  report.ExecuteStream({}, out);
  EXPECT_EQ(report.LastErrPosition(), 0);
  EXPECT_EQ(report.LastErrContext(), u"");

  // A failure in pass 2 names the keyword that ran.
  const std::string run = "{\\rtf1 A\\par \\\\UPPER(Nope.x)\\\\\\par}";
  report.SetTemplateBuffer(run);
  EXPECT_THROW(report.ExecuteStream({}, out), EIllegalFunctionUse);
  EXPECT_EQ(report.LastErrPosition(), PosOf(run, "\\\\UPPER"));

  // A failure that has no keyword has no position.
  report.SetTemplateBuffer(std::string("not rtf"));
  EXPECT_THROW(report.ExecuteStream({}, out), EBadRtfFormat);
  EXPECT_EQ(report.LastErrPosition(), 0);
  EXPECT_EQ(report.LastErrContext(), u"");
}

}  // namespace
}  // namespace rtfreport
