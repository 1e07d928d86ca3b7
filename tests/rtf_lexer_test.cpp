#include <gtest/gtest.h>

#include <string>

#include <rtfreport/platform/rtf_lexer.h>

using namespace rtfreport;

namespace {

std::string Hex2(unsigned v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[(v >> 4) & 15], kDigits[v & 15]};
}

// One token in a line a reader can check at a glance:
//   T"ab"  {  }  0  W:par=-3_ (parameter, "_" for the space eaten, "!" for
//   overflow, +"data" for \bin's data)  S:~  S:end  H:e9  H:835c  H?"4"
std::string Show(const TRtfLexer& lex, const TRtfToken& t) {
  const std::string bytes(lex.Bytes(t));
  switch (t.Kind) {
    case TRtfTokenKind::rtkEnd:
      return "END";
    case TRtfTokenKind::rtkText:
      return "T\"" + bytes + "\"";
    case TRtfTokenKind::rtkNull:
      return "0";
    case TRtfTokenKind::rtkGroupOpen:
      return "{";
    case TRtfTokenKind::rtkGroupClose:
      return "}";
    case TRtfTokenKind::rtkControlSymbol:
      return t.Size() == 1 ? "S:end" : "S:" + std::string(1, t.Symbol);
    case TRtfTokenKind::rtkHexChar:
      if (!t.HexValid) return "H?\"" + bytes.substr(2) + "\"";
      return "H:" + Hex2(t.Value) + (t.HasTrail ? Hex2(t.Trail) : "");
    case TRtfTokenKind::rtkControlWord: {
      std::string s = "W:" + std::string(t.Word);
      if (t.HasParam) s += "=" + std::to_string(t.Param);
      if (t.ParamOverflow) s += "!";
      if (t.SpaceDelimited) s += "_";
      if (t.DataFrom != t.To)
        s += "+\"" + std::string(lex.Text().substr(t.DataFrom, t.To - t.DataFrom)) + "\"";
      return s;
    }
  }
  return "?";
}

// Every token of `rtf` in order, checking on the way that they cover it
// with no gap or overlap.
std::string Tokens(std::string_view rtf, const TCodePage* page = nullptr) {
  const TRtfLexer lex(rtf, page);
  std::string out;
  size_t at = 0;
  for (;;) {
    const TRtfToken t = lex.Read(at);
    EXPECT_EQ(t.From, at) << rtf;
    if (t.Kind == TRtfTokenKind::rtkEnd) break;
    EXPECT_GT(t.To, t.From) << rtf;
    EXPECT_LE(t.To, rtf.size()) << rtf;
    if (!out.empty()) out += ' ';
    out += Show(lex, t);
    at = t.To;
  }
  EXPECT_EQ(at, rtf.size()) << rtf;
  return out;
}

struct TLexCase {
  std::string_view Rtf;
  std::string_view Expected;
};

TEST(RtfLexer, TokensOfSingleBytePage) {
  using namespace std::string_view_literals;
  const TLexCase cases[] = {
      {"", ""},
      {"abc", "T\"abc\""},
      {"{\\rtf1\\ansi x}", "{ W:rtf=1 W:ansi_ T\"x\" }"},
      // A control word's delimiter: one space eaten, anything else kept.
      {"\\b  bold", "W:b_ T\" bold\""},
      {"\\fs24\\i0;", "W:fs=24 W:i=0 T\";\""},
      {"\\par", "W:par"},        // at the end of the input
      {"\\li-", "W:li T\"-\""},  // "-" without a digit
      {"\\li-x", "W:li T\"-x\""},
      {"\\li-12 x", "W:li=-12_ T\"x\""},
      {"\\fi--1", "W:fi T\"--1\""},
      {"\\sl2147483647", "W:sl=2147483647"},
      {"\\sl2147483648", "W:sl=2147483647!"},
      {"\\sl-2147483648", "W:sl=-2147483648"},
      {"\\sl-99999999999999999999 y", "W:sl=-2147483648!_ T\"y\""},
      {"\\PAR x", "W:PAR_ T\"x\""},
      // Control symbols, a backslash before a line end among them.
      {"\\~\\{\\}\\\\\\-\\_\\*", "S:~ S:{ S:} S:\\ S:- S:_ S:*"},
      {"a\\\r\nb", "T\"a\" S:\r T\"\nb\""},
      {"x\\", "T\"x\" S:end"},
      {"\\9", "S:9"},
      // Hexadecimal escapes, whole and broken.
      {"\\'e9\\'C4", "H:e9 H:c4"},
      {"\\'e", "H?\"e\""},
      {"\\'", "H?\"\""},
      {"\\'4g2", "H?\"4g\" T\"2\""},
      {"\\'4}", "H?\"4\" }"},  // a brace is never a broken digit
      {"\\'{x}", "H?\"\" { T\"x\" }"},
      {"\\'\\par", "H?\"\" W:par"},
      {"\\'\xe9x", "H?\"\" T\"\xe9x\""},  // nor a byte above 127
      {"\\'83\\'5c", "H:83 H:5c"},        // no pairs in a single-byte page
      // Unicode characters are words; their fallback is the caller's.
      {"\\u-3913 ?", "W:u=-3913_ T\"?\""},
      {"\\uc0\\u8364 ", "W:uc=0 W:u=8364_"},
      // Binary data: never read as RTF, never past the end.
      {"\\bin3 {}\\x", "W:bin=3_+\"{}\\\" T\"x\""},
      {"\\bin3{}\\x", "W:bin=3+\"{}\\\" T\"x\""},
      {"\\bin5 ab", "W:bin=5_+\"ab\""},
      {"\\bin99999999999999 ab", "W:bin=2147483647!_+\"ab\""},
      {"\\bin-2 {x}", "W:bin=-2_ { T\"x\" }"},
      {"\\bin0 {", "W:bin=0_ {"},
      {"\\bin {", "W:bin_ {"},
      {"\\BIN2 {}", "W:BIN=2_ { }"},  // control words are case-sensitive
      // A 0 byte stands alone.
      {"a\0b"sv, "T\"a\" 0 T\"b\""},
      {"\\\0"sv, std::string_view("S:\0", 3)},
  };
  for (const TLexCase& c : cases) EXPECT_EQ(Tokens(c.Rtf), c.Expected) << c.Rtf;
}

TEST(RtfLexer, DoubleByteCharactersKeepTheirTrail) {
  using namespace std::string_view_literals;
  const TCodePage page(932);
  const TLexCase cases[] = {
      // A raw trail byte that reads as "\" or "{" is part of its character.
      {"\x83\x5c\\par", "T\"\x83\x5c\" W:par"},
      {"a\x93\xFA\x96\x7B}", "T\"a\x93\xFA\x96\x7B\" }"},
      // A lead byte at the end, or before a byte it makes no pair with.
      {"ab\x83", "T\"ab\x83\""},
      {"\x83\0"sv, "T\"\x83\" 0"},
      // The escapes of a lead byte and its trail are one token ...
      {"\\'83\\'5c\\'41", "H:835c H:41"},
      {"\\'93\\'fa\\'96\\'7b", "H:93fa H:967b"},
      {"\\'83\r\n\\'5c", "H:835c"},  // a line broken between them
      // ... but not a lead byte's escape before a broken one, or one of a
      // byte that leads nothing.
      {"\\'83\\'5", "H:83 H?\"5\""},
      {"\\'41\\'5c", "H:41 H:5c"},
      {"\\'83\\par", "H:83 W:par"},
  };
  for (const TLexCase& c : cases) EXPECT_EQ(Tokens(c.Rtf, &page), c.Expected) << c.Rtf;
  // A single-byte page has no pairs.
  const TCodePage western(1252);
  EXPECT_EQ(Tokens("\x83\x5c\\par", &western), "T\"\x83\" S:\\ T\"par\"");
}

TEST(RtfLexer, KeywordTextIsLexedAsCharacters) {
  const std::u16string text = u"\\b \u00e9\\'e9\\u-10\\}";
  const TRtfLexerOf<char16_t> lex(text);
  std::u16string words;
  size_t at = 0, count = 0;
  for (TRtfTokenOf<char16_t> t = lex.Read(at); t.Kind != TRtfTokenKind::rtkEnd;
       at = t.To, t = lex.Read(at), ++count)
    if (t.Kind == TRtfTokenKind::rtkControlWord) words += std::u16string(t.Word) + u",";
  EXPECT_EQ(words, u"b,u,");
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(lex.Read(text.size() - 2).Symbol, u'}');
}

struct TFallbackCase {
  std::string_view Rtf;  // what follows "\uN "
  int32_t Units;
  std::string_view Rest;  // what is left after the fallback
};

TEST(RtfLexer, SkipsUnicodeFallbackUnits) {
  const TCodePage page(932);
  const TFallbackCase cases[] = {
      {"?x", 1, "x"},
      {"?x", 0, "?x"},          // \uc0: nothing is skipped
      {"\\'e9x", 1, "x"},       // an escape is one unit
      {"\\'83\\'5cx", 2, "x"},  // a double-byte character's escapes two
      {"\\'83\\'5cx", 1, "\\'5cx"},
      {"\\~x", 1, "x"},        // a control symbol is one
      {"\\bin2 ??x", 1, "x"},  // ... and a word, with its data
      {"ab}x", 5, "}x"},       // a group's end ends the fallback
      {"a{x}", 2, "{x}"},
      {"ab", 7, ""},
  };
  for (const TFallbackCase& c : cases) {
    const TRtfLexer lex(c.Rtf, &page);
    EXPECT_EQ(c.Rtf.substr(lex.SkipFallback(0, c.Units)), c.Rest) << c.Rtf << " " << c.Units;
  }
}

}  // namespace
