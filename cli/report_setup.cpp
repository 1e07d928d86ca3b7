/*
 * Applies the parsed command line to a report. ApplySettings passes on the settings that were
 * given, CreateVariables converts each -v text by its type, and a value that cannot be used leaves
 * as EUsageError. Settings are applied one after another, so a failure leaves the earlier ones in
 * place.
 */
#include "cli/report_setup.h"

#include <cstdio>

#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/float_text.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport::cli {

namespace {

// Values of -v NAME:TYPE=VALUE are read the same on every machine.
long double ParseNumber(const VariableArg& v) {
  // Default-built settings rather than the report's, so --locale has no say in how the number is
  // read.
  TFormatSettings invariant;
  long double value;
  if (!TryStrToFloat(FromUtf8(v.value), value, invariant))
    throw EUsageError(FromUtf8("-v " + v.name + ": '" + v.value + "' is not a number"));
  return value;
}

bool ParseBoolean(const VariableArg& v) {
  // Lower-cased first, so "YES" and "True" are accepted too.
  std::u16string t = LowerCase(FromUtf8(v.value));
  if (t == u"true" || t == u"1" || t == u"yes") return true;
  if (t == u"false" || t == u"0" || t == u"no") return false;
  throw EUsageError(FromUtf8("-v " + v.name + ": '" + v.value + "' is not a boolean"));
}

TDateTime ParseDate(const VariableArg& v, bool withTime) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  char tail = 0;
  // The trailing %c catches leftovers: "2024-03-05" converts 3 items, "2024-03-05x" converts 4 and
  // "2024-03" only 2, so demanding exactly 3, or 6 with a time, refuses both bad forms.
  int n = withTime ? std::sscanf(v.value.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi,
                                 &s, &tail)
                   : std::sscanf(v.value.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail);
  TDateTime date, time = 0;
  // The count is tested first because y, mo and d are unset when sscanf stops early.
  bool ok = n == (withTime ? 6 : 3) && TryEncodeDate(y, mo, d, date) &&
            (!withTime || TryEncodeTime(h, mi, s, 0, time));
  if (!ok)
    throw EUsageError(
        FromUtf8("-v " + v.name + ": '" + v.value + "' is not a " +
                 (withTime ? "datetime (YYYY-MM-DDThh:mm:ss)" : "date (YYYY-MM-DD)")));
  return date + time;
}

}  // namespace

void CreateVariables(VUdORO& report, const CliOptions& o) {
  for (const VariableArg& v : o.variables) {
    std::u16string name = FromUtf8(v.name);
    if (v.type.empty())
      report.CreateVar(name, FromUtf8(v.value));
    else if (v.type == "number")
      report.CreateVar(name, ParseNumber(v));
    else if (v.type == "boolean")
      report.CreateVar(name, ParseBoolean(v));
    else
      report.CreateVar(name, ParseDate(v, v.type == "datetime"), v.type == "date");
  }
}

void ApplySettings(VUdORO& report, const CliOptions& o) {
  if (o.locale) {
    try {
      report.SetFormatSettings(LocaleFormatSettings(*o.locale));
    } catch (const Exception& e) {
      // Rethrown as a usage error, with the option's name put before the engine's message.
      throw EUsageError(u"--locale: " + e.Message());
    }
  }
  if (o.codePage) {
    try {
      report.SetCodePage(*o.codePage);
    } catch (const Exception& e) {
      throw EUsageError(u"--codepage: " + e.Message());
    }
  }
  if (o.trueValue) report.SetTrueValue(FromUtf8(*o.trueValue));
  if (o.falseValue) report.SetFalseValue(FromUtf8(*o.falseValue));
  // Values carry the language of the locale they are written in.
  if (o.lang)
    report.SetLang(static_cast<uint16_t>(*o.lang));
  else
    report.SetLang(o.locale ? LocaleLanguageId(*o.locale) : DefaultLanguageId());
  if (o.charset) report.SetCharset(static_cast<uint8_t>(*o.charset));
  if (o.pixelsPerInch) report.SetPixelsPerInch(*o.pixelsPerInch);
  if (o.unicode) report.SetUnicodeByDefault(true);
  // Starts from the report's present options, so only the named ones change; if one name is both
  // set and cleared, the last wins. SetOptions comes after the loop, so an unknown name leaves the
  // options untouched.
  VUdOROOptions options = report.Options();
  for (const OptionArg& opt : o.options) {
    int bit = VUdOROOptionFromName(FromUtf8(opt.name));
    if (bit < 0) throw EUsageError(FromUtf8("unknown report option '" + opt.name + "'"));
    if (opt.on)
      options.Include(static_cast<VUdOROOption>(bit));
    else
      options.Exclude(static_cast<VUdOROOption>(bit));
  }
  report.SetOptions(options);
}

}  // namespace rtfreport::cli
