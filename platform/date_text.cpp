#include <algorithm>
#include <charconv>

#include <rtfreport/platform/ascii_case.h>
#include <rtfreport/platform/date_text.h>
#include <rtfreport/platform/locale_text_buffer.h>

namespace rtfreport {

namespace {

bool StartsWithNoCase(std::u16string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (AsciiUpper(text[at + i]) != static_cast<char16_t>(word[i])) return false;
  return true;
}

// Writes one TDateTime by a picture; the parts are decoded once.
class TDateTimeWriter {
 public:
  TDateTimeWriter(TDateTime value, const TFormatSettings& fs, TTextBuffer& out)
      : FSettings(fs), FOut(out), FValue(value) {
    DecodeDate(value, FYear, FMonth, FDay);
  }

  // Pictures nest through ddddd, dddddd, t, tt and c; a locale format that
  // names itself stops after one level instead of recursing forever.
  void Append(std::u16string_view picture) {
    if (picture.empty() || FLevel >= 2) return;
    ++FLevel;
    char16_t lastToken = 0;
    size_t i = 0;
    while (i < picture.size()) {
      const char16_t start = picture[i++];
      char16_t token = AsciiUpper(start);
      if (IsAsciiLetter(token)) {
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      size_t count = 1;
      if (IsAsciiLetter(token)) {
        while (i < picture.size() && picture[i] == start) ++i, ++count;
      }
      i = AppendToken(picture, i, start, token, count);
    }
    --FLevel;
  }

 private:
  // Writes the token that ends before `i`; returns where the next starts.
  // One case per letter of the picture language, which is why it is long.
  size_t AppendToken(std::u16string_view picture, size_t i, char16_t start, char16_t token,
                     size_t count) {
    const int n = static_cast<int>(std::min<size_t>(count, 9));
    switch (token) {
      case u'Y':
        AddNumber(n <= 2 ? FYear % 100 : FYear, n <= 2 ? 2 : 4);
        break;
      case u'M':
        if (n <= 2) {
          AddNumber(FMonth, n);
        } else if (FMonth >= 1) {
          FOut.Add(n == 3 ? FSettings.ShortMonthNames[FMonth - 1]
                          : FSettings.LongMonthNames[FMonth - 1]);
        }
        break;
      case u'N':
        AddNumber(Min(), std::min(n, 2));
        break;
      case u'D':
        AppendDay(n);
        break;
      case u'H':
        AddNumber(TwelveHourClock(picture, i) ? (Hour() + 11) % 12 + 1 : Hour(), std::min(n, 2));
        break;
      case u'S':
        AddNumber(Sec(), std::min(n, 2));
        break;
      case u'Z':
        AddNumber(MSec(), std::min(n, 3));
        break;
      case u'T':
        Append(n == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat);
        break;
      case u'C':
        Append(FSettings.ShortDateFormat);
        if (Hour() != 0 || Min() != 0 || Sec() != 0 || MSec() != 0) {
          FOut.Add(u' ');
          Append(FSettings.LongTimeFormat);
        }
        break;
      case u'A':
        return AppendHalfDay(picture, i - count);
      case u'/':
        if (FSettings.DateSeparator != 0) FOut.Add(FSettings.DateSeparator);
        break;
      case u':':
        if (FSettings.TimeSeparator != 0) FOut.Add(FSettings.TimeSeparator);
        break;
      case u'\'':
      case u'"': {
        const size_t close = picture.find(start, i);
        const size_t stop = close == std::u16string_view::npos ? picture.size() : close;
        FOut.Add(picture.substr(i, stop - i));
        return std::min(stop + 1, picture.size());
      }
      default:
        FOut.AddRepeated(start, static_cast<int>(count));
        break;
    }
    return i;
  }

  void AppendDay(int n) {
    switch (n) {
      case 1:
      case 2:
        AddNumber(FDay, n);
        break;
      case 3:
        FOut.Add(FSettings.ShortDayNames[WeekDay() - 1]);
        break;
      case 4:
        FOut.Add(FSettings.LongDayNames[WeekDay() - 1]);
        break;
      case 5:
        Append(FSettings.ShortDateFormat);
        break;
      default:
        Append(FSettings.LongDateFormat);
        break;
    }
  }

  // "am/pm" and "a/p" print their own letters for the half of the day,
  // "ampm" the locale texts; any other 'a' is copied. `at` is the first 'a'.
  size_t AppendHalfDay(std::u16string_view picture, size_t at) {
    const bool pm = Hour() >= 12;
    if (StartsWithNoCase(picture, at, "AM/PM")) {
      FOut.Add(picture.substr(at + (pm ? 3 : 0), 2));
      return at + 5;
    }
    if (StartsWithNoCase(picture, at, "A/P")) {
      FOut.Add(picture[at + (pm ? 2 : 0)]);
      return at + 3;
    }
    if (StartsWithNoCase(picture, at, "AMPM")) {
      FOut.Add(pm ? FSettings.TimePMString : FSettings.TimeAMString);
      return at + 4;
    }
    FOut.Add(picture[at]);
    return at + 1;
  }

  // An hour is on the 12-hour clock when the next unquoted 'a' after it
  // starts a half-day marker, before any other hour. Pictures that put the
  // marker first ("AMPM h:mm", as Korean does) have no 'a' after the hour;
  // for them a marker anywhere before it counts too.
  static bool TwelveHourClock(std::u16string_view picture, size_t from) {
    bool quoted = false;
    for (size_t p = from; p < picture.size(); ++p) {
      const char16_t ch = picture[p];
      if (ch == u'\'' || ch == u'"') {
        quoted = !quoted;
      } else if (!quoted && (ch == u'h' || ch == u'H')) {
        return false;
      } else if (!quoted && (ch == u'a' || ch == u'A')) {
        return IsHalfDayMarker(picture, p);
      }
    }
    quoted = false;
    for (size_t p = 0; p < from; ++p) {
      const char16_t ch = picture[p];
      if (ch == u'\'' || ch == u'"') {
        quoted = !quoted;
      } else if (!quoted && IsHalfDayMarker(picture, p)) {
        return true;
      }
    }
    return false;
  }

  static bool IsHalfDayMarker(std::u16string_view picture, size_t at) {
    return StartsWithNoCase(picture, at, "AM/PM") || StartsWithNoCase(picture, at, "A/P") ||
           StartsWithNoCase(picture, at, "AMPM");
  }

  void AddNumber(int value, int minDigits) {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    FOut.AddRepeated(u'0', minDigits - static_cast<int>(res.ptr - buf));
    FOut.AddAscii(std::string_view(buf, res.ptr - buf));
  }

  const TFormatSettings& FSettings;
  TTextBuffer& FOut;
  // The time of day and the weekday, decoded when a picture first asks:
  // most pictures are dates only.
  int Hour() { return Time().Hour; }
  int Min() { return Time().Min; }
  int Sec() { return Time().Sec; }
  int MSec() { return Time().MSec; }
  int WeekDay() {
    if (FDayOfWeek == 0) FDayOfWeek = DayOfWeek(FValue);
    return FDayOfWeek;
  }
  struct TTimeParts {
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
  };
  const TTimeParts& Time() {
    if (!FTimeDecoded) {
      DecodeTime(FValue, FTime.Hour, FTime.Min, FTime.Sec, FTime.MSec);
      FTimeDecoded = true;
    }
    return FTime;
  }

  TDateTime FValue;
  int FYear, FMonth, FDay;
  int FDayOfWeek = 0;
  TTimeParts FTime;
  bool FTimeDecoded = false;
  int FLevel = 0;
};

}  // namespace

std::u16string FormatDateTime(std::u16string_view picture, TDateTime value,
                              const TFormatSettings& fs) {
  std::u16string out;
  FormatDateTime(out, picture, value, fs);
  return out;
}

void FormatDateTime(std::u16string& out, std::u16string_view picture, TDateTime value,
                    const TFormatSettings& fs) {
  TTextBuffer text;
  TDateTimeWriter writer(value, fs, text);
  writer.Append(picture.empty() ? std::u16string_view(u"c") : picture);
  text.AssignTo(out);
}

std::u16string DateToStr(TDateTime value, const TFormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, value, fs);
}

std::u16string TimeToStr(TDateTime value, const TFormatSettings& fs) {
  return FormatDateTime(fs.LongTimeFormat, value, fs);
}

std::u16string DateTimeToStr(TDateTime value, const TFormatSettings& fs) {
  return FormatDateTime(u"c", value, fs);
}

}  // namespace rtfreport
