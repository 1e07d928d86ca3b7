#include <unicode/ucnv.h>

#include <memory>
#include <string>

#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

[[noreturn]] void Unsupported(int32_t number) {
  throw Exception(u"Unsupported code page: " + IntToStr(number));
}

bool IsDoubleBytePage(int32_t number) {
  return number == 932 || number == 936 || number == 949 || number == 950;
}

// Each page beside the RTF font charset its text is written for.
struct TPageCharset {
  int32_t Page;
  uint8_t Charset;
};
constexpr TPageCharset kPageCharsets[] = {
    {1252, 0},    // ANSI
    {1250, 238},  // Eastern European
    {1251, 204},  // Cyrillic
    {1253, 161},  // Greek
    {1254, 162},  // Turkish
    {1255, 177},  // Hebrew
    {1256, 178},  // Arabic
    {1257, 186},  // Baltic
    {1258, 163},  // Vietnamese
    {874, 222},   // Thai
    {932, 128},   // Shift-JIS
    {936, 134},   // GB2312
    {949, 129},   // Hangeul
    {950, 136},   // Chinese Big5
};

struct TConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using TConverter = std::unique_ptr<UConverter, TConverterCloser>;

// The ICU table that is Windows' own. For the double-byte pages the
// "windows-N" aliases are claimed by more than one table, so the one taken
// from Windows is named; ibm-943_P15A-2003 is the table of 932 ("ms932").
std::string ConverterName(int32_t number) {
  switch (number) {
    case 932:
      return "ibm-943_P15A-2003";
    case 936:
    case 949:
    case 950:
      return "windows-" + std::to_string(number) + "-2000";
    case 10000:
      return "macos-0_2-10.2";
    case 437:
      return "ibm-437_P100-1995";
    case 850:
      return "ibm-850_P100-1995";
    default:
      return "windows-" + std::to_string(number);
  }
}

TConverter OpenConverter(int32_t number) {
  UErrorCode err = U_ZERO_ERROR;
  TConverter conv(ucnv_open(ConverterName(number).c_str(), &err));
  if (U_FAILURE(err) || !conv) Unsupported(number);
  // Stop at undefined bytes and characters instead of substituting, so they
  // can be told apart from a real mapping to U+FFFD, U+001A or "?".
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  if (U_FAILURE(err)) Unsupported(number);
  return conv;
}

enum class TByteKind { Defined, Lead, Undefined };

// What a byte on its own is: a character (in `ch`), the start of a longer
// sequence, or nothing.
TByteKind DecodeByte(UConverter* conv, uint8_t byte, char16_t& ch) {
  const char in = static_cast<char>(byte);
  UChar out[4];
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetToUnicode(conv);
  const int32_t n = ucnv_toUChars(conv, out, 4, &in, 1, &err);
  if (err == U_TRUNCATED_CHAR_FOUND) return TByteKind::Lead;
  if (U_FAILURE(err) || n != 1) return TByteKind::Undefined;
  ch = static_cast<char16_t>(out[0]);
  return TByteKind::Defined;
}

// The character of a lead and a trail byte, or false when the page does not
// define the pair.
bool DecodePair(UConverter* conv, uint8_t lead, uint8_t trail, char16_t& ch) {
  const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  UChar out[4];
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetToUnicode(conv);
  const int32_t n = ucnv_toUChars(conv, out, 4, in, 2, &err);
  if (U_FAILURE(err) || n != 1) return false;
  ch = static_cast<char16_t>(out[0]);
  return true;
}

// The bytes Windows writes for `ch`, as the reverse table holds them, or
// 0xFFFF, which no sequence is.
uint16_t EncodeWithConverter(UConverter* conv, char16_t ch) {
  const UChar in = ch;
  char out[4];
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetFromUnicode(conv);
  const int32_t n = ucnv_fromUChars(conv, out, 4, &in, 1, &err);
  if (U_FAILURE(err)) return 0xFFFF;
  if (n == 1) return static_cast<uint8_t>(out[0]);
  if (n == 2)
    return static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 | static_cast<uint8_t>(out[1]));
  return 0xFFFF;
}

}  // namespace

bool TCodePage::IsSupported(int32_t Number) {
  return Number == 874 || (Number >= 1250 && Number <= 1258) || IsDoubleBytePage(Number);
}

bool TCodePage::IsDocumentCharsetPage(int32_t Number) {
  return Number == 10000 || Number == 437 || Number == 850;
}

// Builds the page's tables in three steps over one converter, kept in one
// function because each later step reads what the earlier ones found (the
// kind of every byte, the pairs): what each byte reads as, what each pair
// of a double-byte page reads as, and from both the reverse table.
TCodePage::TCodePage(int32_t Number) : FNumber(Number), FDoubleByte(IsDoubleBytePage(Number)) {
  if (!IsSupported(Number) && !IsDocumentCharsetPage(Number)) Unsupported(Number);
  TConverter conv = OpenConverter(Number);

  std::array<TByteKind, 256> kind{};
  for (int b = 0; b < 256; ++b) {
    char16_t ch = 0;
    kind[b] = DecodeByte(conv.get(), static_cast<uint8_t>(b), ch);
    if (kind[b] == TByteKind::Defined)
      FToUnicode[b] = ch;
    else if (FDoubleByte)
      FToUnicode[b] = static_cast<char16_t>(kStandIn + b);
    else
      FToUnicode[b] = static_cast<char16_t>(b);
  }

  if (FDoubleByte) {
    uint8_t rows = 0;
    for (int lead = 0; lead < 256; ++lead) {
      if (kind[lead] != TByteKind::Lead) continue;
      FRowOf[lead] = ++rows;
      FPairs.resize(size_t{rows} * 256, kNoPair);
      char16_t* row = FPairs.data() + (rows - 1) * 256;
      for (int trail = 0; trail < 256; ++trail)
        DecodePair(conv.get(), static_cast<uint8_t>(lead), static_cast<uint8_t>(trail), row[trail]);
    }
  }

  FPages.assign(256, kNone);  // page 0: nothing encodable
  auto slot = [this](char16_t ch) -> uint16_t& {
    uint8_t& page = FPageOf[ch >> 8];
    if (page == 0) {
      page = static_cast<uint8_t>(FPages.size() / 256);
      FPages.resize(FPages.size() + 256, kNone);
    }
    return FPages[page * 256 + (ch & 0xFF)];
  };
  // A character that more than one sequence reads as is written as Windows
  // writes it.
  auto add = [&](char16_t ch, uint16_t bytes) {
    uint16_t& s = slot(ch);
    if (s == kNone)
      s = bytes;
    else if (s != bytes && EncodeWithConverter(conv.get(), ch) == bytes)
      s = bytes;
  };
  for (int b = 0; b < 256; ++b)
    if (kind[b] == TByteKind::Defined) add(FToUnicode[b], static_cast<uint16_t>(b));
  for (int lead = 0; lead < 256; ++lead) {
    if (FRowOf[lead] == 0) continue;
    const char16_t* row = FPairs.data() + (FRowOf[lead] - 1) * 256;
    for (int trail = 0; trail < 256; ++trail)
      if (row[trail] != kNoPair) add(row[trail], static_cast<uint16_t>(lead << 8 | trail));
  }
  // Undefined bytes (and lead bytes on their own) last, so that none takes a
  // character a real mapping stands for.
  for (int b = 0; b < 256; ++b) {
    if (kind[b] == TByteKind::Defined) continue;
    uint16_t& s = slot(FToUnicode[b]);
    if (s == kNone) s = static_cast<uint16_t>(b);
  }
}

std::u16string TCodePage::Decode(std::string_view Bytes) const {
  const size_t n = Bytes.size();
  if (!FDoubleByte) {
    std::u16string out(n, u'\0');
    for (size_t i = 0; i < n; ++i) out[i] = FToUnicode[static_cast<uint8_t>(Bytes[i])];
    return out;
  }
  std::u16string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(Bytes[i]);
    const uint8_t row = FRowOf[b];
    if (row != 0 && i + 1 < n) {
      const char16_t ch = FPairs[(row - 1) * 256 + static_cast<uint8_t>(Bytes[i + 1])];
      if (ch != kNoPair) {
        out += ch;
        ++i;
        continue;
      }
    }
    out += FToUnicode[b];
  }
  return out;
}

std::string TCodePage::Encode(std::u16string_view Text) const {
  std::string out;
  EncodeAppend(Text, out);
  return out;
}

void TCodePage::EncodeAppend(std::u16string_view Text, std::string& Out) const {
  const size_t start = Out.size();
  // Room for the most bytes, written through a pointer and cut back after.
  Out.resize(start + Text.size() * (FDoubleByte ? 2 : 1));
  char* p = Out.data() + start;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t ch = Text[i];
    const uint16_t v = Lookup(ch);
    if (v <= 0xFF) {
      *p++ = static_cast<char>(v);
      continue;
    }
    if (v != kNone) {
      *p++ = static_cast<char>(v >> 8);
      *p++ = static_cast<char>(v & 0xFF);
      continue;
    }
    // A high surrogate followed by a low one is a single character.
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] <= 0xDFFF)
      ++i;
    *p++ = '?';
  }
  Out.resize(static_cast<size_t>(p - Out.data()));
}

const TCodePage& CodePage1252() {
  static const TCodePage page(1252);
  return page;
}

uint8_t TCodePage::FontCharsetOf(int32_t Number) {
  for (const TPageCharset& p : kPageCharsets)
    if (p.Page == Number) return p.Charset;
  return 0;
}

int32_t TCodePage::FromFontCharset(uint8_t Charset) {
  for (const TPageCharset& p : kPageCharsets)
    if (p.Charset == Charset) return p.Page;
  return 0;
}

}  // namespace rtfreport
