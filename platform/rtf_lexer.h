// The one reader of RTF's tokens: over a span of bytes (or of characters,
// for keyword text already decoded), from a position the caller owns, it
// tells what token starts there and where it ends. It keeps no position and
// no group state of its own, so a caller can save a cursor, read ahead and
// go back; what a group's "\ucN" is, or whether a group is skipped, is the
// caller's business.
//
//   token   -> "{" | "}" | 0 | text | "\" letters [["-"] digits] [" "] [data]
//            | "\'" hex hex ["\'" hex hex] | "\" one byte | "\" at the end
//
// What it tolerates, since templates and fragments come from any writer:
// - a "-" without a digit after it is no part of a control word;
// - a parameter too long for 32 bits is read whole and clamped (with
//   ParamOverflow set), so the cursor never stops inside it;
// - "\binN" takes its N data bytes with it (none for a negative N), never
//   past the span's end however large N is;
// - "\'" without two hexadecimal digits takes the ASCII bytes it has (at
//   most two) as its broken digits, but never a brace, a backslash or a 0,
//   so markup after it stays markup;
// - under a double-byte code page a lead byte and its trail are one
//   character: a raw trail byte that reads as "\", "{" or "}" stays text,
//   and the "\'hh" of a trail byte goes with the lead byte's escape, line
//   breaks between the two included;
// - a lone "\" at the end is a control symbol of one byte (Symbol 0).
// Every token is at least one unit long, so a cursor moved to its To always
// advances.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include <rtfreport/platform/codepage.h>

namespace rtfreport {

enum class TRtfTokenKind : uint8_t {
  rtkEnd,            // the cursor stands at or past the span's end
  rtkText,           // a run of units other than "\", "{", "}" and 0
  rtkNull,           // one 0 unit
  rtkGroupOpen,      // "{"
  rtkGroupClose,     // "}"
  rtkControlWord,    // "\" letters, parameter, delimiter (and \bin's data)
  rtkControlSymbol,  // "\" and one unit that is neither a letter nor "'"
  rtkHexChar,        // "\'hh", with its trail byte's escape when it leads one
};

inline bool IsRtfLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

inline bool IsRtfDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

// 0-15, or -1 for anything but a hexadecimal digit (either case).
inline int RtfHexValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return -1;
}

// Whether `Lead` and `Trail` are one character of a double-byte page: the
// page defines the pair (otherwise the lead stands alone, as readers show
// it, and the byte after it is read on its own).
inline bool IsDoubleBytePair(const TCodePage& Page, uint8_t Lead, uint8_t Trail) {
  return Page.IsLeadByte(Lead) && Page.ToUnicode(Lead, Trail) != Page.ToUnicode(Lead);
}

template <typename CharT>
struct TRtfTokenOf {
  using TView = std::basic_string_view<CharT>;

  TRtfTokenKind Kind = TRtfTokenKind::rtkEnd;
  size_t From = 0;  // its first unit
  size_t To = 0;    // the unit after it (after a \bin's data)

  // rtkControlWord: the letters, the parameter as written (sign and
  // digits; empty when none) and its value, clamped to 32 bits, and
  // whether a space ended the word (it is part of the token).
  TView Word;
  TView ParamText;
  int32_t Param = 0;
  bool HasParam = false;
  bool ParamOverflow = false;
  bool SpaceDelimited = false;
  // Where the word's data begins: after its delimiter, To but for \bin.
  size_t DataFrom = 0;

  // rtkControlSymbol: the unit after the backslash; 0 for a "\" at the end.
  CharT Symbol = 0;

  // rtkHexChar: the byte, and whether its two digits were there; the trail
  // byte when the escape of one followed (8 units then).
  uint8_t Value = 0;
  bool HexValid = false;
  bool HasTrail = false;
  uint8_t Trail = 0;

  size_t Size() const { return To - From; }
  bool IsWord(std::string_view Letters) const {
    if (Kind != TRtfTokenKind::rtkControlWord || Word.size() != Letters.size()) return false;
    for (size_t i = 0; i < Letters.size(); ++i)
      if (Word[i] != static_cast<CharT>(static_cast<unsigned char>(Letters[i]))) return false;
    return true;
  }
  // As IsWord, the word's letters in either case (`Lower` in lower case):
  // for the template reader, which takes "\PAR" as "\par".
  bool IsWordIgnoringCase(std::string_view Lower) const {
    if (Kind != TRtfTokenKind::rtkControlWord || Word.size() != Lower.size()) return false;
    for (size_t i = 0; i < Lower.size(); ++i)
      if ((Word[i] | 0x20) != static_cast<CharT>(static_cast<unsigned char>(Lower[i])))
        return false;
    return true;
  }
  bool IsSymbol(char c) const {
    return Kind == TRtfTokenKind::rtkControlSymbol && Size() == 2 &&
           Symbol == static_cast<CharT>(static_cast<unsigned char>(c));
  }
};

template <typename CharT>
class TRtfLexerOf {
 public:
  using TView = std::basic_string_view<CharT>;
  using TToken = TRtfTokenOf<CharT>;

  // `Text` must outlive the lexer. `Page` (may be null, and must outlive
  // the lexer) gives the double-byte rule; a single-byte page has none.
  explicit TRtfLexerOf(TView Text, const TCodePage* Page = nullptr)
      : FText(Text), FPage(Page != nullptr && Page->IsDoubleByte() ? Page : nullptr) {}

  TView Text() const { return FText; }
  TView Bytes(const TToken& Token) const { return FText.substr(Token.From, Token.Size()); }
  bool DoubleByte() const { return FPage != nullptr; }

  // The token that starts at `At`; rtkEnd (From = To = At) at the end.
  TToken Read(size_t At) const {
    TToken t;
    t.From = At;
    t.To = At;
    if (At >= FText.size()) return t;
    const CharT c = FText[At];
    if (c == CharT('{')) return Single(t, TRtfTokenKind::rtkGroupOpen);
    if (c == CharT('}')) return Single(t, TRtfTokenKind::rtkGroupClose);
    if (c == CharT(0)) return Single(t, TRtfTokenKind::rtkNull);
    if (c != CharT('\\')) {
      t.Kind = TRtfTokenKind::rtkText;
      t.To = TextEnd(At);
      return t;
    }
    if (At + 1 >= FText.size()) {
      t.Kind = TRtfTokenKind::rtkControlSymbol;
      t.To = At + 1;
      return t;
    }
    const CharT n = FText[At + 1];
    if (IsRtfLetter(n)) return ControlWord(t);
    if (n == CharT('\'')) return HexChar(t);
    t.Kind = TRtfTokenKind::rtkControlSymbol;
    t.Symbol = n;
    t.To = At + 2;
    return t;
  }

  // The end of the text run from `At` (a unit that is no "\", "{", "}" or
  // 0), a double-byte character taken whole.
  size_t TextEnd(size_t At) const {
    const size_t size = FText.size();
    size_t end = At;
    while (end < size) {
      const CharT c = FText[end];
      if (c == CharT('\\') || c == CharT('{') || c == CharT('}') || c == CharT(0)) break;
      end += TrailFollows(end) ? 2 : 1;
    }
    return end;
  }

  // Whether the raw unit at `At` leads a double-byte character whose trail
  // follows it (so the two are one character).
  bool TrailFollows(size_t At) const {
    if constexpr (sizeof(CharT) != 1) {
      return false;  // decoded text holds characters, not bytes
    } else {
      if (FPage == nullptr || At + 1 >= FText.size()) return false;
      const auto b = static_cast<uint8_t>(FText[At]);
      return b >= 0x80 && IsDoubleBytePair(*FPage, b, static_cast<uint8_t>(FText[At + 1]));
    }
  }

  // After a "\uN" ending before `At`: passes over `Units` fallback units
  // (a byte of text, an escaped byte, any other control word or symbol),
  // stopping early at a brace or the end, as a group's end ends them.
  size_t SkipFallback(size_t At, int32_t Units) const {
    while (Units > 0) {
      const TToken t = Read(At);
      switch (t.Kind) {
        case TRtfTokenKind::rtkEnd:
        case TRtfTokenKind::rtkGroupOpen:
        case TRtfTokenKind::rtkGroupClose:
          return At;
        case TRtfTokenKind::rtkText: {
          const size_t take = std::min<size_t>(t.Size(), static_cast<size_t>(Units));
          At += take;
          Units -= static_cast<int32_t>(take);
          break;
        }
        case TRtfTokenKind::rtkHexChar:
          // The escapes of a double-byte character are a unit each.
          At = t.HasTrail && Units == 1 ? t.From + 4 : t.To;
          Units -= t.HasTrail ? 2 : 1;
          break;
        default:
          At = t.To;
          --Units;
          break;
      }
    }
    return At;
  }

 private:
  static TToken& Single(TToken& t, TRtfTokenKind Kind) {
    t.Kind = Kind;
    t.To = t.From + 1;
    return t;
  }

  TToken& ControlWord(TToken& t) const {
    const size_t size = FText.size();
    t.Kind = TRtfTokenKind::rtkControlWord;
    size_t j = t.From + 2;
    while (j < size && IsRtfLetter(FText[j])) ++j;
    t.Word = FText.substr(t.From + 1, j - t.From - 1);
    const size_t param = j;
    const bool negative = j + 1 < size && FText[j] == CharT('-') && IsRtfDigit(FText[j + 1]);
    if (negative) ++j;
    int64_t value = 0;
    while (j < size && IsRtfDigit(FText[j])) {
      if (value <= std::numeric_limits<int32_t>::max())
        value = value * 10 + static_cast<int64_t>(FText[j] - CharT('0'));
      ++j;
    }
    if (j > param) {
      t.HasParam = true;
      t.ParamText = FText.substr(param, j - param);
      if (negative) value = -value;
      constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
      constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
      t.ParamOverflow = value > kMax || value < kMin;
      t.Param = static_cast<int32_t>(value > kMax ? kMax : value < kMin ? kMin : value);
    }
    if (j < size && FText[j] == CharT(' ')) {
      t.SpaceDelimited = true;
      ++j;
    }
    t.DataFrom = j;
    if (t.HasParam && t.Param > 0 && t.IsWord("bin"))
      j += std::min(static_cast<size_t>(t.Param), size - j);
    t.To = j;
    return t;
  }

  TToken& HexChar(TToken& t) const {
    t.Kind = TRtfTokenKind::rtkHexChar;
    const int hi = HexAt(t.From + 2), lo = HexAt(t.From + 3);
    if (hi < 0 || lo < 0) {
      // A broken escape: the ASCII bytes it took, never markup.
      size_t j = t.From + 2;
      for (int taken = 0; taken < 2 && j < FText.size() && IsBrokenDigit(FText[j]); ++taken) ++j;
      t.To = j;
      return t;
    }
    t.HexValid = true;
    t.Value = static_cast<uint8_t>(hi * 16 + lo);
    t.To = t.From + 4;
    if (FPage == nullptr) return t;
    // Line breaks between the two escapes are no text (writers break long
    // lines anywhere between tokens); they go with the character.
    size_t at = t.To;
    while (at < FText.size() && (FText[at] == CharT('\r') || FText[at] == CharT('\n'))) ++at;
    if (at + 4 > FText.size() || FText[at] != CharT('\\') || FText[at + 1] != CharT('\'')) return t;
    const int thi = HexAt(at + 2), tlo = HexAt(at + 3);
    if (thi < 0 || tlo < 0) return t;
    const auto trail = static_cast<uint8_t>(thi * 16 + tlo);
    if (!IsDoubleBytePair(*FPage, t.Value, trail)) return t;
    t.HasTrail = true;
    t.Trail = trail;
    t.To = at + 4;
    return t;
  }

  int HexAt(size_t At) const { return At < FText.size() ? RtfHexValue(FText[At]) : -1; }

  static bool IsBrokenDigit(CharT c) {
    return static_cast<char32_t>(c) < 0x80 && c != CharT('\\') && c != CharT('{') &&
           c != CharT('}') && c != CharT(0);
  }

  TView FText;
  const TCodePage* FPage;
};

using TRtfToken = TRtfTokenOf<char>;
using TRtfLexer = TRtfLexerOf<char>;

// The unit after the "}" that closes the group opened at `At` (a "{"),
// escaped braces, \bin's data and trail bytes passed over; npos when the
// text ends first.
template <typename CharT>
size_t RtfGroupEnd(const TRtfLexerOf<CharT>& Lex, size_t At) {
  int32_t depth = 0;
  for (TRtfTokenOf<CharT> t = Lex.Read(At); t.Kind != TRtfTokenKind::rtkEnd; t = Lex.Read(t.To)) {
    if (t.Kind == TRtfTokenKind::rtkGroupOpen)
      ++depth;
    else if (t.Kind == TRtfTokenKind::rtkGroupClose && --depth == 0)
      return t.To;
  }
  return std::basic_string_view<CharT>::npos;
}

}  // namespace rtfreport
