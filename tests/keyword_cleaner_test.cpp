#include "support/pass_support.h"
#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>

namespace rtfreport {
namespace {

// A reader whose skip count a "\ucN" word in its template set.
class CleanerProbe : public test::ReaderProbe {
 public:
  explicit CleanerProbe(int32_t skipCount = 1) {
    Load("\\uc" + std::to_string(skipCount) + " ");
    Reader().NextKeyword();
  }
  void CleanKeyword(std::u16string_view raw, std::u16string& text, std::u16string& codes) {
    Reader().CleanKeyword(raw, text, codes);
  }
  int32_t skipCount() { return Reader().UnicodeSkipCount(); }
  const TQvIntStack& stack() { return Reader().SkipCountStack(); }
};

struct CleanCase {
  const char16_t* raw;
  const char16_t* text;
  const char16_t* codes;
  int32_t skipCount = 1;  // FUnicodeSkipCount when cleaning starts
};

TEST(CleanKeyword, TextAndCodes) {
  const CleanCase cases[] = {
      // Spaces go, except inside brackets and quotes.
      {u"Customers.[Company Name]", u"Customers.Company Name", u""},
      {u" SCAN ( Customers ) ", u"SCAN(Customers)", u""},
      {u"IIF(a = 1, \"x [y] z\", 'p q')", u"IIF(a=1,\"x [y] z\",'p q')", u""},
      {u"F(`a b`, ~c d~, \u00ABe f\u00BB)", u"F(`a b`,~c d~,\u00ABe f\u00BB)", u""},
      {u"F(\"a b)", u"F(\"a b)", u""},  // an unclosed string runs to the end
      // Formatting inside a keyword goes to the codes.
      {u"Cust{\\b omers}.Name", u"Customers.Name", u"{\\b }"},
      {u"\\b Customers\\b0 .Name", u"Customers.Name", u"\\b \\b0 "},
      {u"F(\"a\\par b\")", u"F(\"ab\")", u"\\par "},
      {u"A^B\tC", u"ABC", u"^\t"},
      {u"{\\*\\pn \\pnlvlblt{\\pntxtb X}}Name", u"Name", u"{\\*\\pn \\pnlvlblt{\\pntxtb X}}"},
      {u"{\\*\\pnseclvl1{\\pntxta .}}Name", u"Name", u"{\\*\\pnseclvl1{\\pntxta .}}"},
      // Control words end where RTF ends them: text after a symbol stays.
      {u"Na\\-me", u"Name", u"\\-"},
      {u"\\fs24Name", u"Name", u"\\fs24"},
      {u"\\b\\i0 x", u"x", u"\\b\\i0 "},
      // Escaped characters and hexadecimal escapes.
      {u"\\\\a\\{b\\}c\\~d", u"\\a{b}cd", u""},
      {u"Caf\\'e9\\'00", u"Caf\u00E9", u""},
      {u"\\'zz9", u"9", u""},
      {u"A\\'{\\b B}", u"AB", u"{\\b }"},       // a broken escape takes no brace
      {u"A\\bin3 {x}B", u"AB", u"\\bin3 {x}"},  // binary data goes to the codes unread
      // Quote words.
      {u"F(\\ldblquote a b\\rdblquote )", u"F(\u201Ca b\u201D)", u""},
      {u"F(\\lquote a b\\rquote )", u"F('a b')", u""},
      {u"\\lquotes", u"", u"\\lquotes"},
      // Characters beyond Latin and Cyrillic are text too.
      {u"\u201CHello world\u201D", u"\u201CHello world\u201D", u""},
      {u"\u05E9\u05DD", u"\u05E9\u05DD", u""},
      // Unicode characters with their fallbacks skipped.
      {u"\\u8364 ?x", u"\u20ACx", u""},
      {u"\\u8364\\'80x", u"\u20ACx", u""},
      {u"\\uc0 \\u8364 x", u"\u20ACx", u"\\uc0 "},
      {u"\\u8364 x", u"\u20ACx", u"", 0},
      {u"\\uc2\\u8364\\'80\\'80x", u"\u20ACx", u"\\uc2"},
      {u"\\u8364 \\b ?x", u"\u20ACx", u"\\b "},  // codes are not counted
      {u"\\u8364\\'00?x", u"\u20ACx", u""},      // nor is a zero escape
      {u"\\u8364\\u8364??", u"\u20AC?", u""},    // a Unicode character is a unit
      {u"\\u-4064?", u"\uF020", u""},            // negative: above U+7FFF
      {u"\\u70000 ?", u"\u1170", u""},           // modulo 65536
      {u"\\ul Name\\ulnone", u"Name", u"\\ul \\ulnone"},
  };
  for (const CleanCase& c : cases) {
    CleanerProbe r(c.skipCount);
    std::u16string text, codes;
    r.CleanKeyword(c.raw, text, codes);
    EXPECT_EQ(ToUtf8(text), ToUtf8(c.text)) << ToUtf8(c.raw);
    EXPECT_EQ(ToUtf8(codes), ToUtf8(c.codes)) << ToUtf8(c.raw);
  }
}

TEST(CleanKeyword, BoldPartsReadTheSameAsPlain) {
  CleanerProbe r;
  std::u16string plain, bold, codes;
  r.CleanKeyword(u"Customers.CompanyName", plain, codes);
  r.CleanKeyword(u"{\\b Custom}ers.{\\i\\ul Company}Name", bold, codes);
  EXPECT_EQ(plain, bold);
  EXPECT_EQ(codes, u"{\\b }{\\i\\ul }");
}

TEST(CleanKeyword, BracesAndSkipCountWordsUpdateTheReaderState) {
  CleanerProbe r;
  std::u16string text, codes;
  r.CleanKeyword(u"{\\uc0 A", text, codes);
  EXPECT_EQ(r.skipCount(), 0);
  EXPECT_EQ(r.stack().Count(), 1);
  r.CleanKeyword(u"B}", text, codes);
  EXPECT_EQ(r.skipCount(), 1);
  EXPECT_EQ(r.stack().Count(), 0);
  r.CleanKeyword(u"}", text, codes);  // unbalanced
  EXPECT_EQ(r.skipCount(), 0);
  // A legacy numbering group is balanced by itself.
  CleanerProbe n;
  n.CleanKeyword(u"{\\*\\pn\\uc2 x}y", text, codes);
  EXPECT_EQ(n.skipCount(), 1);
  EXPECT_EQ(n.stack().Count(), 0);
}

TEST(CleanKeyword, NumbersBeyond32BitsFail) {
  CleanerProbe r;
  std::u16string text, codes;
  EXPECT_THROW_MSG(r.CleanKeyword(u"\\u99999999999 x", text, codes), EConvertError,
                   "'99999999999' is not a valid integer value");
}

TEST(CleanKeyword, HexadecimalEscapesUseTheReportCodePage) {
  const struct {
    int32_t page;
    const char16_t* raw;
    const char16_t* text;
  } cases[] = {
      {1251, u"\\'c8\\'ec\\'ff", u"\u0418\u043C\u044F"},
      // A lead byte's escape and its trail byte's are one character, even
      // across the line feed the template reader keeps between them.
      {932, u"\\'83\\'5c\\'83\n\\'5c\\'41", u"\u30BD\u30BDA"},
  };
  for (const auto& c : cases) {
    CleanerProbe r;
    r.Settings().SetCodePage(c.page);
    std::u16string text, codes;
    r.CleanKeyword(c.raw, text, codes);
    EXPECT_EQ(text, c.text) << c.page;
    EXPECT_EQ(codes, u"") << c.page;
  }
}

// --- Quote tests ---------------------------------------------------------------------

TEST(QuoteTests, OpeningClosingAndLiterals) {
  VUdORO r;
  for (char16_t ch : {u'"', u'\'', u'`', u'~', u'\u00AB', u'\u00BB', u'\u201C', u'\u201D',
                      u'\u201E', u'\u2018', u'\u2019', u'\u201A'})
    EXPECT_TRUE(r.IsQuoteChar(ch)) << static_cast<int>(ch);
  for (char16_t ch : {u'a', u'[', u'\u2039', u'\u300C'})
    EXPECT_FALSE(r.IsQuoteChar(ch)) << static_cast<int>(ch);

  struct Close {
    char16_t open, ch;
    bool closes;
  } closes[] = {
      {u'"', u'"', true},
      {u'"', u'\'', false},
      {u'\'', u'\'', true},
      {u'`', u'`', true},
      {u'~', u'~', true},
      {u'\u00AB', u'\u00BB', true},
      {u'\u00BB', u'\u00BB', true},
      {u'\u00AB', u'\u00AB', false},
      {u'\u201C', u'\u201D', true},
      {u'\u201D', u'\u201D', true},
      {u'\u201C', u'\u201C', false},
      // German „…“ and ‚…‘, Scandinavian »…«, autocorrected ‘…’ and 'x’.
      {u'\u201E', u'\u201C', true},
      {u'\u201E', u'\u201D', true},
      {u'\u201E', u'\u201E', false},
      {u'\u201A', u'\u2018', true},
      {u'\u00BB', u'\u00AB', true},
      {u'\u2018', u'\u2019', true},
      {u'\u2018', u'\'', true},
      {u'\'', u'\u2019', true},
      {u'\u2018', u'\u2018', false},
      {u'a', u'a', false},
  };
  for (const Close& c : closes)
    EXPECT_EQ(r.IsClosingQuote(c.open, c.ch), c.closes) << static_cast<int>(c.open);

  struct Literal {
    const char16_t* s;
    bool literal;
  } literals[] = {
      {u"\"a\"", true},
      {u"\"\"", false},
      {u"'it''s'", false},
      {u"\u201Cx\u201D", true},
      {u"\u00ABx\u00BB", true},
      {u"\u00BBx\u00BB", true},
      {u"\"a'", false},
      {u"a", false},
      {u"\"a\" + \"b\"", false},
      {u"\u201Edd.mm\u201C", true},
      {u"\u2018dd.mm\u2019", true},
      {u"\u201EM\u00FCller\u2019s\u201C", true},  // an apostrophe inside stays text
  };
  for (const Literal& l : literals) EXPECT_EQ(r.IsQuotedLiteral(l.s), l.literal) << ToUtf8(l.s);
}

}  // namespace
}  // namespace rtfreport
