#include "platform/codepage.h"

#include "support/test_support.h"

namespace rtfreport {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(CodePage, EveryByteOfEverySupportedPageRoundTrips) {
  const std::string all = AllBytes();
  for (int32_t number : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    SCOPED_TRACE(number);
    const TCodePage page(number);
    EXPECT_EQ(page.Number(), number);
    const std::u16string text = page.Decode(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(page.Encode(text), all);
    for (int b = 0; b < 256; ++b) {
      uint8_t back = 0;
      EXPECT_TRUE(page.FromUnicode(page.ToUnicode(static_cast<uint8_t>(b)), back)) << b;
      EXPECT_EQ(back, b);
    }
    // ASCII is ASCII on every page.
    EXPECT_EQ(page.Decode("{\\rtf1 Az~}"), u"{\\rtf1 Az~}");
  }
}

TEST(CodePage, MappingsComeFromThePage) {
  const TCodePage& w = CodePage1252();
  EXPECT_EQ(w.ToUnicode(0x80), u'\u20AC');  // euro sign
  EXPECT_EQ(w.ToUnicode(0x93), u'\u201C');  // left double quotation mark
  EXPECT_EQ(w.ToUnicode(0xE9), u'\u00E9');
  // Undefined in 1252: the same-numbered code point, both ways.
  EXPECT_EQ(w.ToUnicode(0x81), u'\u0081');
  EXPECT_EQ(w.Encode(u"\u0081"), "\x81");
  EXPECT_EQ(w.Encode(u"\u20AC\u201D"), "\x80\x94");

  const TCodePage cyrillic(1251);
  EXPECT_EQ(cyrillic.Decode("\xC0\xE1\xFF"), u"\u0410\u0431\u044F");
  EXPECT_EQ(cyrillic.Encode(u"\u041F\u0440\u0438\u0432\u0435\u0442"), "\xCF\xF0\xE8\xE2\xE5\xF2");
  // The same character has different bytes on different pages.
  EXPECT_EQ(cyrillic.Encode(u"\u00E9"), "?");
  EXPECT_EQ(TCodePage(1250).Encode(u"\u0160"), "\x8A");
}

TEST(CodePage, CharactersThePageLacksBecomeQuestionMarks) {
  const TCodePage& w = CodePage1252();
  uint8_t byte = 0;
  EXPECT_FALSE(w.FromUnicode(u'\u0416', byte));
  EXPECT_TRUE(w.FromUnicode(u'?', byte));
  EXPECT_EQ(byte, '?');
  struct Case {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"a\u0416b", "a?b"},
      {u"\u4E2D\u6587", "??"},
      {u"x\U0001F600y", "x?y"},            // a surrogate pair is one character
      {std::u16string(u"\xD800z"), "?z"},  // a lone surrogate
      {std::u16string(u"z\xDC00"), "z?"},
      {std::u16string(1, u'\0'), std::string(1, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(w.Encode(c.text), c.bytes) << ToUtf8(c.text);

  std::string out = "{";
  w.EncodeAppend(u"caf\u00E9\u0416", out);
  EXPECT_EQ(out, "{caf\xE9?");
}

TEST(CodePage, UnsupportedNumbers) {
  for (int32_t number : {0, 437, 850, 932, 1249, 1259, 65001, -1252})
    EXPECT_THROW_MSG(TCodePage{number}, Exception,
                     "Unsupported code page: " + std::to_string(number));
  EXPECT_EQ(&CodePage1252(), &CodePage1252());
  EXPECT_EQ(TCodePage().Number(), 1252);
}

}  // namespace
}  // namespace rtfreport
