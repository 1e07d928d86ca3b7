// Calendar arithmetic on TDateTime: a double of days since 1899-12-30 whose
// fraction is the time of day. Before 1899-12-30 the value is negative but
// the fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00.
#pragma once

namespace rtfreport {

using TDateTime = double;

// Years 1..9999; raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
// Hours 0..23 (or exactly 24:00:00.000, the end of the day); raises
// EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value);

// Both round the value to the millisecond first, so 23:59:59.9999 is the
// next day's midnight. Dates before year 1 decode as 0/0/0.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The local clock.
TDateTime Now();
TDateTime Date();

}  // namespace rtfreport
