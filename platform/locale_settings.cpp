/*
 * Builds TFormatSettings from ICU's data, for a named locale or for the one the process
 * environment asks for. A name is checked and opened first; then numbers, currency and dates are
 * filled into a struct that starts with its defaults, so a group whose ICU symbols cannot be
 * loaded keeps them. Finished settings go into a process-wide cache behind a mutex and are handed
 * out as copies. The default settings combine three environment categories, each looked up on its
 * own. Language ids take a separate path that neither checks the name against ICU's data nor uses
 * the cache.
 */
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uloc.h>
#include <unicode/ures.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <rtfreport/platform/exception.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// Where the currency string ('$') and the amount ('1') go, by the index of
// CurrencyFormat and NegCurrFormat.
constexpr std::u16string_view kPositiveCurrency[] = {u"$1", u"1$", u"$ 1", u"1 $"};
constexpr std::u16string_view kNegativeCurrency[] = {
    u"($1)", u"-$1",  u"$-1",  u"$1-",  u"(1$)", u"-1$",  u"1-$",   u"1$-",
    u"-1 $", u"-$ 1", u"1 $-", u"$ 1-", u"$ -1", u"1- $", u"($ 1)", u"(1 $)"};

[[noreturn]] void UnknownLocale(std::string_view name) {
  throw Exception(u"Unknown locale '" + FromUtf8(name) + u"'");
}

std::u16string ToU16(const icu::UnicodeString& s) {
  return std::u16string(s.getBuffer(), s.getBuffer() + s.length());
}

bool IsBidiMark(char16_t ch) {
  return ch == 0x200E || ch == 0x200F || ch == 0x061C;
}

std::u16string WithoutBidiMarks(std::u16string text) {
  std::erase_if(text, IsBidiMark);
  return text;
}

// The ICU locale for a name, with the Gregorian calendar and Latin digits
// forced; unknown names (ICU would fall back to its root data) raise.
icu::Locale OpenLocale(std::string_view localeName) {
  const std::string name(localeName);
  if (name.empty()) UnknownLocale(localeName);
  char canonical[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  uloc_canonicalize(name.c_str(), canonical, sizeof canonical, &status);
  // The not-terminated status is only a warning to ICU, so U_FAILURE misses it, yet it would leave
  // `canonical` without the closing zero that the calls below rely on.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || canonical[0] == 0)
    UnknownLocale(localeName);
  status = U_ZERO_ERROR;
  // The bundle is opened only for its status and closed at once. The test below compares with
  // U_ZERO_ERROR because U_FAILURE lets ICU's fallback warnings pass.
  UResourceBundle* bundle = ures_open(nullptr, canonical, &status);
  if (bundle != nullptr) ures_close(bundle);
  // Fallback and default warnings mean ICU has no data of this name.
  if (status != U_ZERO_ERROR) UnknownLocale(localeName);
  icu::Locale locale(canonical);
  status = U_ZERO_ERROR;
  // Latin digits matter beyond display: CurrencyLayout recognizes only '0' to '9' as an amount.
  // One status serves both calls, since ICU functions do nothing once it holds a failure.
  locale.setKeywordValue("calendar", "gregorian", status);
  locale.setKeywordValue("numbers", "latn", status);
  if (locale.isBogus() || U_FAILURE(status)) UnknownLocale(localeName);
  return locale;
}

// The settings hold a separator as a single character, so the first one that is not a bidi mark
// stands for the whole symbol; an empty symbol gives the fallback.
char16_t FirstChar(const icu::UnicodeString& s, char16_t fallback) {
  for (int32_t i = 0; i < s.length(); ++i)
    if (!IsBidiMark(s.charAt(i))) return s.charAt(i);
  return fallback;
}

// The layout of a formatted amount: the currency string as '$', the digits
// as '1', any blank as ' ', any minus as '-'.
std::u16string CurrencyLayout(const icu::NumberFormat& format, double value,
                              const std::u16string& symbol) {
  // For de_DE the value 1 is formatted as "1,00 €" with a no-break space. The symbol becomes '$',
  // the run "1,00" a single '1' and the space a blank, which gives "1 $"; -1 gives "-1 $". The
  // symbol must be replaced before the digits are scanned, or a '.' inside it would count as part
  // of the amount.
  icu::UnicodeString formatted;
  format.format(value, formatted);
  std::u16string text = WithoutBidiMarks(ToU16(formatted));
  if (!symbol.empty()) {
    // The search resumes after the inserted '$', so a symbol that is itself "$" does not match the
    // same place forever.
    for (size_t at = text.find(symbol); at != std::u16string::npos; at = text.find(symbol, at + 1))
      text.replace(at, symbol.size(), u"$");
  }
  std::u16string layout;
  for (char16_t ch : text) {
    const bool digit = (ch >= u'0' && ch <= u'9') || ch == u'.' || ch == u',';
    if (digit) {
      if (layout.empty() || layout.back() != u'1') layout.push_back(u'1');
    } else if (ch == 0x00A0 || ch == 0x202F || ch == 0x2009 || ch == u' ') {
      layout.push_back(u' ');
    } else if (ch == 0x2212) {
      layout.push_back(u'-');
    } else {
      layout.push_back(ch);
    }
  }
  return layout;
}

template <size_t N>
int FindLayout(const std::u16string_view (&table)[N], const std::u16string& layout, int fallback) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == layout) return static_cast<int>(i);
  return fallback;
}

void FillNumbers(const icu::Locale& locale, TFormatSettings& fs) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) return;
  fs.DecimalSeparator =
      FirstChar(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol), u'.');
  fs.ThousandSeparator =
      FirstChar(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol), u',');
}

void FillCurrency(const icu::Locale& locale, TFormatSettings& fs) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(locale, status);
  std::unique_ptr<icu::NumberFormat> format(
      icu::NumberFormat::createCurrencyInstance(locale, status));
  if (U_FAILURE(status) || !format) return;
  // The amounts are laid out with the formatter's own symbol, then the
  // stored one loses the bidi marks that only make sense inside ICU's text.
  const std::u16string symbol =
      ToU16(symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
  fs.CurrencyString = WithoutBidiMarks(symbol);
  // CurrencyLayout strips bidi marks from the formatted text before it searches, so only the
  // symbol without them can match.
  const std::u16string bare = fs.CurrencyString;
  const std::u16string positive = CurrencyLayout(*format, 1, bare);
  const std::u16string negative = CurrencyLayout(*format, -1, bare);
  fs.CurrencyFormat = static_cast<uint8_t>(FindLayout(kPositiveCurrency, positive, 0));
  const bool symbolFirst = fs.CurrencyFormat == 0 || fs.CurrencyFormat == 2;
  // A layout missing from the table falls back to a plain leading minus with the symbol on the
  // side the positive format has it: 1 is "-$1", 8 is "-1 $".
  fs.NegCurrFormat =
      static_cast<uint8_t>(FindLayout(kNegativeCurrency, negative, symbolFirst ? 1 : 8));
  fs.CurrencyDecimals = static_cast<uint8_t>(format->getMinimumFractionDigits());
}

// Takes ownership of `format` and deletes it. A null pointer or a format that is not a
// SimpleDateFormat gives an empty pattern.
icu::UnicodeString Pattern(icu::DateFormat* format) {
  icu::UnicodeString pattern;
  if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format)) simple->toPattern(pattern);
  delete format;
  return pattern;
}

// The first character outside quotes that is neither a letter nor a blank: '.' for "dd.MM.yyyy".
char16_t DateSeparatorOf(const std::u16string& picture) {
  bool quoted = false;
  for (char16_t ch : picture) {
    if (ch == u'\'' || ch == u'"') {
      quoted = !quoted;
    } else if (!quoted && ch != u' ' &&
               !((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'))) {
      return ch;
    }
  }
  return u'/';
}

void FillDates(const icu::Locale& locale, TFormatSettings& fs) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) return;
  icu::UnicodeString separator;
  fs.TimeSeparator = FirstChar(symbols.getTimeSeparatorString(separator), u':');

  using Style = icu::DateFormat::EStyle;
  const std::u16string shortDate =
      ToU16(Pattern(icu::DateFormat::createDateInstance(Style::kShort, locale)));
  // The separator is read from the ICU pattern itself, so IcuPatternToPicture
  // keeps it as a separator rather than quoting it.
  fs.DateSeparator = DateSeparatorOf(IcuPatternToPicture(shortDate, true, u'/', u':'));
  // Reads both separators through `fs`, so they must be set before the first call.
  auto picture = [&](icu::DateFormat* format) {
    return IcuPatternToPicture(ToU16(Pattern(format)), true, fs.DateSeparator, fs.TimeSeparator);
  };
  fs.ShortDateFormat = IcuPatternToPicture(shortDate, true, fs.DateSeparator, fs.TimeSeparator);
  fs.LongDateFormat = picture(icu::DateFormat::createDateInstance(Style::kFull, locale));
  fs.ShortTimeFormat = picture(icu::DateFormat::createTimeInstance(Style::kShort, locale));
  fs.LongTimeFormat = picture(icu::DateFormat::createTimeInstance(Style::kMedium, locale));

  int32_t count = 0;
  const icu::UnicodeString* ampm = symbols.getAmPmStrings(count);
  if (count >= 2) {
    fs.TimeAMString = ToU16(ampm[0]);
    fs.TimePMString = ToU16(ampm[1]);
  }
  using Symbols = icu::DateFormatSymbols;
  // These arrays belong to `symbols` and are not freed here. Each call sets `count` anew, and a
  // name beyond it keeps its default.
  const icu::UnicodeString* months = symbols.getMonths(count, Symbols::FORMAT, Symbols::WIDE);
  for (int i = 0; i < 12 && i < count; ++i) fs.LongMonthNames[i] = ToU16(months[i]);
  months = symbols.getMonths(count, Symbols::FORMAT, Symbols::ABBREVIATED);
  for (int i = 0; i < 12 && i < count; ++i) fs.ShortMonthNames[i] = ToU16(months[i]);
  // ICU's weekday arrays start at index 1 with Sunday.
  const icu::UnicodeString* days = symbols.getWeekdays(count, Symbols::FORMAT, Symbols::WIDE);
  for (int i = 0; i < 7 && i + 1 < count; ++i) fs.LongDayNames[i] = ToU16(days[i + 1]);
  days = symbols.getWeekdays(count, Symbols::FORMAT, Symbols::ABBREVIATED);
  for (int i = 0; i < 7 && i + 1 < count; ++i) fs.ShortDayNames[i] = ToU16(days[i + 1]);
}

// The locale named by the first set variable, as ICU reads it; "C" and
// "POSIX" stand for en_US.
std::string EnvironmentLocale(const char* category) {
  // The POSIX order of precedence: LC_ALL overrides the category, and LANG is the last resort. A
  // variable set to an empty string counts as unset.
  for (const char* variable : {"LC_ALL", category, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == 0) continue;
    std::string name(value);
    // "de_DE.UTF-8" becomes "de_DE". Cutting before the comparison below lets "C.UTF-8" count as
    // "C" too.
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return "en_US";
    return name;
  }
  return "en_US";
}

TFormatSettings ReadLocale(std::string_view localeName) {
  const icu::Locale locale = OpenLocale(localeName);
  TFormatSettings fs;
  FillNumbers(locale, fs);
  FillCurrency(locale, fs);
  FillDates(locale, fs);
  return fs;
}

// Reading ICU's data takes a while, and reports ask for their settings
// often: each name is read once per process.
TFormatSettings CachedLocale(std::string_view localeName) {
  static std::mutex mutex;
  static std::map<std::string, TFormatSettings, std::less<>> cache;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = cache.find(localeName); it != cache.end()) return it->second;
  }
  // ICU is read without the lock, so other names are not held up. Two threads may then read the
  // same name; emplace keeps the first entry, and both return equal settings. If ReadLocale
  // throws, nothing is cached and the next request tries again.
  TFormatSettings fs = ReadLocale(localeName);
  std::lock_guard<std::mutex> lock(mutex);
  cache.emplace(std::string(localeName), fs);
  return fs;
}

TFormatSettings EnvironmentSettings(const char* category) {
  try {
    return CachedLocale(EnvironmentLocale(category));
  } catch (const Exception&) {
    // A machine set up with a locale ICU does not know still runs.
    return CachedLocale("en_US");
  }
}

}  // namespace

// Throws Exception for a name ICU has no data for; only the environment's settings fall back to
// en_US.
TFormatSettings LocaleFormatSettings(std::string_view localeName) {
  return CachedLocale(localeName);
}

uint16_t LocaleLanguageId(std::string_view localeName) {
  std::string name(localeName.substr(0, localeName.find_first_of(".@")));
  // uloc_getLCID is given ICU's underscore form, so "de-DE" is looked up as "de_DE".
  for (char& c : name)
    if (c == '-') c = '_';
  const uint32_t lcid = uloc_getLCID(name.c_str());
  // An id that does not fit 16 bits gives 0 rather than a truncated value that could name another
  // language.
  return lcid <= 0xFFFF ? static_cast<uint16_t>(lcid) : 0;
}

uint16_t DefaultLanguageId() {
  return LocaleLanguageId(EnvironmentLocale("LC_MESSAGES"));
}

TFormatSettings DefaultFormatSettings() {
  // LC_TIME supplies the base, and the other two categories overwrite only their own fields. With
  // LC_TIME=de_DE and LC_NUMERIC=en_US, month names are German while the decimal separator is '.'.
  // A field added to TFormatSettings follows LC_TIME unless it is copied here.
  TFormatSettings fs = EnvironmentSettings("LC_TIME");
  const TFormatSettings numbers = EnvironmentSettings("LC_NUMERIC");
  fs.DecimalSeparator = numbers.DecimalSeparator;
  fs.ThousandSeparator = numbers.ThousandSeparator;
  const TFormatSettings money = EnvironmentSettings("LC_MONETARY");
  fs.CurrencyString = money.CurrencyString;
  fs.CurrencyFormat = money.CurrencyFormat;
  fs.NegCurrFormat = money.NegCurrFormat;
  fs.CurrencyDecimals = money.CurrencyDecimals;
  return fs;
}

}  // namespace rtfreport
