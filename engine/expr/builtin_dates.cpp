// The date and time functions: NOW, DATE, TIME, the conversions to and
// from locale text, the date parts and the YYYYMMDD forms. Their arguments
// have been checked against builtin_arg_checks.
#include <cmath>

#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/expr_evaluator.h>
#include <rtfreport/platform/date_text.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// The sign is taken off before padding and put back afterwards, so it does not count towards the
// width: 7 at width 2 gives "07", and -7 gives "-07". A number that already has more digits than
// the width is kept whole, never cut.
std::u16string ZeroPadded(int value, size_t width) {
  std::u16string digits = IntToStr(value < 0 ? -value : value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), u'0');
  return value < 0 ? u"-" + digits : digits;
}

// The parts of a date: YEAR ... DTOS.
void SetDatePart(int32_t Id, TDateTime Value, TQvReportVariable& Result) {
  int year, month, day;
  // One decode serves every case below, so numeric parts such as MONTH and text parts such as
  // SMONTH cannot disagree about the same value.
  DecodeDate(Value, year, month, day);
  switch (Id) {
    case fnYEAR:
      Result.SetAsInteger(year);
      return;
    case fnMONTH:
      Result.SetAsInteger(month);
      return;
    case fnDAY:
      Result.SetAsInteger(day);
      return;
    case fnSYEAR:
      Result.SetAsString(ZeroPadded(year, 4));
      return;
    case fnSMONTH:
      Result.SetAsString(ZeroPadded(month, 2));
      return;
    case fnSDAY:
      Result.SetAsString(ZeroPadded(day, 2));
      return;
    default:  // fnDTOS
      // Fixed widths make the text eight characters long for years up to 9999, the length STOD
      // demands: 7 March 2024 gives "2024" + "03" + "07" = "20240307".
      Result.SetAsString(ZeroPadded(year, 4) + ZeroPadded(month, 2) + ZeroPadded(day, 2));
      return;
  }
}

}  // namespace

void TQvExprEvaluator::EvaluateDate(int32_t Id, std::span<const TQvUDFArg> Args,
                                    const std::u16string& ExprText, TQvReportVariable& Result) {
  const TFormatSettings& fs = FReport.FormatSettings();
  switch (Id) {
    case fnNOW:
      Result.SetAsDateTime(Now());
      return;
    case fnDATE:
      Result.SetAsDateTime(Date());
      return;
    case fnTIME: {
      // The clock is read once, so the whole days and the fraction belong to the same moment; two
      // readings around midnight could mix two days. Taking off the floor leaves the part of the
      // day: 45000.75 gives 0.75, which is 18:00.
      const TDateTime now = Now();
      Result.SetAsDateTime(now - std::floor(now));
      return;
    }
    case fnDATETOSTR:
      Result.SetAsString(DateToStr(ReadDateTime(Args[0]), fs));
      return;
    case fnDATETIMETOSTR:
      Result.SetAsString(DateTimeToStr(ReadDateTime(Args[0]), fs));
      return;
    case fnTIMETOSTR:
      Result.SetAsString(TimeToStr(ReadDateTime(Args[0]), fs));
      return;
    case fnSTRTODATE:
      Result.SetAsDate(StrToDate(ReadString(Args[0]), fs));
      return;
    case fnSTRTODATETIME:
      Result.SetAsDateTime(StrToDateTime(ReadString(Args[0]), fs));
      return;
    case fnSTRTOTIME:
      Result.SetAsDateTime(StrToTime(ReadString(Args[0]), fs));
      return;
    case fnSTOD: {
      const std::u16string s = ReadString(Args[0]);
      // The three cuts below rely on this length: "20240307" splits into 2024, 3 and 7. Only the
      // length is tested here; whether the pieces are digits and form a real date is left to
      // StrToInt and EncodeDate.
      if (s.size() != 8)
        throw Exception(
            u"Operand of string type YYYYMMDD expected. Function \"STOD\", expression " + ExprText);
      Result.SetAsDate(
          EncodeDate(StrToInt(s.substr(0, 4)), StrToInt(s.substr(4, 2)), StrToInt(s.substr(6, 2))));
      return;
    }
    default:
      break;
  }
  // Every id not handled above lands here and must be a date part, because SetDatePart treats an
  // id it does not list as DTOS. NOW, DATE and TIME have already returned, which matters since
  // they come without arguments and Args[0] would not exist.
  SetDatePart(Id, ReadDateTime(Args[0]), Result);
}

}  // namespace rtfreport
