// The string functions: TRIM, MID (also SUBSTR and COPY), UPPER, LOWER,
// POS. Their arguments have been checked against builtin_arg_checks.
#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/expr_evaluator.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// count characters of s from the 1-based start; a start below 1 counts as
// 1 with the count unchanged, a count past the end stops at the end, a
// negative count or a start past the end gives nothing.
std::u16string Mid(const std::u16string& s, int64_t start, int64_t count) {
  const auto length = static_cast<int64_t>(s.size());
  if (count < 0 || start > length) return u"";
  if (start < 1) start = 1;
  const int64_t available = length - (start - 1);
  return s.substr(static_cast<size_t>(start - 1),
                  static_cast<size_t>(count < available ? count : available));
}

}  // namespace

void TQvExprEvaluator::EvaluateString(int32_t Id, std::span<const TQvUDFArg> Args,
                                      TQvReportVariable& Result) {
  switch (Id) {
    case fnTRIM:
      Result.SetAsString(Trim(ReadString(Args[0])));
      return;
    case fnUPPER:
      Result.SetAsString(UpperCase(ReadString(Args[0])));
      return;
    case fnLOWER:
      Result.SetAsString(LowerCase(ReadString(Args[0])));
      return;
    case fnPOS: {
      const std::u16string sub = ReadString(Args[0]), s = ReadString(Args[1]);
      const size_t at = sub.empty() ? std::u16string::npos : s.find(sub);
      Result.SetAsInteger(at == std::u16string::npos ? 0 : static_cast<int64_t>(at) + 1);
      return;
    }
    default: {  // fnMID, fnSUBSTR, fnCOPY
      const std::u16string s = ReadString(Args[0]);
      const int64_t start = ReadInteger(Args[1]);
      const auto length = static_cast<int64_t>(s.size());
      const int64_t count = Args.size() > 2                   ? ReadInteger(Args[2])
                            : (start >= 1 && start <= length) ? length - start + 1
                                                              : 0;
      Result.SetAsString(Mid(s, start, count));
      return;
    }
  }
}

}  // namespace rtfreport
