#include <charconv>

#include <rtfreport/platform/ascii_case.h>
#include <rtfreport/platform/date_picture.h>

namespace rtfreport {

namespace {

// As FormatDateTime writes numbers: at least `minDigits` characters, zeros
// in front (a minus sign counts as one). Returns the end of what it wrote.
char16_t* PutNumber(char16_t* out, int value, int minDigits) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  for (int pad = minDigits - static_cast<int>(res.ptr - buf); pad > 0; --pad) *out++ = u'0';
  for (const char* p = buf; p < res.ptr; ++p) *out++ = static_cast<char16_t>(*p);
  return out;
}

// The most characters one part writes: a number of int's range.
constexpr size_t kMaxPartLength = 12;

}  // namespace

bool TNumericDatePicture::Prepare(std::u16string_view picture) {
  FParts.clear();
  std::vector<TPart> parts;
  size_t i = 0;
  while (i < picture.size()) {
    const char16_t start = picture[i++];
    const char16_t token = AsciiUpper(start);
    if (!IsAsciiLetter(token)) {
      // Quotes open literal text and ":" is the time separator: not ours.
      if (start == u'\'' || start == u'"' || start == u':') return false;
      parts.push_back({start == u'/' ? TKind::kDateSeparator : TKind::kLiteral, 0, start});
      continue;
    }
    // A run of the same letter, as FormatDateTime counts it.
    int count = 1;
    while (i < picture.size() && picture[i] == start) ++i, ++count;
    switch (token) {
      case u'Y':
        parts.push_back(count <= 2 ? TPart{TKind::kYear2, 2, 0} : TPart{TKind::kYear4, 4, 0});
        break;
      case u'M':
        if (count > 2) return false;  // month names
        parts.push_back({TKind::kMonth, count, 0});
        break;
      case u'D':
        if (count > 2) return false;  // day names and nested formats
        parts.push_back({TKind::kDay, count, 0});
        break;
      default:
        return false;
    }
  }
  if (parts.empty()) return false;  // an empty picture means "c"
  FParts = std::move(parts);
  return true;
}

void TNumericDatePicture::Format(std::u16string& out, TDateTime value,
                                 const TFormatSettings& fs) const {
  int year, month, day;
  DecodeDate(value, year, month, day);
  // Written into room for the longest text the parts can make, then taken
  // over at once.
  out.resize(FParts.size() * kMaxPartLength);
  char16_t* const start = out.data();
  char16_t* p = start;
  for (const TPart& part : FParts) {
    switch (part.Kind) {
      case TKind::kYear2:
        p = PutNumber(p, year % 100, 2);
        break;
      case TKind::kYear4:
        p = PutNumber(p, year, 4);
        break;
      case TKind::kMonth:
        p = PutNumber(p, month, part.Digits);
        break;
      case TKind::kDay:
        p = PutNumber(p, day, part.Digits);
        break;
      case TKind::kDateSeparator:
        if (fs.DateSeparator != 0) *p++ = fs.DateSeparator;
        break;
      case TKind::kLiteral:
        *p++ = part.Literal;
        break;
    }
  }
  out.resize(static_cast<size_t>(p - start));
}

}  // namespace rtfreport
