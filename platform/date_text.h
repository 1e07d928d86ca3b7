// Dates and times to text and back, in the user's locale.
#pragma once

#include <string>
#include <string_view>

#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/format_settings.h>

namespace rtfreport {

// A date-time picture, letters in either case:
//   d dd ddd dddd    day, two-digit day, short and long day name
//   ddddd dddddd     the short and the long date format
//   m mm mmm mmmm    month, two-digit month, short and long month name;
//                    right after an h/hh it means minutes
//   yy yyyy          two- and four-digit year
//   h hh n nn s ss   hour, minute, second (hh, nn, ss two digits)
//   z zzz            milliseconds
//   t tt             the short and the long time format
//   c                short date, then the long time when it is not midnight
//   am/pm a/p        the text as written for the half of the day (12-hour
//                    clock for the hours before it); ampm: the locale texts
//   / :              the locale date and time separators
//   '...' "..."      literal text
// Anything else is copied. An empty picture means "c".
std::u16string FormatDateTime(std::u16string_view picture, TDateTime value,
                              const TFormatSettings& fs);
// The same into `out`, reusing its storage.
void FormatDateTime(std::u16string& out, std::u16string_view picture, TDateTime value,
                    const TFormatSettings& fs);

std::u16string DateToStr(TDateTime value, const TFormatSettings& fs);
std::u16string TimeToStr(TDateTime value, const TFormatSettings& fs);
// The date, then the long time when the time is not midnight.
std::u16string DateTimeToStr(TDateTime value, const TFormatSettings& fs);

// Reading follows the order of day, month and year in ShortDateFormat and
// the locale separators; blanks around the parts are allowed. A date with
// two numbers is in the current year; a two-digit year is placed by
// TwoDigitYearCenturyWindow. Times are h[:n[:s[<decimal separator>z]]] with
// an optional AM/PM text before or after. Errors raise EConvertError
// "'TEXT' is not a valid date" (time, date and time).
TDateTime StrToDate(std::u16string_view text, const TFormatSettings& fs);
TDateTime StrToTime(std::u16string_view text, const TFormatSettings& fs);
TDateTime StrToDateTime(std::u16string_view text, const TFormatSettings& fs);
bool TryStrToDate(std::u16string_view text, TDateTime& value, const TFormatSettings& fs);
bool TryStrToTime(std::u16string_view text, TDateTime& value, const TFormatSettings& fs);
bool TryStrToDateTime(std::u16string_view text, TDateTime& value, const TFormatSettings& fs);

}  // namespace rtfreport
