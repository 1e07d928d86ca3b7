// Cleaning a keyword: its raw RTF text becomes the keyword text (plain
// characters, the formatting dropped, spaces removed outside quotes and
// brackets) and the keyword codes (the control words and braces that stood
// inside it, in order), which the report writes in the keyword's place so
// that the document's groups stay balanced. A keyword typed with part of it
// in bold thus reads the same as without.
//
// Control words end as RTF says they do (letters, an optional signed number,
// one optional space), so text right after a control symbol such as "\-"
// stays text. A negative "\u" number is the code unit plus 65536, as RTF
// writers store characters above U+7FFF.
#include <string>

#include <rtfreport/engine/template/template_reader.h>
#include <rtfreport/platform/ascii_case.h>
#include <rtfreport/platform/rtf_lexer.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

bool SameLetters(std::u16string_view a, std::u16string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != lower[i]) return false;
  return true;
}

// Characters that stand for themselves in a keyword; the rest of the
// printable range ("\", "{", "}" and "^") is markup or dropped.
bool IsKeywordChar(char16_t c) {
  return c >= 32 && c != u'\\' && c != u'{' && c != u'}' && c != u'^';
}

// Control symbols that stand for a character of the keyword.
struct TSymbolRow {
  char16_t Symbol;
  char16_t Emits;
};
constexpr TSymbolRow kTextSymbols[] = {{u'\\', u'\\'}, {u'{', u'{'}, {u'}', u'}'}, {u'~', u' '}};

// Control words the cleaning acts on; every other word goes to the codes.
enum class TWordAction : uint8_t {
  waUnicode,    // \uN: the character N, then fallback units skipped
  waEmit,       // a quotation mark typed as a word
  waSkipCount,  // \ucN: the fallback units from here on (the word stays in the codes)
};
struct TWordRow {
  std::u16string_view Letters;  // lower case
  bool Number;                  // with a number after it (else without one)
  TWordAction Action;
  char16_t Emits;
};
constexpr TWordRow kActionWords[] = {
    {u"u", true, TWordAction::waUnicode, 0},
    {u"lquote", false, TWordAction::waEmit, u'\''},
    {u"rquote", false, TWordAction::waEmit, u'\''},
    {u"ldblquote", false, TWordAction::waEmit, u'\u201C'},
    {u"rdblquote", false, TWordAction::waEmit, u'\u201D'},
    {u"uc", true, TWordAction::waSkipCount, 0},
};

using TKeywordLexer = TRtfLexerOf<char16_t>;
using TKeywordToken = TRtfTokenOf<char16_t>;

const TWordRow* FindActionWord(const TKeywordToken& w) {
  for (const TWordRow& row : kActionWords)
    if (row.Number == w.HasParam && SameLetters(w.Word, row.Letters)) return &row;
  return nullptr;
}

// Legacy paragraph numbering, "{\*\pn ...}", inside a keyword (the "{" at
// `At`): "\pn" itself before a space, or a longer word that begins so.
bool OpensNumberingGroup(const TKeywordLexer& Lex, size_t At) {
  const TKeywordToken star = Lex.Read(At + 1);
  if (!star.IsSymbol('*')) return false;
  const TKeywordToken w = Lex.Read(star.To);
  if (w.Kind != TRtfTokenKind::rtkControlWord || !SameLetters(w.Word.substr(0, 2), u"pn"))
    return false;
  return w.Word.size() > 2 || (!w.HasParam && (w.SpaceDelimited || w.To == Lex.Text().size()));
}

}  // namespace

// The state of one cleaning: the text and codes being built and the
// fallback units of the last Unicode character still to pass over.
struct TQvTemplateReader::TCleaning {
  TKeywordLexer Lex;
  std::u16string Plain;
  std::u16string& Codes;
  int32_t Skip = 0;

  void Emit(char16_t c) {
    if (Skip > 0)
      --Skip;
    else
      Plain += c;
  }
};

void TQvTemplateReader::CleanKeyword(std::u16string_view RawText, std::u16string& KeywordText,
                                     std::u16string& KeywordCodes) {
  KeywordCodes.clear();
  TCleaning c{TKeywordLexer(RawText, &FSettings.CodePage()), {}, KeywordCodes};
  size_t i = 0;
  while (i < RawText.size()) {
    const TKeywordToken t = c.Lex.Read(i);
    switch (t.Kind) {
      case TRtfTokenKind::rtkGroupOpen:
        FUcStack.Push(FUnicodeSkipCount);
        if (OpensNumberingGroup(c.Lex, i)) {
          // The whole group goes to the codes.
          const size_t end = RtfGroupEnd(c.Lex, i);
          const bool closed = end != std::u16string_view::npos;
          KeywordCodes.append(RawText.substr(i, closed ? end - i : std::u16string_view::npos));
          if (closed) FUnicodeSkipCount = FUcStack.Pop();
          i = closed ? end : RawText.size();
          continue;
        }
        KeywordCodes += u'{';
        break;
      case TRtfTokenKind::rtkGroupClose:
        KeywordCodes += u'}';
        FUnicodeSkipCount = FUcStack.Pop();
        break;
      case TRtfTokenKind::rtkText:
      case TRtfTokenKind::rtkNull:
        for (const char16_t ch : c.Lex.Bytes(t)) {
          if (IsKeywordChar(ch))
            c.Emit(ch);
          else
            KeywordCodes += ch;
        }
        break;
      default:
        CleanControl(c, t);
        break;
    }
    i = t.To;
  }
  KeywordText = DropKeywordSpaces(FSettings, c.Plain);
}

// A control symbol, escape or word.
void TQvTemplateReader::CleanControl(TCleaning& c, const TKeywordToken& t) {
  if (t.Kind == TRtfTokenKind::rtkHexChar) {
    // An escape of value 0, or a broken one, emits nothing.
    if (!t.HexValid || t.Value == 0) return;
    const TCodePage& page = FSettings.CodePage();
    // A lead byte's escape and its trail byte's are one character.
    c.Emit(t.HasTrail ? page.ToUnicode(t.Value, t.Trail) : page.ToUnicode(t.Value));
    return;
  }
  if (t.Kind == TRtfTokenKind::rtkControlSymbol) {
    for (const TSymbolRow& row : kTextSymbols) {
      if (t.Size() == 2 && t.Symbol == row.Symbol) {
        c.Emit(row.Emits);
        return;
      }
    }
    c.Codes.append(c.Lex.Bytes(t));
    return;
  }
  const TWordRow* row = FindActionWord(t);
  switch (row != nullptr ? row->Action : TWordAction::waSkipCount) {
    case TWordAction::waUnicode:
      c.Emit(static_cast<char16_t>(StrToInt(t.ParamText) & 0xFFFF));
      c.Skip = FUnicodeSkipCount;
      break;
    case TWordAction::waEmit:
      c.Emit(row->Emits);
      break;
    case TWordAction::waSkipCount:
      if (row != nullptr) FUnicodeSkipCount = StrToInt(t.ParamText);
      c.Codes.append(c.Lex.Bytes(t));
      break;
  }
}

// Second pass of the cleaning: spaces go, except inside quoted strings and
// square brackets; the brackets go too.
std::u16string DropKeywordSpaces(const TQvRunContext& Settings, std::u16string_view Text) {
  const std::u16string trimmed = Trim(Text);
  std::u16string out;
  out.reserve(trimmed.size());
  bool dropSpaces = true;
  for (size_t k = 0; k < trimmed.size(); ++k) {
    const char16_t c = trimmed[k];
    if (Settings.IsQuoteChar(c)) {
      size_t m = k + 1;
      while (m < trimmed.size() && !Settings.IsClosingQuote(c, trimmed[m])) ++m;
      out.append(trimmed, k, m < trimmed.size() ? m - k + 1 : m - k);
      k = m;
    } else if (c == u'[') {
      dropSpaces = false;
    } else if (c == u']') {
      dropSpaces = true;
    } else if (c != u' ' || !dropSpaces) {
      out += c;
    }
  }
  return Trim(out);
}

}  // namespace rtfreport
