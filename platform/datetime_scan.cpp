// Reading dates and times typed in the user's locale: StrToDate and kin.
// The scanners take the text and a cursor and move the cursor past what
// they read; a conversion succeeds only when the whole text is read.
#include <string>

#include <rtfreport/platform/date_text.h>
#include <rtfreport/platform/exception.h>

namespace rtfreport {

namespace {

enum class TDateOrder { kMDY, kDMY, kYMD };

// The order of the first day, month and year letters of the short date
// format.
TDateOrder GetDateOrder(std::u16string_view format) {
  for (char16_t ch : format) {
    switch (ch) {
      case u'd':
      case u'D':
        return TDateOrder::kDMY;
      case u'm':
      case u'M':
        return TDateOrder::kMDY;
      case u'y':
      case u'Y':
        return TDateOrder::kYMD;
      default:
        break;
    }
  }
  return TDateOrder::kMDY;
}

void ScanBlanks(std::u16string_view s, size_t& pos) {
  while (pos < s.size() && s[pos] == u' ') ++pos;
}

// Up to four digits after blanks; `length` is how many were read.
bool ScanNumber(std::u16string_view s, size_t& pos, int& number, int& length) {
  ScanBlanks(s, pos);
  number = 0;
  length = 0;
  while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9' && number < 1000) {
    number = number * 10 + (s[pos++] - u'0');
    ++length;
  }
  return length > 0;
}

// Decimals of a second as milliseconds: ".5" is 500, ".045" is 45; digits
// past the third are dropped.
bool ScanFraction(std::u16string_view s, size_t& pos, int& msec) {
  msec = 0;
  int length = 0;
  for (; pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9'; ++pos, ++length)
    if (length < 3) msec = msec * 10 + (s[pos] - u'0');
  for (int scale = length; scale < 3; ++scale) msec *= 10;
  return length > 0;
}

bool ScanChar(std::u16string_view s, size_t& pos, char16_t ch) {
  ScanBlanks(s, pos);
  if (pos < s.size() && ch != 0 && s[pos] == ch) {
    ++pos;
    return true;
  }
  return false;
}

char16_t FoldAscii(char16_t ch) {
  return ch >= u'a' && ch <= u'z' ? ch - 32 : ch;
}

// A word such as "PM", compared without case.
bool ScanString(std::u16string_view s, size_t& pos, std::u16string_view word) {
  size_t p = pos;
  ScanBlanks(s, p);
  if (word.empty() || s.size() - p < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (FoldAscii(s[p + i]) != FoldAscii(word[i])) return false;
  pos = p + word.size();
  return true;
}

int CurrentYear() {
  int year, month, day;
  DecodeDate(Date(), year, month, day);
  return year;
}

// A two-digit year goes into the hundred years that start
// TwoDigitYearCenturyWindow years before now (0: this century).
int ExpandYear(int year, const TFormatSettings& fs) {
  int pivot = CurrentYear() - fs.TwoDigitYearCenturyWindow;
  year += pivot / 100 * 100;
  if (fs.TwoDigitYearCenturyWindow > 0 && year < pivot) year += 100;
  return year;
}

bool ScanDate(std::u16string_view s, size_t& pos, TDateTime& value, const TFormatSettings& fs) {
  const TDateOrder order = GetDateOrder(fs.ShortDateFormat);
  int n1, l1, n2, l2, n3, l3;
  if (!(ScanNumber(s, pos, n1, l1) && ScanChar(s, pos, fs.DateSeparator) &&
        ScanNumber(s, pos, n2, l2)))
    return false;
  int year, month, day;
  if (ScanChar(s, pos, fs.DateSeparator)) {
    if (!ScanNumber(s, pos, n3, l3)) return false;
    int yearLength = l3;
    switch (order) {
      case TDateOrder::kMDY:
        year = n3, month = n1, day = n2;
        break;
      case TDateOrder::kDMY:
        year = n3, month = n2, day = n1;
        break;
      case TDateOrder::kYMD:
        year = n1, month = n2, day = n3, yearLength = l1;
        break;
    }
    if (yearLength <= 2) year = ExpandYear(year, fs);
  } else {
    year = CurrentYear();
    if (order == TDateOrder::kDMY) {
      day = n1, month = n2;
    } else {
      month = n1, day = n2;
    }
  }
  // Formats such as "yyyy. MM. dd." end with a separator.
  ScanChar(s, pos, fs.DateSeparator);
  ScanBlanks(s, pos);
  return TryEncodeDate(year, month, day, value);
}

bool ScanHalfDay(std::u16string_view s, size_t& pos, const TFormatSettings& fs, int& baseHour) {
  if (ScanString(s, pos, fs.TimeAMString) || ScanString(s, pos, u"AM")) {
    baseHour = 0;
    return true;
  }
  if (ScanString(s, pos, fs.TimePMString) || ScanString(s, pos, u"PM")) {
    baseHour = 12;
    return true;
  }
  return false;
}

bool ScanTime(std::u16string_view s, size_t& pos, TDateTime& value, const TFormatSettings& fs) {
  int baseHour = -1;
  const bool leading = ScanHalfDay(s, pos, fs, baseHour);
  int hour, min = 0, sec = 0, msec = 0, length;
  if (!ScanNumber(s, pos, hour, length)) return false;
  if (ScanChar(s, pos, fs.TimeSeparator)) {
    if (!ScanNumber(s, pos, min, length)) return false;
    if (ScanChar(s, pos, fs.TimeSeparator)) {
      if (!ScanNumber(s, pos, sec, length)) return false;
      if (ScanChar(s, pos, fs.DecimalSeparator) && !ScanFraction(s, pos, msec)) return false;
    }
  }
  if (!leading) ScanHalfDay(s, pos, fs, baseHour);
  if (baseHour >= 0) {
    if (hour == 0 || hour > 12) return false;
    hour = hour % 12 + baseHour;
  }
  ScanBlanks(s, pos);
  return TryEncodeTime(hour, min, sec, msec, value);
}

[[noreturn]] void ConvertError(std::u16string_view text, std::u16string_view what) {
  std::u16string message = u"'";
  message.append(text);
  message.append(u"' is not a valid ");
  message.append(what);
  throw EConvertError(std::move(message));
}

}  // namespace

bool TryStrToDate(std::u16string_view text, TDateTime& value, const TFormatSettings& fs) {
  size_t pos = 0;
  TDateTime date;
  if (!ScanDate(text, pos, date, fs) || pos != text.size()) return false;
  value = date;
  return true;
}

bool TryStrToTime(std::u16string_view text, TDateTime& value, const TFormatSettings& fs) {
  size_t pos = 0;
  TDateTime time;
  if (!ScanTime(text, pos, time, fs) || pos != text.size()) return false;
  value = time;
  return true;
}

bool TryStrToDateTime(std::u16string_view text, TDateTime& value, const TFormatSettings& fs) {
  size_t pos = 0;
  TDateTime date;
  if (ScanDate(text, pos, date, fs)) {
    TDateTime time = 0;
    if (pos < text.size() && !(ScanTime(text, pos, time, fs) && pos == text.size())) return false;
    // Before 1899-12-30 the time still counts forward from midnight.
    value = date >= 0 ? date + time : date - time;
    return true;
  }
  // A time alone is a time on day zero.
  return TryStrToTime(text, value, fs);
}

TDateTime StrToDate(std::u16string_view text, const TFormatSettings& fs) {
  TDateTime value;
  if (!TryStrToDate(text, value, fs)) ConvertError(text, u"date");
  return value;
}

TDateTime StrToTime(std::u16string_view text, const TFormatSettings& fs) {
  TDateTime value;
  if (!TryStrToTime(text, value, fs)) ConvertError(text, u"time");
  return value;
}

TDateTime StrToDateTime(std::u16string_view text, const TFormatSettings& fs) {
  TDateTime value;
  if (!TryStrToDateTime(text, value, fs)) ConvertError(text, u"date and time");
  return value;
}

}  // namespace rtfreport
