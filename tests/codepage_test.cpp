#include <iterator>
#include <string>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/platform/codepage.h>

namespace rtfreport {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

constexpr int32_t kDoubleBytePages[] = {932, 936, 949, 950};

std::vector<int32_t> SupportedPages() {
  std::vector<int32_t> pages = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
  pages.insert(pages.end(), std::begin(kDoubleBytePages), std::end(kDoubleBytePages));
  return pages;
}

// The byte string as hex, for failure messages.
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += digits[b >> 4];
    out += digits[b & 0x0F];
    out += ' ';
  }
  return out;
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
  for (int32_t number : {0, 852, 10001, 1249, 1259, 1361, 20932, 65001, -1252, -932})
    EXPECT_THROW_MSG(TCodePage{number}, Exception,
                     "Unsupported code page: " + std::to_string(number));
  EXPECT_EQ(&CodePage1252(), &CodePage1252());
  EXPECT_EQ(TCodePage().Number(), 1252);
}

// The pages of \mac, \pc and \pca documents read their bytes as those
// machines wrote them; no template or report is written in them.
TEST(CodePage, DocumentCharsetPages) {
  struct Case {
    int32_t page;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {10000, "\xF1\x8E\xA5\xDB", u"\u00D2\u00E9\u2022\u20AC"},
      {437, "\x82\xB0\xE1\xF1", u"\u00E9\u2591\u00DF\u00B1"},
      {850, "\x82\xB0\xD5\x9E", u"\u00E9\u2591\u0131\u00D7"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(TCodePage::IsDocumentCharsetPage(c.page));
    EXPECT_FALSE(TCodePage::IsSupported(c.page)) << c.page;
    const TCodePage page(c.page);
    EXPECT_FALSE(page.IsDoubleByte());
    EXPECT_EQ(page.Decode(c.bytes), c.text) << c.page;
    EXPECT_EQ(page.Encode(c.text), c.bytes) << c.page;
    EXPECT_EQ(page.Decode("a{\\}"), u"a{\\}") << c.page;
  }
  for (int32_t number : SupportedPages()) EXPECT_FALSE(TCodePage::IsDocumentCharsetPage(number));
}

TEST(CodePage, DoubleByteCharacters) {
  struct Case {
    int32_t page;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {932, u"\u30BD", "\x83\x5C"},  // the trail byte is a backslash
      {932, u"\u8868", "\x95\x5C"},
      {932, u"\u65E5\u672C", "\x93\xFA\x96\x7B"},    // ... or a brace
      {932, u"\uFF71\uFF9F\uFF61", "\xB1\xDF\xA1"},  // half-width katakana: one byte
      {932, u"A\\{}~", "A\\{}~"},
      {936, u"\u4E2D", "\xD6\xD0"},
      {936, u"\u00E9", "\xA8\xA6"},
      {936, u"\u20AC", "\x80"},
      {949, u"\uD55C\uAE00", "\xC7\xD1\xB1\xDB"},
      {950, u"\u4E2D\u6587", "\xA4\xA4\xA4\xE5"},
      {950, u"\u8A31", "\xB3\x5C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    SCOPED_TRACE(ToUtf8(c.text));
    const TCodePage page(c.page);
    EXPECT_TRUE(page.IsDoubleByte());
    EXPECT_EQ(page.Decode(c.bytes), c.text);
    EXPECT_EQ(page.Encode(c.text), c.bytes);
    // Character by character, through the calls a reader and a writer make.
    size_t at = 0;
    for (char16_t ch : c.text) {
      char bytes[2] = {};
      const int32_t n = page.EncodeChar(ch, bytes);
      ASSERT_TRUE(n == 1 || n == 2) << n;
      ASSERT_LE(at + n, c.bytes.size());
      EXPECT_EQ(std::string(bytes, n), c.bytes.substr(at, n));
      const auto lead = static_cast<uint8_t>(bytes[0]);
      EXPECT_EQ(page.IsLeadByte(lead), n == 2);
      if (n == 2)
        EXPECT_EQ(page.ToUnicode(lead, static_cast<uint8_t>(bytes[1])), ch);
      else
        EXPECT_EQ(page.ToUnicode(lead), ch);
      at += n;
    }
    EXPECT_EQ(at, c.bytes.size());
  }
}

TEST(CodePage, LeadBytes) {
  struct Case {
    int32_t page;
    uint8_t byte;
    bool lead;
  } cases[] = {
      {932, 0x81, true},  {932, 0x83, true},  {932, 0x9F, true},  {932, 0xE0, true},
      {932, 0xFC, true},  {932, 0x80, false}, {932, 0xA0, false}, {932, 0xA1, false},
      {932, 0xDF, false}, {932, 0xFD, false}, {932, 0x5C, false}, {936, 0x81, true},
      {936, 0xD6, true},  {936, 0xFE, true},  {936, 0x80, false}, {936, 0xFF, false},
      {949, 0x81, true},  {949, 0xC7, true},  {949, 0xFE, true},  {949, 0x7F, false},
      {950, 0x81, true},  {950, 0xA4, true},  {950, 0xFE, true},  {950, 0x40, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TCodePage(c.page).IsLeadByte(c.byte), c.lead) << c.page << " " << int{c.byte};
  for (int32_t number : SupportedPages()) {
    const TCodePage page(number);
    bool anyLead = false;
    for (int b = 0; b < 256; ++b) anyLead |= page.IsLeadByte(static_cast<uint8_t>(b));
    EXPECT_EQ(anyLead, page.IsDoubleByte()) << number;
    // ASCII is never a lead byte, so "\", "{" and "}" in text are syntax.
    for (int b = 0; b < 128; ++b) EXPECT_FALSE(page.IsLeadByte(static_cast<uint8_t>(b)));
  }
}

TEST(CodePage, BytesThatAreNoCharacterStandIn) {
  for (int32_t number : kDoubleBytePages) {
    SCOPED_TRACE(number);
    const TCodePage page(number);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<uint8_t>(b);
      if (!page.IsLeadByte(byte)) continue;
      const auto standIn = static_cast<char16_t>(TCodePage::kStandIn + b);
      EXPECT_EQ(page.ToUnicode(byte), standIn) << b;
      // A lone lead byte, at the end or before a byte that is no trail.
      EXPECT_EQ(page.Decode(std::string(1, static_cast<char>(b))), std::u16string(1, standIn));
      EXPECT_EQ(page.ToUnicode(byte, '\n'), standIn);
      EXPECT_EQ(page.Decode(std::string{static_cast<char>(b), '\n'}),
                (std::u16string{standIn, u'\n'}));
      EXPECT_EQ(page.Encode(std::u16string(1, standIn)), std::string(1, static_cast<char>(b)));
    }
  }
  const TCodePage sjis(932);
  // Bytes 932 leaves undefined, and a row of pairs it leaves undefined:
  // the trail is read as a byte of its own.
  for (uint8_t b : {0x80, 0xA0, 0xFD, 0xFF})
    EXPECT_EQ(sjis.ToUnicode(b), TCodePage::kStandIn + b) << int{b};
  EXPECT_EQ(sjis.ToUnicode(0x85, 0x40), TCodePage::kStandIn + 0x85);
  EXPECT_EQ(sjis.Decode("\x85\x40\xA0"),
            (std::u16string{static_cast<char16_t>(TCodePage::kStandIn + 0x85), u'@',
                            static_cast<char16_t>(TCodePage::kStandIn + 0xA0)}));
  // In a single-byte page the stand-ins are characters like any other.
  EXPECT_EQ(CodePage1252().Encode(u"\uF853"), "?");
  EXPECT_EQ(CodePage1252().ToUnicode(0x83, 0x5C), CodePage1252().ToUnicode(0x83));
}

TEST(CodePage, AnyByteStringSurvivesOnEveryPage) {
  // Every byte value alone, as each is followed by a line feed.
  std::string separated;
  for (int b = 0; b < 256; ++b) separated += {static_cast<char>(b), '\n'};
  for (int32_t number : SupportedPages()) {
    SCOPED_TRACE(number);
    const TCodePage page(number);
    EXPECT_EQ(page.Number(), number);
    // Lone lead bytes, at the end and before a byte that is no trail, lead
    // bytes before lead bytes, pairs a page leaves undefined (0x85 0x40 in
    // 932), trail bytes that are syntax.
    std::vector<std::string> strings = {
        separated,      "\x83\x5C\x5C\x83",         "\x85\x40\xA0\xFD\x81",
        "\x81\x81\x81", "\x83{\x83}\x83\\par \x83", "\xFE\xFF\xFE\x7F\xFE\x80\xFF"};
    for (int b = 0; b < 256; ++b) strings.push_back(std::string(1, static_cast<char>(b)));
    for (const std::string& s : strings) EXPECT_EQ(page.Encode(page.Decode(s)), s) << Hex(s);
    for (int b = 0; b < 256; ++b) {
      uint8_t back = 0;
      EXPECT_TRUE(page.FromUnicode(page.ToUnicode(static_cast<uint8_t>(b)), back)) << b;
      EXPECT_EQ(back, b);
    }
    EXPECT_EQ(page.Decode("{\\rtf1 Az~}"), u"{\\rtf1 Az~}");

    // Every two bytes. The only pairs that change are ones the page reads as
    // a character for which Windows writes another pair, and they change to
    // that pair.
    int32_t rewritten = 0;
    for (int lead = 0; lead < 256; ++lead)
      for (int trail = 0; trail < 256; ++trail) {
        const std::string s = {static_cast<char>(lead), static_cast<char>(trail)};
        const std::u16string text = page.Decode(s);
        const std::string back = page.Encode(text);
        if (back == s) continue;
        ++rewritten;
        ASSERT_EQ(text.size(), 1u) << Hex(s);
        ASSERT_EQ(back.size(), 2u) << Hex(s);
        EXPECT_EQ(page.Decode(back), text) << Hex(s);
      }
    // The bytes in order hold such a pair in 932 (0xED 0xEE), so there
    // they only keep their characters.
    const std::string all = AllBytes();
    const std::u16string text = page.Decode(all);
    const std::string back = page.Encode(text);
    if (rewritten == 0) {
      EXPECT_EQ(back, all);
    }
    EXPECT_EQ(back.size(), all.size());
    EXPECT_EQ(page.Decode(back), text);
  }
}

TEST(CodePage, PairsWindowsWritesOtherwise) {
  // Characters with two codes: read from either, written as Windows writes
  // them.
  struct Case {
    int32_t page;
    std::string read;
    char16_t ch;
    std::string written;
  } cases[] = {
      {932, "\xED\x40", u'\u7E8A', "\xFA\x5C"},  // NEC-selected and IBM extension
      {932, "\x87\x90", u'\u2252', "\x81\xE0"},  // NEC row 13 and JIS row 2
      {950, "\xA2\xCC", u'\u5341', "\xA4\x51"},
      {950, "\xF9\xFA", u'\u256D', "\xA2\x7E"},
  };
  for (const auto& c : cases) {
    const TCodePage page(c.page);
    EXPECT_EQ(page.Decode(c.read), std::u16string(1, c.ch)) << Hex(c.read);
    EXPECT_EQ(page.Decode(c.written), std::u16string(1, c.ch)) << Hex(c.written);
    EXPECT_EQ(page.Encode(std::u16string(1, c.ch)), c.written) << Hex(c.read);
  }
}

TEST(CodePage, EveryCharacterAPageWritesReadsBackAsItself) {
  for (int32_t number : SupportedPages()) {
    SCOPED_TRACE(number);
    const TCodePage page(number);
    int32_t twoByte = 0;
    for (int32_t code = 0; code <= 0xFFFF; ++code) {
      const auto ch = static_cast<char16_t>(code);
      char bytes[2] = {};
      const int32_t n = page.EncodeChar(ch, bytes);
      uint8_t byte = 0;
      const bool single = page.FromUnicode(ch, byte);
      ASSERT_EQ(single, n == 1) << code;
      const std::string encoded = page.Encode(std::u16string_view(&ch, 1));
      if (n == 0) {
        ASSERT_EQ(encoded, "?") << code;
        continue;
      }
      ASSERT_EQ(encoded, std::string(bytes, n)) << code;
      const auto lead = static_cast<uint8_t>(bytes[0]);
      if (n == 1) {
        ASSERT_EQ(byte, lead) << code;
        ASSERT_EQ(page.ToUnicode(lead), ch) << code;
        // A lead byte on its own is written only for its stand-in.
        if (page.IsLeadByte(lead)) {
          ASSERT_EQ(ch, TCodePage::kStandIn + lead) << code;
        }
      } else {
        ++twoByte;
        ASSERT_TRUE(page.IsLeadByte(lead)) << code;
        ASSERT_EQ(page.ToUnicode(lead, static_cast<uint8_t>(bytes[1])), ch) << code;
      }
    }
    EXPECT_EQ(twoByte > 0, page.IsDoubleByte());
  }
}

TEST(CodePage, DoubleBytePagesLackCharactersToo) {
  for (int32_t number : kDoubleBytePages) {
    SCOPED_TRACE(number);
    const TCodePage page(number);
    EXPECT_EQ(page.Encode(u"a\u0E01b"), "a?b");  // Thai
    EXPECT_EQ(page.Encode(u"x\U0001F600y"), "x?y");
    EXPECT_EQ(page.Encode(std::u16string(u"\xD800z")), "?z");
    char bytes[2] = {'x', 'x'};
    EXPECT_EQ(page.EncodeChar(u'\u0E01', bytes), 0);
  }
  EXPECT_EQ(TCodePage(932).Encode(u"\uD55C"), "?");                // Hangul
  EXPECT_EQ(TCodePage(950).Encode(u"\u4EEC\u4E2D"), "?\xA4\xA4");  // simplified, traditional
}

TEST(CodePage, FontCharsets) {
  struct Case {
    int32_t page;
    uint8_t charset;
  } cases[] = {
      {1252, 0},   {1250, 238}, {1251, 204}, {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178},
      {1257, 186}, {1258, 163}, {874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TCodePage(c.page).FontCharset(), c.charset) << c.page;
    EXPECT_EQ(TCodePage::FromFontCharset(c.charset), c.page) << int{c.charset};
  }
  for (int32_t number : SupportedPages())
    EXPECT_EQ(TCodePage::FromFontCharset(TCodePage(number).FontCharset()), number);
  for (int charset = 0; charset < 256; ++charset) {
    const int32_t number = TCodePage::FromFontCharset(static_cast<uint8_t>(charset));
    if (number != 0) {
      EXPECT_EQ(TCodePage(number).FontCharset(), charset);
    }
  }
  for (uint8_t charset : {1, 2, 77, 255}) EXPECT_EQ(TCodePage::FromFontCharset(charset), 0);
}

}  // namespace
}  // namespace rtfreport
