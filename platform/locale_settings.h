// Where TFormatSettings come from: ICU's data for a named locale, or the
// locale of the environment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rtfreport/platform/format_settings.h>

namespace rtfreport {

// The settings of an ICU locale such as "en_US", "de_DE" or "hu_HU" ("de-DE"
// and "de_DE.UTF-8" are read the same way). Dates use the Gregorian calendar
// and numbers Latin digits whatever the locale's own defaults. An empty name
// or one ICU has no data for raises Exception "Unknown locale 'NAME'".
TFormatSettings LocaleFormatSettings(std::string_view localeName);

// The settings of the environment's locale: LC_ALL, else LC_NUMERIC (for
// the separators), LC_MONETARY (currency) and LC_TIME (dates and times),
// else LANG. "C", "POSIX", unset or unknown names mean en_US.
TFormatSettings DefaultFormatSettings();

// The Windows language identifier of a locale ("de_DE" gives 1031, "en_US"
// 1033), the number RTF's \langN marks text with; 0 when there is none.
// `DefaultLanguageId` is the one of the environment's locale (LC_ALL, else
// LC_MESSAGES, else LANG; en_US when unset).
uint16_t LocaleLanguageId(std::string_view localeName);
uint16_t DefaultLanguageId();

// An ICU date or time pattern ("EEEE, MMMM d, y", "h:mm:ss a") as a
// picture of FormatDateTime ("dddd, MMMM d, yyyy", "h:mm:ss AMPM"). Eras and
// time zones are dropped; `fourDigitYears` widens "yy" to "yyyy". '/' and ':'
// are kept literal unless they are the locale's separators.
std::u16string IcuPatternToPicture(std::u16string_view pattern, bool fourDigitYears,
                                   char16_t dateSeparator, char16_t timeSeparator);

}  // namespace rtfreport
