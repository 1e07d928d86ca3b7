// The output guard reads what is written as RTF: its depth, whether the
// top group closed and whether anything followed, for any way the bytes are
// cut into writes and reads; and it hands every byte on unchanged, where
// the writer put it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/rtf_balance.h"
#include "support/test_support.h"
#include <rtfreport/engine/render/group_guard.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {
namespace {

struct Read {
  int64_t depth;
  bool closed;
  bool trailing;
  std::string forwarded;
};

// `bytes` written in pieces of `piece` bytes, read after each.
Read Guarded(const std::string& bytes, size_t piece, int codePage = 1252) {
  TCodePage page(codePage);
  TMemoryStream out;
  {
    TQvGroupGuard guard(out, page);
    for (size_t at = 0; at < bytes.size(); at += piece) {
      guard.WriteBytes(std::string_view(bytes).substr(at, piece));
      guard.Sync();
    }
    guard.Flush();
    return {guard.Depth(), guard.Closed(), guard.Trailing(), out.Bytes()};
  }
}

TEST(GroupGuard, ReadsRtfAsAReaderDoes) {
  const std::string longText(200, 'x');
  struct Case {
    const char* what;
    std::string rtf;
    int64_t depth;
    bool closed;
    bool trailing;
  } cases[] = {
      {"balanced", "{\\rtf1 a{\\b b}c}", 0, true, false},
      {"white space and NUL after the end", std::string("{\\rtf1 a}\r\n \t\0", 13), 0, true, false},
      {"text after the end", "{\\rtf1 a}{\\b b}", 0, true, true},
      {"a closing brace first", "}{\\rtf1 a}", -1, true, true},
      {"still open", "{\\rtf1 {\\b a}", 1, false, false},
      {"escaped braces and backslashes", "{\\rtf1 \\{ \\} \\\\}", 0, true, false},
      {"an escaped backslash before a brace", "{\\rtf1 a\\\\}", 0, true, false},
      {"three backslashes before a brace", "{\\rtf1 a\\\\\\}}", 0, true, false},
      {"\\bin data holding braces", "{\\rtf1 {\\pict\\bin4 }}{\\}}", 0, true, false},
      {"\\bin without a space", "{\\rtf1 \\bin2}}}", 0, true, false},
      {"\\binary is another word", "{\\rtf1 \\binary}x", 0, true, true},
      {"\\b and \\bi are not \\bin", "{\\rtf1 \\b1\\bi }", 0, true, false},
      {"a long plain stretch", "{\\rtf1 " + longText + "\\par " + longText + "}", 0, true, false},
      {"a brace after a long stretch", "{\\rtf1 " + longText + "}" + longText, 0, true, true},
  };
  for (const Case& c : cases)
    for (size_t piece : {size_t{1}, size_t{3}, size_t{64}, size_t{1000}}) {
      const Read r = Guarded(c.rtf, piece);
      EXPECT_EQ(r.depth, c.depth) << c.what << ", pieces of " << piece;
      EXPECT_EQ(r.closed, c.closed) << c.what << ", pieces of " << piece;
      EXPECT_EQ(r.trailing, c.trailing) << c.what << ", pieces of " << piece;
      EXPECT_EQ(r.forwarded, c.rtf) << c.what;
    }
}

// In Shift-JIS the trail byte of a character may be "\" or "}": it is
// text there, and a brace in 1252.
TEST(GroupGuard, ADoubleByteCharacterIsOne) {
  const std::string rtf = "{\\rtf1 \x81\x5C}";  // 0x81 0x5C is one character, then "}"
  EXPECT_TRUE(Guarded(rtf, 1, 932).closed);
  EXPECT_FALSE(Guarded(rtf, 1, 932).trailing);
  EXPECT_FALSE(Guarded(rtf, 1, 1252).closed);  // "\}" is an escaped brace
}

// Random RTF-like bytes, dense in what matters (backslashes, braces, "\bin"
// and its count), cut at random: the guard agrees with the plain reading,
// wherever a 64-byte stretch or a write begins.
TEST(GroupGuard, AgreesWithAPlainReadingOfRandomBytes) {
  std::mt19937 random(20240318);
  const std::string pieces[] = {"\\",     "\\",    "{",       "}",    "b",    "i",
                                "n",      "\\bin", "\\bin2 ", "1",    " ",    "x",
                                "\\par ", "\\b ",  "\\\\",    "\r\n", "\\'7d"};
  for (int round = 0; round < 3000; ++round) {
    std::string rtf = "{";
    const int count = static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) rtf += pieces[random() % std::size(pieces)];
    if (random() % 2 == 0) rtf += std::string(static_cast<size_t>(random() % 3), '}');
    const test::RtfBalance want = test::ReadBalance(rtf);
    const size_t piece = 1 + random() % 150;
    const Read got = Guarded(rtf, piece);
    ASSERT_EQ(got.trailing, want.trailing) << rtf << " (pieces of " << piece << ")";
    ASSERT_EQ(got.closed, want.closedAt >= 0) << rtf << " (pieces of " << piece << ")";
    if (!want.trailing) {
      ASSERT_EQ(got.depth, want.depth) << rtf << " (pieces of " << piece << ")";
    }
    ASSERT_EQ(got.forwarded, rtf);
  }
}

// Where the output stands counts the buffered bytes; going back to
// overwrite (as the fragment merge does with its last "\par") lands where
// the writer meant.
TEST(GroupGuard, PositionsAndSeeksReachTheOutput) {
  TCodePage page(1252);
  TMemoryStream out;
  TQvGroupGuard guard(out, page);
  guard.WriteBytes("{\\rtf1 a\\par ");
  EXPECT_EQ(guard.Position(), 13);
  guard.SetPosition(8);
  guard.WriteBytes("\r\r\r\r\r");
  guard.SetPosition(13);
  guard.WriteBytes("b}");
  guard.Flush();
  EXPECT_EQ(out.Bytes(), "{\\rtf1 a\r\r\r\r\rb}");
  EXPECT_TRUE(guard.Closed());
  EXPECT_FALSE(guard.Trailing());
}

// Into a file, the guard writes into the file's own buffer where it can:
// a report of some megabytes, written in small pieces with reads, position
// checks and a step back to overwrite, comes out byte for byte, and a stray
// brace deep inside it is found.
TEST(GroupGuard, AFileGetsEveryByteWhereTheWriterPutIt) {
  test::ScratchDir dir;
  const std::u16string name = FromUtf8((dir / "out.rtf").string());
  for (const bool stray : {false, true}) {
    std::string expected = "{\\rtf1 ";
    TCodePage page(1252);
    {
      TFileStream file(name, TFileMode::fmCreate);
      TQvGroupGuard guard(file, page);
      guard.WriteBytes(expected);
      std::mt19937 random(7);
      for (int row = 0; row < 40000; ++row) {
        const std::string piece = "\\pard\\intbl {\\b row " + std::to_string(row) + "}\\cell " +
                                  std::string(random() % 90, 'x') + "\\row\n";
        guard.WriteBytes(piece);
        expected += piece;
        if (row % 997 == 0) {
          ASSERT_EQ(guard.Position(), static_cast<int64_t>(expected.size()));
          guard.Sync();
        }
        if (stray && row == 30000) {
          guard.WriteBytes("}");
          expected += "}";
        }
      }
      // The last "\n" becomes a space, as the fragment merge blanks a mark.
      guard.SetPosition(static_cast<int64_t>(expected.size()) - 1);
      guard.WriteBytes(" }");
      expected.back() = ' ';
      expected += "}";
      guard.Flush();
      EXPECT_EQ(guard.Trailing(), stray);
      EXPECT_EQ(guard.Closed(), true);
    }
    EXPECT_EQ(test::ReadFile(dir / "out.rtf"), expected);
  }
}

}  // namespace
}  // namespace rtfreport
