#include <charconv>
#include <cmath>

#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/base64.h>
#include <rtfreport/sources/cell_values.h>

namespace rtfreport {

namespace {

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

inline std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view lowerB) {
  if (a.size() != lowerB.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerB[i]) return false;
  }
  return true;
}

// Exactly `count` digits at `pos`.
bool Digits(std::string_view text, size_t pos, size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Before 1899-12-30 the day counts backwards but the time still forwards.
double ComposeDateTime(double date, double time) {
  return date < 0 ? date - time : date + time;
}

struct TypeName {
  std::string_view name;
  TFieldType type;
};
constexpr TypeName kTypeNames[] = {
    {"string", TFieldType::ftString},     {"integer", TFieldType::ftLargeint},
    {"number", TFieldType::ftFloat},      {"currency", TFieldType::ftCurrency},
    {"boolean", TFieldType::ftBoolean},   {"date", TFieldType::ftDate},
    {"datetime", TFieldType::ftDateTime}, {"memo", TFieldType::ftMemo},
    {"blob", TFieldType::ftBlob},         {"graphic", TFieldType::ftGraphic},
};

}  // namespace

bool FieldTypeFromName(std::string_view name, TFieldType& type) {
  for (const auto& row : kTypeNames) {
    if (EqualsNoCase(name, row.name)) {
      type = row.type;
      return true;
    }
  }
  return false;
}

// An optional sign, then digits.
bool ParseInteger(std::string_view text, int64_t& value) {
  bool plus = !text.empty() && text[0] == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text[0] == '-')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

namespace {

// Powers of ten that a double holds exactly (up to 1e22; 1e19 is enough).
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// Numbers as data files mostly write them: a sign, digits, "." and digits,
// with digits that make an integer of at most 53 bits. That integer and the
// power of ten are both exact doubles, and IEEE division rounds their
// quotient correctly, so the result is the one from_chars gives. False for
// any other shape, which then goes the long way.
inline bool ParsePlainDecimal(std::string_view text, double& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint64_t digits = 0;
  const char* const first = p;
  while (p < end && static_cast<unsigned char>(*p - '0') < 10) digits = digits * 10 + (*p++ - '0');
  const ptrdiff_t whole = p - first;
  ptrdiff_t fraction = 0;
  if (p < end && *p == '.') {
    const char* const point = ++p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
      digits = digits * 10 + (*p++ - '0');
    }
    fraction = p - point;
    if (fraction == 0) return false;
  }
  // 19 digits cannot overflow the integer (nor need a power past 1e22).
  if (p != end || whole + fraction == 0 || whole + fraction > 19 || digits > (uint64_t{1} << 53)) {
    return false;
  }
  const double magnitude = static_cast<double>(digits) / kExactPowersOfTen[fraction];
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

bool ParseNumber(std::string_view text, double& value) {
  if (ParsePlainDecimal(text, value)) return true;
  bool plus = !text.empty() && text[0] == '+';
  if (plus) text.remove_prefix(1);
  // Only decimal notation: from_chars would also take "inf" and "nan".
  size_t first = !plus && !text.empty() && text[0] == '-' ? 1 : 0;
  if (first >= text.size() || !((text[first] >= '0' && text[first] <= '9') || text[first] == '.')) {
    return false;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool ParseBoolean(std::string_view text, bool& value) {
  for (std::string_view t : {"true", "yes", "1"}) {
    if (EqualsNoCase(text, t)) return value = true;
  }
  for (std::string_view f : {"false", "no", "0"}) {
    if (EqualsNoCase(text, f)) {
      value = false;
      return true;
    }
  }
  return false;
}

bool ParseIsoDate(std::string_view text, double& value) {
  int y, m, d;
  return text.size() == 10 && Digits(text, 0, 4, y) && text[4] == '-' && Digits(text, 5, 2, m) &&
         text[7] == '-' && Digits(text, 8, 2, d) && TryEncodeDate(y, m, d, value);
}

// YYYY-MM-DD, then T or a space, hh:mm:ss and an optional fraction of one
// to three digits.
bool ParseIsoDateTime(std::string_view text, double& value) {
  double date = 0, time = 0;
  if (text.size() == 10) return ParseIsoDate(text, value);
  if (text.size() < 19 || !ParseIsoDate(text.substr(0, 10), date)) return false;
  int h, n, s, ms = 0;
  if (!(text[10] == 'T' || text[10] == ' ') || !Digits(text, 11, 2, h) || text[13] != ':' ||
      !Digits(text, 14, 2, n) || text[16] != ':' || !Digits(text, 17, 2, s)) {
    return false;
  }
  if (text.size() > 19) {
    size_t digits = text.size() - 20;
    if (text[19] != '.' || digits < 1 || digits > 3 || !Digits(text, 20, digits, ms)) return false;
    for (size_t i = digits; i < 3; ++i) ms *= 10;
  }
  if (!TryEncodeTime(h, n, s, ms, time)) return false;
  value = ComposeDateTime(date, time);
  return true;
}

TCellReading CellReadingOf(TFieldType type) {
  switch (FieldKindOf(type)) {
    case TFieldKind::fkText:
      return TCellReading::crText;
    case TFieldKind::fkInteger:
      return TCellReading::crInteger;
    case TFieldKind::fkFloat:
      return type == TFieldType::ftDate       ? TCellReading::crDate
             : type == TFieldType::ftDateTime ? TCellReading::crDateTime
                                              : TCellReading::crNumber;
    case TFieldKind::fkBoolean:
      return TCellReading::crBoolean;
    case TFieldKind::fkBytes:
      return TCellReading::crBytes;
    case TFieldKind::fkNone:
      break;
  }
  return TCellReading::crNone;
}

namespace {

// A value read from a trimmed, non-empty cell text.
struct CellValue {
  int64_t integer = 0;
  double number = 0;  // also dates
  bool boolean = false;
};

// Reads `text` as `how` says (bytes go to `scratch`); the end of the
// message when it is not a value of that kind, null when it is.
const char16_t* ReadCellValue(TCellReading how, std::string_view text, std::string& scratch,
                              CellValue& value) {
  switch (how) {
    case TCellReading::crInteger:
      return ParseInteger(text, value.integer) ? nullptr : u" is not an integer";
    case TCellReading::crNumber:
      return ParseNumber(text, value.number) ? nullptr : u" is not a number";
    case TCellReading::crDate:
      return ParseIsoDate(text, value.number) ? nullptr : u" is not a date (YYYY-MM-DD)";
    case TCellReading::crDateTime:
      return ParseIsoDateTime(text, value.number)
                 ? nullptr
                 : u" is not a date and time (YYYY-MM-DDThh:mm:ss)";
    case TCellReading::crBoolean:
      return ParseBoolean(text, value.boolean) ? nullptr : u" is not a boolean";
    case TCellReading::crBytes:
      return DecodeBase64(text, scratch) ? nullptr : u" is not base64";
    case TCellReading::crText:
    case TCellReading::crNone:
      break;
  }
  return u" cannot be stored in this column";
}

}  // namespace

namespace {

// ParseIsoDate without leaving this file: the same checks and the same
// count of days as TryEncodeDate, for the column type read most often.
inline bool ParseIsoDateInline(std::string_view text, double& value) {
  int y, m, d;
  if (!(text.size() == 10 && Digits(text, 0, 4, y) && text[4] == '-' && Digits(text, 5, 2, m) &&
        text[7] == '-' && Digits(text, 8, 2, d))) {
    return false;
  }
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  const int before = y - 1;
  // Days from 0001-01-01 (day 1) to 1899-12-30.
  constexpr int kDateDelta = 693594;
  value = static_cast<double>(before * 365 + before / 4 - before / 100 + before / 400 +
                              kBefore[m - 1] + (m > 2 && leap ? 1 : 0) + d - kDateDelta);
  return true;
}

}  // namespace

namespace {

// The dataset calls a cell goes through: the Set* calls for the record
// appended last, or the Add* calls of a loader that fills whole columns.
struct TSetCell {
  TMemoryDataSet& DataSet;
  int32_t Col;
  void Text(std::string_view v) { DataSet.SetStringUtf8(Col, v); }
  void Null() { DataSet.SetNull(Col); }
  void Integer(int64_t v) { DataSet.SetInteger(Col, v); }
  void Boolean(bool v) { DataSet.SetBoolean(Col, v); }
  void Bytes(std::string_view v) { DataSet.SetBytes(Col, v); }
  void Float(double v) { DataSet.SetFloat(Col, v); }
};

struct TAddCell {
  TMemoryDataSet& DataSet;
  int32_t Col;
  void Text(std::string_view v) { DataSet.AddStringUtf8(Col, v); }
  void Null() { DataSet.AddNull(Col); }
  void Integer(int64_t v) { DataSet.AddInteger(Col, v); }
  void Boolean(bool v) { DataSet.AddBoolean(Col, v); }
  void Bytes(std::string_view v) { DataSet.AddBytes(Col, v); }
  void Float(double v) { DataSet.AddFloat(Col, v); }
};

template <typename Cell>
bool PutCellText(Cell cell, TCellReading how, std::string_view text, std::string& scratch,
                 std::u16string& reason) {
  if (how == TCellReading::crText) {
    cell.Text(text);
    return true;
  }
  std::string_view trimmed = TrimBlanks(text);
  if (trimmed.empty()) {
    cell.Null();
    return true;
  }
  // The shapes data files mostly hold, read without detours.
  double number = 0;
  switch (how) {
    case TCellReading::crNumber:
      if (ParsePlainDecimal(trimmed, number)) {
        cell.Float(number);
        return true;
      }
      break;
    case TCellReading::crDate:
      if (ParseIsoDateInline(trimmed, number)) {
        cell.Float(number);
        return true;
      }
      break;
    case TCellReading::crBoolean:
      if (trimmed == "true" || trimmed == "false") {
        cell.Boolean(trimmed.size() == 4);
        return true;
      }
      break;
    default:
      break;
  }
  CellValue value;
  if (const char16_t* what = ReadCellValue(how, trimmed, scratch, value)) {
    reason = QuoteCell(trimmed) + what;
    return false;
  }
  switch (how) {
    case TCellReading::crInteger:
      cell.Integer(value.integer);
      break;
    case TCellReading::crBoolean:
      cell.Boolean(value.boolean);
      break;
    case TCellReading::crBytes:
      cell.Bytes(scratch);
      break;
    default:
      cell.Float(value.number);
      break;
  }
  return true;
}

}  // namespace

bool StoreCellText(TMemoryDataSet& dataSet, int32_t col, TFieldType type, std::string_view text,
                   std::string& scratch, std::u16string& reason) {
  return PutCellText(TSetCell{dataSet, col}, CellReadingOf(type), text, scratch, reason);
}

bool AddCellText(TMemoryDataSet& dataSet, int32_t col, TCellReading how, std::string_view text,
                 std::string& scratch, std::u16string& reason) {
  return PutCellText(TAddCell{dataSet, col}, how, text, scratch, reason);
}

std::u16string QuoteCell(std::string_view text) {
  constexpr size_t kShown = 40;
  std::u16string wide = FromUtf8(text);
  if (wide.size() > kShown) return u"\"" + wide.substr(0, kShown) + u"...\"";
  return u"\"" + wide + u"\"";
}

}  // namespace rtfreport
