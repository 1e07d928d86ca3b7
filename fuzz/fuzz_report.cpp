/*
 * Parses two CSV texts into in-memory datasets, then gives the report its format settings,
 * language and variables. Both parses and the report use the one settings object from Locale(), so
 * they agree on number and date formats.
 */
#include "fuzz_report.h"

#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/sources/csv_source.h>

namespace rtfreport::fuzz {

namespace {

// A 1x1 GIF, the smallest picture the graphic column can hold.
constexpr const char* kCustomers =
    "Company,City,Balance:number,Count:integer,Since:date,Seen:datetime,Active:boolean,"
    "Notes:memo,Logo:graphic\n"
    "Alpine Provisions,Innsbruck,1250.5,3,2019-03-14,2020-01-02T03:04:05,true,"
    "\"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\f0\\cf1 Red \\b note\\b0\\par}\","
    "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\n"
    "\"Curly {Braces} \\\\ Ltd\",Cork,-80,0,2020-01-31,,false,plain text,\n"
    "\u00C9lan Vital,Montr\u00E9al,98765.432,-7,,2015-07-09T23:59:59,,,\n";

// Customer repeats two Company values of kCustomers, so rows can be matched by name; the last
// Shipped is empty.
constexpr const char* kOrders =
    "OrderID:integer,Customer,Amount:currency,Shipped:date\n"
    "10248,Alpine Provisions,32.38,1996-07-16\n"
    "10249,\u00C9lan Vital,11.61,\n";

// Built on the first call and reused by every later fixture; the reference stays valid until
// program exit.
const TFormatSettings& Locale() {
  static const TFormatSettings fs = LocaleFormatSettings("en_US");
  return fs;
}

}  // namespace

TFuzzReport::TFuzzReport()
    : FCustomers(ParseCsvDataSet(kCustomers, "customers.csv", u"Customers", Locale())),
      FOrders(ParseCsvDataSet(kOrders, "orders.csv", u"Orders", Locale())) {
  FReport.SetFormatSettings(Locale());
  FReport.SetLang(1033);
  FReport.CreateVar(u"title", u"Quarterly \u00FCbersicht");
  FReport.CreateVar(u"n", 42.5L);
  FReport.CreateVar(u"flag", true);
  FReport.CreateVar(u"day", TDateTime(36526.5), false);
  // A whole RTF fragment with a stylesheet, where the Notes memo brings font and colour tables.
  FReport.CreateVar(u"memo", u"{\\rtf1\\ansi{\\stylesheet{\\s1\\b Heading;}}\\s1 Hi\\par}");
  FReport.CreateVar(u"empty", u"");
}

}  // namespace rtfreport::fuzz
