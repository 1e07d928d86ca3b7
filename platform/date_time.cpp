/*
 * Converts between TDateTime values and calendar or clock fields. Encoding checks the fields,
 * counts days from 0001-01-01 and shifts them by kDateDelta; decoding goes through ToTimeStamp, so
 * the date, time and weekday of one value agree after rounding. The Try functions answer bad
 * fields with false, and the throwing forms wrap them.
 */
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/exception.h>

namespace rtfreport {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr int64_t kDateDelta = 693594;

// The value split into whole days since 0001-01-01 (day 1) and milliseconds
// since midnight; the sign of the value only moves the day.
struct TTimeStamp {
  int64_t Date;
  int64_t Time;
};

TTimeStamp ToTimeStamp(TDateTime value) {
  const int64_t ms = std::llround(value * static_cast<double>(kMSecsPerDay));
  // The remainder is negated rather than ms: a value beyond the range of
  // ms rounds to INT64_MIN, whose negation overflows.
  const int64_t time = ms % kMSecsPerDay;
  // Division truncates toward zero: -1.25 is -108000000 ms, which gives day -1 and remainder
  // -21600000, negated to 06:00.
  return {kDateDelta + ms / kMSecsPerDay, time < 0 ? -time : time};
}

int DaysBeforeYear(int year) {
  const int y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

int DaysBeforeMonth(int year, int month) {
  static constexpr int kCumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // The month indexes the table, so it must already be 1..12.
  return kCumulative[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0);
}

}  // namespace

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  // The month is tested before DaysInMonth uses it as an index. On failure `value` stays
  // untouched.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  value =
      static_cast<double>(DaysBeforeYear(year) + DaysBeforeMonth(year, month) + day - kDateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value;
  if (!TryEncodeDate(year, month, day, value))
    throw EConvertError(u"Invalid argument to date encode");
  return value;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value) {
  const bool inDay = hour >= 0 && hour < 24 && min >= 0 && min < 60 && sec >= 0 && sec < 60 &&
                     msec >= 0 && msec < 1000;
  // 24:00 encodes as 1.0, so added to a date it decodes as hour 0 of the next day.
  const bool endOfDay = hour == 24 && min == 0 && sec == 0 && msec == 0;
  if (!inDay && !endOfDay) return false;
  const int64_t ms = ((hour * 60 + min) * 60 + sec) * 1000LL + msec;
  value = static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime value;
  if (!TryEncodeTime(hour, min, sec, msec, value))
    throw EConvertError(u"Invalid argument to time encode");
  return value;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  const int64_t date = ToTimeStamp(value).Date;
  // DaysBeforeYear(10000) is the day number of 9999-12-31; later dates also decode as 0/0/0.
  if (date <= 0 || date > DaysBeforeYear(10000)) {
    year = month = day = 0;
    return;
  }
  // Days since 0000-03-01 in the proleptic Gregorian calendar, so the leap
  // day is the last day of each computed year.
  const int64_t z = date + 305;
  // The calendar repeats every 400 years, or 146097 days. For value 0, z is 693899: era 4, doe
  // 109511, yoe 299, doy 304.
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, so mp 9 is December; doy 304 gives day 30, and the year is 299 + 1600
  // = 1899. January and February belong to the next calendar year.
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  int64_t ms = ToTimeStamp(value).Time;
  msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  sec = static_cast<int>(ms % 60);
  ms /= 60;
  min = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

int DayOfWeek(TDateTime value) {
  const int64_t date = ToTimeStamp(value).Date;
  // Adding 7 keeps the result in 1..7 for negative day numbers. Day 693594 leaves 6, hence 7, a
  // Saturday.
  return static_cast<int>(((date % 7) + 7) % 7) + 1;
}

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // Adding the time is right only from 1899-12-30 on; earlier dates would need it subtracted.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

TDateTime Date() {
  return std::floor(Now());
}

}  // namespace rtfreport
