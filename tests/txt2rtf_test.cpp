#include "support/test_support.h"
#include <rtfreport/engine/render/txt2rtf.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/codepage.h>

namespace rtfreport {
namespace {

struct RtfCase {
  int codePage;
  bool unicode;
  std::u16string text;
  std::string rtf;
};

TEST(Txt2Rtf, Cases) {
  const RtfCase cases[] = {
      {1252, false, u"", ""},
      {1252, false, u"plain text 123", "plain text 123"},
      {1252, false, u"a{b}\\c", "a\\{b\\}\\\\c"},
      {1252, false, u"\\par", "\\\\par"},
      // Typed control characters become their control words; a line feed
      // after a CR and any other control character pass as they are.
      {1252, false, u"a\tb\vc\fd\r\ne", "a\\tab b\\line c\\page d\\par \ne"},
      // A line ends at a lone line feed or CR as at the pair.
      {1252, false, u"one\ntwo\rthree\n\n", "one\\par \ntwo\\par three\\par \n\\par \n"},
      {1252, false, u"\nx", "\\par \nx"},
      {1252, false, std::u16string(u"\x01\x1F\0x", 4), std::string("\x01\x1F\0x", 4)},
      // 128..255 under 1252: the code itself, with or without Unicode.
      {1252, false, u"caf\u00E9", "caf\\'E9"},
      {1252, true, u"caf\u00E9", "caf\\'E9"},
      {1252, false, u"\u0080\u00FF", "\\'80\\'FF"},
      // Above 255 under 1252: the page's byte, or a \u escape with "?" as
      // fallback when it has none ...
      {1252, false, u"\u20AC\u0430", "{\\uc1 \x80\\u1072 \\'3F}"},
      {1252, false, u"\u0141\u00F3d\u017A", "{\\uc1 \\u321 \\'3F\\'F3d\\u378 \\'3F}"},
      // ... or, with Unicode, always an escape with the page's byte as
      // fallback, in one \uc1 group.
      {1252, true, u"5\u20AC", "{\\uc1 5\\u8364 \\'80}"},
      {1252, true, u"\u0430", "{\\uc1 \\u1072 \\'3F}"},
      // A surrogate pair is two units for \u.
      {1252, false, u"\U0001F600!", "{\\uc1 \\u55357 \\'3F\\u56832 \\'3F!}"},
      {1252, true, u"\U0001F600", "{\\uc1 \\u55357 \\'3F\\u56832 \\'3F}"},
      // Cyrillic output page: Cyrillic letters are the page's bytes.
      {1251, true, u"\u0430", "{\\uc1 \\u1072 \\'E0}"},
      {1251, true, u"x \u0430{\u0416}", "{\\uc1 x \\u1072 \\'E0\\{\\u1046 \\'C6\\}}"},
      {1251, false, u"\u0430\u0416", "\xE0\xC6"},
      // Latin-1 letters under 1251: \'E9 would read as a Cyrillic letter, so
      // a letter the page has is written as its byte, one it lacks as above
      // 255.
      {1251, false, u"\u00AB\u00BB", "\\'AB\\'BB"},
      {1251, true, u"caf\u00E9", "{\\uc1 caf\\u233 \\'3F}"},
      {1251, false, u"caf\u00E9", "{\\uc1 caf\\u233 \\'3F}"},
      // A double-byte page: a two-byte character as escapes of its bytes
      // (the trail of "\u30BD" is a backslash's), or as \u with both bytes
      // as fallback; half-width katakana are one byte.
      {932, false, u"\u30BD\u8868", "\\'83\\'5C\\'95\\'5C"},
      {932, false, u"\uFF71x", "\xB1x"},
      {932, true, u"\u30BDa", "{\\uc1 \\uc2\\u12477 \\'83\\'5C\\uc1 a}"},
      {936, false, u"\u00E9\u4E2D", "\\'A8\\'A6\\'D6\\'D0"},
  };
  for (const RtfCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.codePage << (c.unicode ? " unicode " : " ") << ToUtf8(c.text));
    std::string out = "kept:";
    AppendTxt2Rtf(out, c.text, TCodePage(c.codePage), c.unicode);
    EXPECT_EQ(out, "kept:" + c.rtf);
  }
}

// Plain text is scanned several characters at a time: a character that
// needs escaping must be found wherever it stands in a long text.
TEST(Txt2Rtf, EscapesAnywhereInALongText) {
  const TCodePage page(1252);
  for (char16_t special : {u'\\', u'{', u'}', u'\t', u'\x1F', u'\x7F', u'\x80', u'\u00E9',
                           u'\u20AC', u'\u0430', u'\uFFFF'}) {
    std::string alone;
    AppendTxt2Rtf(alone, std::u16string(1, special), page, false);
    // A \u escape puts the whole text in one group.
    const bool group = alone.starts_with("{\\uc1 ");
    if (group) alone = alone.substr(6, alone.size() - 7);
    // Short texts too: their last units are checked as a block of their own.
    for (size_t length : {1, 2, 3, 7, 8, 9, 15, 16, 17, 40}) {
      for (size_t at = 0; at < length; ++at) {
        std::u16string text(length, u'a');
        text[at] = special;
        std::string out;
        AppendTxt2Rtf(out, text, page, false);
        const std::string inner = std::string(at, 'a') + alone + std::string(length - 1 - at, 'a');
        EXPECT_EQ(out, group ? "{\\uc1 " + inner + "}" : inner)
            << "U+" << std::hex << static_cast<int>(special) << " at " << std::dec << at << " of "
            << length;
      }
    }
  }
}

// Text for a font of another script: every character from 128 on as \u,
// the page's bytes (or "?") as fallback.
TEST(Txt2Rtf, AllUnicodeEscapesEveryLetter) {
  std::string out;
  AppendTxt2Rtf(out, u"Caf\u00E9 \u20AC\u0430", TCodePage(1252), false, true);
  EXPECT_EQ(out, "{\\uc1 Caf\\u233 \\'E9 \\u8364 \\'80\\u1072 \\'3F}");
  out.clear();
  AppendTxt2Rtf(out, u"plain", TCodePage(1252), false, true);
  EXPECT_EQ(out, "plain");
}

TEST(Txt2Rtf, TakesTheReportsCodePageAndUnicodeSetting) {
  VUdORO report;
  EXPECT_EQ(txt2rtf(report, u"{\u0430}"), "{\\uc1 \\{\\u1072 \\'3F\\}}");
  report.SetCodePage(1251);
  EXPECT_EQ(txt2rtf(report, u"{\u0430}"), "\\{\xE0\\}");
  report.SetUnicodeByDefault(true);
  EXPECT_EQ(txt2rtf(report, u"{\u0430}"), "{\\uc1 \\{\\u1072 \\'E0\\}}");
}

}  // namespace
}  // namespace rtfreport
