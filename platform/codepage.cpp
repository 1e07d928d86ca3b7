#include "platform/codepage.h"

#include <unicode/ucnv.h>

#include <memory>
#include <string>

#include "platform/exception.h"
#include "platform/ustring.h"

namespace rtfreport {

namespace {

[[noreturn]] void Unsupported(int32_t number) {
  throw Exception(u"Unsupported code page: " + IntToStr(number));
}

struct TConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using TConverter = std::unique_ptr<UConverter, TConverterCloser>;

TConverter OpenConverter(int32_t number) {
  const std::string name = "windows-" + std::to_string(number);
  UErrorCode err = U_ZERO_ERROR;
  TConverter conv(ucnv_open(name.c_str(), &err));
  if (U_FAILURE(err) || !conv) Unsupported(number);
  // Stop at undefined bytes instead of substituting, so they can be told
  // apart from a real mapping to U+FFFD or U+001A.
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  if (U_FAILURE(err)) Unsupported(number);
  return conv;
}

// The byte's character, or false when the page leaves the byte undefined.
bool DecodeByte(UConverter* conv, uint8_t byte, char16_t& ch) {
  const char in = static_cast<char>(byte);
  UChar out[4];
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetToUnicode(conv);
  const int32_t n = ucnv_toUChars(conv, out, 4, &in, 1, &err);
  if (U_FAILURE(err) || n != 1) return false;
  ch = static_cast<char16_t>(out[0]);
  return true;
}

}  // namespace

bool TCodePage::IsSupported(int32_t Number) {
  return Number == 874 || (Number >= 1250 && Number <= 1258);
}

TCodePage::TCodePage(int32_t Number) : FNumber(Number) {
  if (!IsSupported(Number)) Unsupported(Number);
  TConverter conv = OpenConverter(Number);

  std::array<bool, 256> defined{};
  for (int b = 0; b < 256; ++b) {
    char16_t ch = 0;
    defined[b] = DecodeByte(conv.get(), static_cast<uint8_t>(b), ch);
    FToUnicode[b] = defined[b] ? ch : static_cast<char16_t>(b);
  }

  FPages.assign(256, kNone);  // page 0: nothing encodable
  auto add = [this](char16_t ch, uint8_t byte) {
    uint8_t& page = FPageOf[ch >> 8];
    if (page == 0) {
      page = static_cast<uint8_t>(FPages.size() / 256);
      FPages.resize(FPages.size() + 256, kNone);
    }
    uint16_t& slot = FPages[page * 256 + (ch & 0xFF)];
    if (slot == kNone) slot = byte;
  };
  // Real mappings first, so an undefined byte never takes a character that
  // a defined byte stands for.
  for (int pass = 0; pass < 2; ++pass)
    for (int b = 0; b < 256; ++b)
      if (defined[b] == (pass == 0)) add(FToUnicode[b], static_cast<uint8_t>(b));
}

std::u16string TCodePage::Decode(std::string_view Bytes) const {
  std::u16string out(Bytes.size(), u'\0');
  for (size_t i = 0; i < Bytes.size(); ++i) out[i] = FToUnicode[static_cast<uint8_t>(Bytes[i])];
  return out;
}

std::string TCodePage::Encode(std::u16string_view Text) const {
  std::string out;
  EncodeAppend(Text, out);
  return out;
}

void TCodePage::EncodeAppend(std::u16string_view Text, std::string& Out) const {
  Out.reserve(Out.size() + Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t ch = Text[i];
    uint8_t byte;
    if (FromUnicode(ch, byte)) {
      Out += static_cast<char>(byte);
      continue;
    }
    // A high surrogate followed by a low one is a single character.
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] <= 0xDFFF)
      ++i;
    Out += '?';
  }
}

const TCodePage& CodePage1252() {
  static const TCodePage page(1252);
  return page;
}

uint8_t TCodePage::FontCharset() const {
  switch (FNumber) {
    case 874:
      return 222;  // Thai
    case 1250:
      return 238;  // Eastern European
    case 1251:
      return 204;  // Cyrillic
    case 1253:
      return 161;  // Greek
    case 1254:
      return 162;  // Turkish
    case 1255:
      return 177;  // Hebrew
    case 1256:
      return 178;  // Arabic
    case 1257:
      return 186;  // Baltic
    case 1258:
      return 163;  // Vietnamese
    default:
      return 0;  // ANSI (1252)
  }
}

}  // namespace rtfreport
