// Reading the first operand or operator token of a keyword text.
//
// operand -> date | TRUE | FALSE | number | quoted | name | call | field
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/expr/expression_parser.h>
#include <rtfreport/engine/expr/keyword_codes.h>
#include <rtfreport/platform/ascii_case.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

bool IsDigit(char16_t ch) {
  return ch >= u'0' && ch <= u'9';
}

// Character i (1-based) of s.
char16_t At(const std::u16string& s, size_t i) {
  // Unchecked: i must be at least 1, as 0 would wrap around to a huge index.
  return s[i - 1];
}

// Characters i..j (1-based, inclusive) and from i on.
std::u16string Part(const std::u16string& s, size_t i, size_t j) {
  // The test comes first because j - i + 1 is unsigned and would wrap for an empty range.
  return j < i ? std::u16string() : s.substr(i - 1, j - i + 1);
}
std::u16string From(const std::u16string& s, size_t i) {
  // A position just past the end is allowed, so callers can pass the token's end + 1 even when
  // nothing follows.
  return i > s.size() ? std::u16string() : s.substr(i - 1);
}

// The second argument must already be upper-case, since only s is converted.
bool StartsWithNoCase(const std::u16string& s, std::u16string_view upper) {
  return s.size() >= upper.size() && UpperCase(s.substr(0, upper.size())) == upper;
}

bool IsDateConstant(const std::u16string& s) {
  // The length test guards the fixed positions read below. Only the shape is tested here, as in
  // {2024-01-31}, which is exactly 12 characters.
  if (s.size() < 12 || At(s, 1) != u'{' || At(s, 12) != u'}') return false;
  for (size_t i : {2, 3, 4, 5, 7, 8, 10, 11})
    if (!IsDigit(At(s, i))) return false;
  return At(s, 6) == u'-' && At(s, 9) == u'-';
}

bool IsExprStart(char16_t ch) {
  return ch == u'(' || ch == u'-' || ch == u'+' || ch == u'!';
}

}  // namespace

bool TQvExprParser::IsNameChar(char16_t ch) {
  // Every UTF-16 unit from 192 up counts as a name character, so accented and non-Latin letters
  // can be part of names.
  return IsAsciiLetter(ch) || IsDigit(ch) || ch == u'_' || ch >= 192;
}

bool TQvExprParser::IsNameStart(char16_t ch) {
  return IsNameChar(ch) && !IsDigit(ch);
}

// Tries the readers in a fixed order and takes the first match. Numbers come before the final sign
// test, so -5 is one number token, while -a fails every reader and comes out as kcExpression for
// the rewriter to split.
int32_t TQvExprParser::ReadOperand(std::u16string& Text, std::u16string& Token, bool DotAsColon,
                                   std::u16string& Rest) const {
  Text = Trim(Text);
  Token.clear();
  Rest = Text;
  const size_t L = Text.size();
  // The empty test must stay first: this At call, and those in the readers called later, need at
  // least one character.
  if (L == 0 || std::u16string_view(u"):<>=*/%").find(At(Text, 1)) != std::u16string_view::npos)
    return kcText;
  if (IsDateConstant(Text)) {
    Token = Part(Text, 1, 12);
    Rest = From(Text, 13);
    return kcDate;
  }
  // Only the beginning is looked at: TrueValue reads as TRUE and "Value".
  if (StartsWithNoCase(Text, u"TRUE")) {
    // The token is normalized, so true and True both yield TRUE.
    Token = u"TRUE";
    Rest = From(Text, 5);
    return kcBoolean;
  }
  if (StartsWithNoCase(Text, u"FALSE")) {
    Token = u"FALSE";
    Rest = From(Text, 6);
    return kcBoolean;
  }
  if (ReadNumber(Text, Token, Rest) == kcNumber) return kcNumber;
  if (ReadQuoted(Text, Token, Rest) == kcString) return kcString;
  int32_t code = ReadName(Text, Token, DotAsColon, Rest);
  if (code != kcText) return code;
  Token.clear();
  Rest = Text;
  return IsExprStart(At(Text, 1)) ? kcExpression : kcText;
}

// number -> [sign] digits ["." digits] [("E"|"e") [sign] digits], walked
// leniently: texts like ..5 or +E5 pass here and fail when converted.
int32_t TQvExprParser::ReadNumber(const std::u16string& Text, std::u16string& Token,
                                  std::u16string& Rest) const {
  const size_t L = Text.size();
  const char16_t first = At(Text, 1);
  if (!IsDigit(first) && first != u'.' && first != u'+' && first != u'-') return kcText;
  // A sign or a point alone is no number; -, for example, falls through to the expression test in
  // ReadOperand.
  if (L == 1) {
    if (!IsDigit(first)) return kcText;
    Token = Text;
    Rest.clear();
    return kcNumber;
  }
  bool fraction = false, exponent = false, expDigits = false, expSign = false;
  // Looks at pairs of neighbours: continue accepts cur as part of the number, and falling out of
  // the tests ends it before cur.
  for (size_t i = 2; i <= L; ++i) {
    const char16_t prev = At(Text, i - 1), cur = At(Text, i);
    const bool isE = cur == u'E' || cur == u'e';
    if (!exponent) {
      // The first character counts as a digit here even when it is a sign or a point, which lets
      // -5 and .5 get past it.
      const bool afterDigit = IsDigit(prev) || i == 2;
      if (afterDigit && !fraction && (IsDigit(cur) || cur == u'.' || isE)) continue;
      if (afterDigit && fraction && (IsDigit(cur) || isE)) continue;
      // fraction is set by the first digit after the point, not by the point itself. In 1.2.3 it
      // is set at the 2, so the second point ends the walk with token 1.2 and rest .3.
      if (prev == u'.' && !fraction && IsDigit(cur)) {
        fraction = true;
        continue;
      }
      // The character after the E switches to exponent mode. In 2E+10 that is the +; the 1 then
      // passes through the sign test below and the 0 through the digit test.
      if ((prev == u'E' || prev == u'e') && (IsDigit(cur) || cur == u'+' || cur == u'-')) {
        exponent = true;
        continue;
      }
    } else {
      if (IsDigit(prev) && IsDigit(cur)) {
        expDigits = true;
        continue;
      }
      if (!expDigits && !expSign && (prev == u'+' || prev == u'-') && IsDigit(cur)) {
        expSign = true;
        continue;
      }
    }
    // The walk stops at i: what was read is a number when it ends in a digit.
    if (!IsDigit(prev)) return kcText;
    Token = Part(Text, 1, i - 1);
    Rest = From(Text, i);
    return kcNumber;
  }
  // Same rule when the walk reaches the end of the text: 5. ends in a point and is refused.
  if (!IsDigit(At(Text, L))) return kcText;
  Token = Text;
  Rest.clear();
  return kcNumber;
}

// quoted -> quote chars closing-quote; there is no escape for the quote.
int32_t TQvExprParser::ReadQuoted(const std::u16string& Text, std::u16string& Token,
                                  std::u16string& Rest) const {
  const size_t L = Text.size();
  if (L <= 1 || !FReport.IsQuoteChar(At(Text, 1))) return kcText;
  // Starts at 2 so that the opening quote is not taken for its own closing quote.
  for (size_t p = 2; p <= L; ++p) {
    if (!FReport.IsClosingQuote(At(Text, 1), At(Text, p))) continue;
    Token = Part(Text, 1, p);
    Rest = From(Text, p + 1);
    return kcString;
  }
  return kcText;
}

// name -> namestart {namechar | " "}, then nothing, "(" (a call), or ":"
// or "." (a field).
int32_t TQvExprParser::ReadName(const std::u16string& Text, std::u16string& Token, bool DotAsColon,
                                std::u16string& Rest) const {
  const size_t L = Text.size();
  if (!IsNameStart(At(Text, 1))) return kcText;
  size_t s = 0;  // the stopping position; 0 when the walk reached the end
  // Blanks inside a name are walked over, so Order Total is a single variable name.
  for (size_t i = 2; i <= L; ++i) {
    if (!IsNameChar(At(Text, i)) && At(Text, i) != u' ') {
      s = i;
      break;
    }
  }
  // A blank right before the stopping character rules the name out: a+b gives variable a, but a +b
  // stops at s = 3 behind a blank and ends as kcText.
  const bool spaceBefore = s != 0 && At(Text, s - 1) == u' ';
  // When the walk reached the end, c is the last character, and as the caller has trimmed the text
  // it is a name character, so the whole text becomes a variable.
  const char16_t c = s != 0 ? At(Text, s) : At(Text, L);
  if (!spaceBefore && c != u'(' && c != u':' && c != u'.') {
    Token = s != 0 ? Part(Text, 1, s - 1) : Text;
    Rest = s != 0 ? From(Text, s) : std::u16string();
    return kcVariable;
  }
  if (s == 0 || !IsNameChar(At(Text, s - 1))) return kcText;
  if (c == u'(') {
    if (s >= L) return kcText;
    const size_t e = MatchingBracket(Text, s);
    if (e == 0) return kcText;
    // In f(a)+1, s is 2 and e is 4, so the token is f(a) and the rest is +1.
    Token = Part(Text, 1, e);
    Rest = From(Text, e + 1);
    return kcCall;
  }
  return ReadField(Text, s, Token, DotAsColon, Rest);
}

// field -> alias (":"|".") (fieldname | "(" digits ")"); the alias
// followed by ":=" is a variable.
int32_t TQvExprParser::ReadField(const std::u16string& Text, size_t s, std::u16string& Token,
                                 bool DotAsColon, std::u16string& Rest) const {
  const size_t L = Text.size();
  if (s + 1 <= L && IsNameChar(At(Text, s + 1))) {
    size_t e = s + 1;
    while (e + 1 <= L && (IsNameChar(At(Text, e + 1)) || At(Text, e + 1) == u' ')) ++e;
    Token = Part(Text, 1, e);
    Rest = From(Text, e + 1);
  } else if (s + 1 < L && At(Text, s + 1) == u'=') {
    // In x:=5, s is 2: the token is x and the rest starts at the colon, leaving := whole for
    // ReadOperation.
    Token = Part(Text, 1, s - 1);
    Rest = From(Text, s);
    return kcVariable;
  } else if (s + 1 < L && At(Text, s + 1) == u'(') {
    size_t e = s + 2;
    while (e <= L && IsDigit(At(Text, e))) ++e;
    // e still at s + 2 means there was no digit between the brackets. For a.(12), s is 2 and e
    // stops at 6, on the closing bracket.
    if (e == s + 2 || e > L || At(Text, e) != u')') return kcText;
    Token = Part(Text, 1, e);
    Rest = From(Text, e + 1);
  } else {
    return kcText;
  }
  if (At(Text, s) == u':') return kcFieldColon;
  if (!DotAsColon) return kcFieldDot;
  // Token begins at the first character of Text, so index s - 1 is the separator found at 1-based
  // position s.
  Token[s - 1] = u':';
  return kcFieldColon;
}

// Starts at depth 1 for the bracket at open. In f(g(x)) with open = 2, depth rises to 2 at
// position 4, drops to 1 at 6 and reaches 0 at 7, which is returned.
size_t TQvExprParser::MatchingBracket(const std::u16string& Text, size_t open) const {
  int depth = 1;
  char16_t quote = 0;  // the opening quote while inside a quoted string
  for (size_t i = open + 1; i <= Text.size(); ++i) {
    const char16_t ch = At(Text, i);
    if (quote != 0) {
      // Only the partner of the opening quote ends the string; brackets and other quote characters
      // in between are skipped.
      if (FReport.IsClosingQuote(quote, ch)) quote = 0;
    } else if (FReport.IsQuoteChar(ch)) {
      quote = ch;
    } else if (ch == u'(') {
      ++depth;
    } else if (ch == u')' && --depth == 0) {
      return i;
    }
  }
  return 0;
}

// operator -> ":=" | "&&" | "||" | "<=" | ">=" | "=>" | "<>" | "!="
//           | one of ! % ( ) * + - / < = >
bool TQvExprParser::ReadOperation(std::u16string& Text, std::u16string& Token, bool Unary,
                                  std::u16string& Rest) const {
  Text = Trim(Text);
  if (Text.empty()) return false;
  // Pairs are tried before single characters, otherwise <= would read as < and leave = behind.
  if (Text.size() >= 2) {
    const std::u16string pair = Text.substr(0, 2);
    for (std::u16string_view op : {u":=", u"&&", u"||", u"<=", u">=", u"=>", u"<>", u"!="}) {
      if (pair != op) continue;
      Token = pair;
      Rest = Text.substr(2);
      return true;
    }
  }
  const char16_t ch = Text[0];
  // The characters &, | and : are operators only within a pair, so alone they fail here, with
  // Token and Rest left untouched.
  if (std::u16string_view(u"!%()*+-/<=>").find(ch) == std::u16string_view::npos) return false;
  Token = std::u16string(1, ch);
  if (Unary && (ch == u'+' || ch == u'-')) Token.insert(Token.begin(), u'u');
  Rest = Text.substr(1);
  return true;
}

}  // namespace rtfreport
