#include "sources/cell_values.h"

#include <charconv>
#include <cmath>

#include "platform/date_time.h"
#include "platform/ustring.h"
#include "sources/base64.h"

namespace rtfreport {

namespace {

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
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

bool ParseNumber(std::string_view text, double& value) {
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

bool StoreCellText(TMemoryDataSet& dataSet, int32_t col, TFieldType type, std::string_view text,
                   std::string& scratch, std::u16string& reason) {
  TFieldKind kind = FieldKindOf(type);
  if (kind == TFieldKind::fkText) {
    dataSet.SetStringUtf8(col, text);
    return true;
  }
  std::string_view value = TrimBlanks(text);
  if (value.empty()) {
    dataSet.SetNull(col);
    return true;
  }
  int64_t i = 0;
  double d = 0;
  bool b = false;
  bool ok = false;
  const char16_t* what = u" cannot be stored in this column";
  switch (kind) {
    case TFieldKind::fkInteger:
      ok = ParseInteger(value, i);
      what = u" is not an integer";
      break;
    case TFieldKind::fkFloat:
      if (type == TFieldType::ftDate) {
        ok = ParseIsoDate(value, d);
        what = u" is not a date (YYYY-MM-DD)";
      } else if (type == TFieldType::ftDateTime) {
        ok = ParseIsoDateTime(value, d);
        what = u" is not a date and time (YYYY-MM-DDThh:mm:ss)";
      } else {
        ok = ParseNumber(value, d);
        what = u" is not a number";
      }
      break;
    case TFieldKind::fkBoolean:
      ok = ParseBoolean(value, b);
      what = u" is not a boolean";
      break;
    case TFieldKind::fkBytes:
      ok = DecodeBase64(value, scratch);
      what = u" is not base64";
      break;
    default:
      break;
  }
  if (!ok) {
    reason = QuoteCell(value) + what;
    return false;
  }
  switch (kind) {
    case TFieldKind::fkInteger:
      dataSet.SetInteger(col, i);
      break;
    case TFieldKind::fkFloat:
      dataSet.SetFloat(col, d);
      break;
    case TFieldKind::fkBoolean:
      dataSet.SetBoolean(col, b);
      break;
    default:
      dataSet.SetBytes(col, scratch);
      break;
  }
  return true;
}

std::u16string QuoteCell(std::string_view text) {
  constexpr size_t kShown = 40;
  std::u16string wide = FromUtf8(text);
  if (wide.size() > kShown) return u"\"" + wide.substr(0, kShown) + u"...\"";
  return u"\"" + wide + u"\"";
}

}  // namespace rtfreport
