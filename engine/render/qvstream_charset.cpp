// A fragment written in a \mac, \pc or \pca character set: its text is
// rewritten in the report's code page, for the report declares \ansi and
// every reader would take the fragment's bytes as the report's.
#include <algorithm>

#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/render/merge_text.h>
#include <rtfreport/engine/render/qvstream.h>
#include <rtfreport/platform/codepage.h>

namespace rtfreport {

namespace {

// The font charsets that name a document character set: 77 Mac, 255 OEM
// (the PC's), 254 PC 437.
constexpr uint8_t kMacCharset = 77;
constexpr uint8_t kOemCharset = 255;
constexpr uint8_t kPc437Charset = 254;

constexpr std::string_view kCharsetWord = "\\fcharset";

// The charset an entry names, or -1.
int32_t CharsetOf(std::string_view Entry) {
  const size_t at = Entry.find(kCharsetWord);
  if (at == std::string_view::npos) return -1;
  const size_t from = at + kCharsetWord.size();
  const size_t end = DigitsEnd(Entry, from);
  return end == from ? -1 : ByteStrToInt(Entry.substr(from, end - from));
}

// Where the digits of the entry's "\\f" word with digits (its font number)
// start; 0 when it has none.
size_t FontDigits(std::string_view Entry) {
  for (size_t at = Entry.find("\\f"); at != std::string_view::npos; at = Entry.find("\\f", at + 1))
    if (at + 2 < Entry.size() && IsDigitByte(Entry[at + 2])) return at + 2;
  return 0;
}

}  // namespace

void TQvStream::SetDocumentCharset(std::string_view Word) {
  const int32_t page = Word == "\\mac" ? 10000 : Word == "\\pc" ? 437 : 850;
  FDocCharset = Word == "\\mac" ? kMacCharset : kOemCharset;
  if (!FDocPage || FDocPage->Number() != page) FDocPage = std::make_unique<TCodePage>(page);
}

bool TQvStream::ConvertsText() {
  if (!FDocPage) return false;
  int32_t font = State().font;
  if (font < 0) font = FDefFont.empty() ? 0 : ByteStrToInt(FDefFont);
  return std::find(FOwnCharsetFonts.begin(), FOwnCharsetFonts.end(), font) ==
         FOwnCharsetFonts.end();
}

void TQvStream::EmitConverted(uint8_t Byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char16_t ch = FDocPage->ToUnicode(Byte);
  char bytes[2];
  const int32_t count = FOwner.CodePage().EncodeChar(ch, bytes);
  FlushPreWrite();
  if (count == 0) {
    // In a group of its own, so that the fragment's \uc stays as it was.
    std::string u = "{\\uc1\\u";
    AppendInt(u, static_cast<int16_t>(ch));
    Write(u + "?}");
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    const char escape[4] = {'\\', '\'', kHex[b >> 4], kHex[b & 15]};
    Write(std::string_view(escape, 4));
  }
}

void TQvStream::EmitConvertedRun(std::string_view Run) {
  FlushPreWrite();
  size_t from = 0;
  for (size_t i = 0; i < Run.size(); ++i) {
    const auto b = static_cast<uint8_t>(Run[i]);
    if (b < 0x80) continue;
    Write(Run.substr(from, i - from));
    EmitConverted(b);
    from = i + 1;
  }
  Write(Run.substr(from));
}

std::string TQvStream::WithCharset(std::string_view Entry, uint8_t Charset) {
  std::string out(Entry);
  std::string digits;
  AppendInt(digits, Charset);
  const size_t at = out.find(kCharsetWord);
  if (at != std::string::npos) {
    const size_t from = at + kCharsetWord.size();
    out.replace(from, DigitsEnd(out, from) - from, digits);
  } else if (const size_t from = FontDigits(out); from > 0) {
    out.insert(DigitsEnd(out, from), std::string(kCharsetWord) + digits);
  }
  return out;
}

void TQvStream::AddFragmentFont(std::string_view Entry) {
  if (FDocPage && Entry.size() >= 4) {
    // A font in the document's character set is now in the report's page;
    // one of a charset of its own (a symbol font) keeps its bytes.
    const int32_t charset = CharsetOf(Entry);
    if (charset < 0 || charset == 1 || charset == FDocCharset ||
        (FDocCharset == kOemCharset && charset == kPc437Charset)) {
      FFontTable.AddNew(WithCharset(Entry, FOwner.CodePage().FontCharset()));
    } else {
      if (const size_t from = FontDigits(Entry); from > 0)
        FOwnCharsetFonts.push_back(ByteStrToInt(Entry.substr(from, DigitsEnd(Entry, from) - from)));
      FFontTable.AddNew(Entry);
    }
    return;
  }
  const uint8_t charset = TCodePage::FontCharsetOf(FAnsiCpg);
  const bool foreignPage = FAnsiCpg > 0 && FAnsiCpg != FOwner.CodePage().Number() &&
                           TCodePage::FromFontCharset(charset) == FAnsiCpg;
  if (!foreignPage || Entry.find(kCharsetWord) != std::string_view::npos || Entry.size() < 4) {
    FFontTable.AddNew(Entry);
    return;
  }
  FFontTable.AddNew(WithCharset(Entry, charset));
}

}  // namespace rtfreport
