// The RTF lexer on arbitrary bytes, read token by token from the start and
// again from every byte of a short input (a reader may stand anywhere after
// a restore), as
// bytes and as decoded characters. Checks what every reader relies on: each
// token starts at the cursor, is at least one unit long and ends inside the
// input, the tokens cover the input with no gap, a control word's parts lie
// inside it, and skipping a fallback never moves backwards or past the end.
//
// The first byte chooses the code page: bits 0-1 none, 1252, 932 or 950.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_target.h"
#include <rtfreport/platform/rtf_lexer.h>

using namespace rtfreport;

namespace {

[[noreturn]] void Fail(const char* What, size_t At) {
  std::fprintf(stderr, "rtf lexer: %s at %zu\n", What, At);
  std::abort();
}

template <typename CharT>
void CheckToken(const TRtfLexerOf<CharT>& Lex, const TRtfTokenOf<CharT>& T, size_t At) {
  const size_t size = Lex.Text().size();
  if (T.From != At) Fail("token does not start at the cursor", At);
  if (T.Kind == TRtfTokenKind::rtkEnd) {
    if (At < size || T.To != At) Fail("end before the input's end", At);
    return;
  }
  if (T.To <= T.From) Fail("cursor does not advance", At);
  if (T.To > size) Fail("token ends past the input", At);
  if (T.Kind == TRtfTokenKind::rtkControlWord) {
    const CharT* base = Lex.Text().data();
    if (T.Word.empty() || T.Word.data() != base + At + 1) Fail("word letters misplaced", At);
    if (T.DataFrom < At + 1 + T.Word.size() || T.DataFrom > T.To) Fail("word data misplaced", At);
    if (!T.IsWord("bin") && T.DataFrom != T.To) Fail("data after a word other than bin", At);
  }
  if (T.Kind == TRtfTokenKind::rtkHexChar && T.HexValid &&
      (T.HasTrail ? T.Size() < 8 : T.Size() != 4))
    Fail("escape of the wrong length", At);
  const size_t skipped = Lex.SkipFallback(At, 3);
  if (skipped < At || skipped > size) Fail("fallback skipped outside the input", At);
}

template <typename CharT>
void CheckAll(std::basic_string_view<CharT> Text, const TCodePage* Page) {
  const TRtfLexerOf<CharT> lex(Text, Page);
  size_t at = 0;
  for (;;) {
    const TRtfTokenOf<CharT> t = lex.Read(at);
    CheckToken(lex, t, at);
    if (t.Kind == TRtfTokenKind::rtkEnd) break;
    at = t.To;
  }
  if (at != Text.size()) Fail("tokens do not cover the input", at);
  // From every unit too, as a reader that went back may stand anywhere
  // (a long input only from its start, to keep a run quadratic-free).
  if (Text.size() > 2048) return;
  for (size_t from = 0; from <= Text.size(); ++from) CheckToken(lex, lex.Read(from), from);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 16384) return 0;
  static const TCodePage kWestern(1252), kJapanese(932), kChinese(950);
  const TCodePage* pages[] = {nullptr, &kWestern, &kJapanese, &kChinese};
  const TCodePage* page = pages[Data[0] & 3];
  const std::string_view bytes = fuzz::Bytes(Data + 1, Size - 1);
  CheckAll(bytes, page);
  const std::u16string text = fuzz::Widen(bytes);
  CheckAll(std::u16string_view(text), page);
  return 0;
}
