/*
 * Holds one constant row per built-in function and answers every lookup from it, by id or by name.
 * A name search walks the rows and yields a negative id; an id is turned straight into a row
 * position, which works only while the rows stay in id order, so a compile-time check guards that
 * order. The questions about created variables go through the same id lookup and therefore accept
 * ids from outside the table. Nothing here changes at run time, so the calls may come in any
 * order.
 */
#include <rtfreport/engine/expr/builtin_table.h>

namespace rtfreport {

namespace {

// With cvEvery each argument of the call counts as a variable to create, as for VAR; with cvTotal
// just the one at kTotalArgument does, as for SUM.
constexpr auto cvEvery = TQvCreatedVariables::cvEvery;
constexpr auto cvTotal = TQvCreatedVariables::cvTotal;

// id, name, argmin, argmax, ResultType (0 made for its effect, 1 a value),
// the variables it creates (none unless given).
constexpr TQVBaseFunctionIDs kBuiltInFunctions[BuiltInFunctionCount] = {
    {-1, u"SUM", 2, 3, udfrNil, cvTotal},
    {-2, u"CTN", 2, 3, udfrNil, cvTotal},
    {-3, u"CTS", 2, 3, udfrNil, cvTotal},
    {-4, u"VAR", 1, 10000, udfrNil, cvEvery},
    {-5, u"SYS_AND", 2, 2, udfrTQvReportVariable},
    {-6, u"SYS_OR", 2, 2, udfrTQvReportVariable},
    {-7, u"SYS_LTEQ", 2, 2, udfrTQvReportVariable},
    {-8, u"SYS_GTEQ", 2, 2, udfrTQvReportVariable},
    {-9, u"SYS_NOTEQ", 2, 2, udfrTQvReportVariable},
    {-10, u"SYS_UMINUS", 1, 1, udfrTQvReportVariable},
    {-11, u"SYS_UPLUS", 1, 1, udfrTQvReportVariable},
    {-12, u"SYS_NOT", 1, 1, udfrTQvReportVariable},
    {-13, u"SYS_MULT", 2, 2, udfrTQvReportVariable},
    {-14, u"SYS_DIV", 2, 2, udfrTQvReportVariable},
    {-15, u"SYS_PERCENT", 2, 2, udfrTQvReportVariable},
    {-16, u"SYS_ADD", 2, 2, udfrTQvReportVariable},
    {-17, u"SYS_SUB", 2, 2, udfrTQvReportVariable},
    {-18, u"SYS_GT", 2, 2, udfrTQvReportVariable},
    {-19, u"SYS_LT", 2, 2, udfrTQvReportVariable},
    {-20, u"IF", 1, 1, udfrTQvReportVariable},
    {-21, u"WHILE", 1, 1, udfrTQvReportVariable},
    {-22, u"", 1, 1, udfrTQvReportVariable},  // brackets round a sub-expression
    {-23, u"SYS_EQ", 2, 2, udfrTQvReportVariable},
    {-24, u"SET", 2, 2, udfrNil},
    {-25, u"TRIM", 1, 1, udfrTQvReportVariable},
    {-26, u"MID", 2, 3, udfrTQvReportVariable},
    {-27, u"SUBSTR", 2, 3, udfrTQvReportVariable},
    {-28, u"COPY", 2, 3, udfrTQvReportVariable},
    {-29, u"UPPER", 1, 1, udfrTQvReportVariable},
    {-30, u"LOWER", 1, 1, udfrTQvReportVariable},
    {-31, u"STR", 1, 3, udfrTQvReportVariable},
    {-32, u"VAL", 1, 1, udfrTQvReportVariable},
    {-33, u"EOF", 1, 1, udfrTQvReportVariable},
    {-34, u"BOF", 1, 1, udfrTQvReportVariable},
    {-35, u"NEXT", 1, 1, udfrNil},
    {-36, u"PRIOR", 1, 1, udfrNil},
    {-37, u"FIRST", 1, 1, udfrNil},
    {-38, u"LAST", 1, 1, udfrNil},
    {-39, u"INT", 1, 1, udfrTQvReportVariable},
    {-40, u"FRAC", 1, 1, udfrTQvReportVariable},
    {-41, u"ROUND", 1, 2, udfrTQvReportVariable},
    {-42, u"NOW", 0, 0, udfrTQvReportVariable},
    {-43, u"DATE", 0, 0, udfrTQvReportVariable},
    {-44, u"TIME", 0, 0, udfrTQvReportVariable},
    {-45, u"DATETOSTR", 1, 1, udfrTQvReportVariable},
    {-46, u"DATETIMETOSTR", 1, 1, udfrTQvReportVariable},
    {-47, u"TIMETOSTR", 1, 1, udfrTQvReportVariable},
    {-48, u"STRTODATE", 1, 1, udfrTQvReportVariable},
    {-49, u"STRTODATETIME", 1, 1, udfrTQvReportVariable},
    {-50, u"STRTOTIME", 1, 1, udfrTQvReportVariable},
    {-51, u"YEAR", 1, 1, udfrTQvReportVariable},
    {-52, u"MONTH", 1, 1, udfrTQvReportVariable},
    {-53, u"DAY", 1, 1, udfrTQvReportVariable},
    {-54, u"SYEAR", 1, 1, udfrTQvReportVariable},
    {-55, u"SMONTH", 1, 1, udfrTQvReportVariable},
    {-56, u"SDAY", 1, 1, udfrTQvReportVariable},
    {-57, u"DTOS", 1, 1, udfrTQvReportVariable},
    {-58, u"STOD", 1, 1, udfrTQvReportVariable},
    {-59, u"FORMATFLOAT", 2, 2, udfrTQvReportVariable},
    {-60, u"POWER", 2, 2, udfrTQvReportVariable},
    {-61, u"INTPOWER", 2, 2, udfrTQvReportVariable},
    {-62, u"IIF", 3, 3, udfrTQvReportVariable},
    {-63, u"ELSIF", 1, 1, udfrTQvReportVariable},
    {-64, u"POS", 2, 2, udfrTQvReportVariable},
    {-65, u"SYS_LET", 2, 2, udfrNil},
    {-66, u"SYS_IIF_TEST", 1, 1, udfrTQvReportVariable},
    {-67, u"SYS_IIF_TRUE", 1, 1, udfrTQvReportVariable},
    {-68, u"SYS_IIF_FALSE", 1, 1, udfrTQvReportVariable},
};

// Row k must hold id -k: the evaluator indexes the table by id.
constexpr bool RowsInIdOrder() {
  // k counts from 0 here, so the expected id is -(k + 1): -1 for the first row and -68 for the
  // last. A row left out or put in the wrong place shifts the ids after it and fails the
  // comparison.
  for (int32_t k = 0; k < BuiltInFunctionCount; ++k)
    if (kBuiltInFunctions[k].id != -(k + 1)) return false;
  return true;
}
// The check runs while compiling, so a misplaced row stops the build instead of making a template
// call the wrong function. A new function needs its row at the end, its enum id and a higher
// BuiltInFunctionCount together.
static_assert(RowsInIdOrder(), "built-in rows must be in id order");

}  // namespace

// The span refers to the static table itself, so it stays valid for the whole run and callers need
// not copy the rows.
std::span<const TQVBaseFunctionIDs> BuiltInFunctions() {
  return kBuiltInFunctions;
}

const TQVBaseFunctionIDs* BuiltInRow(int32_t id) {
  // Zero, which FindBuiltIn returns for "not found", and the non-negative ids of user-defined
  // functions are turned away here, so callers can pass any id and test for nullptr. The lower
  // bound also keeps the negation below within range.
  if (id >= 0 || id < -BuiltInFunctionCount) return nullptr;
  // Id -1 is at position 0, so id -26 (MID) is read from position 25.
  return &kBuiltInFunctions[-id - 1];
}

TQvCreatedVariables CreatedVariables(int32_t id) {
  // An id without a row creates nothing, which spares callers a separate test for user-defined
  // functions.
  const TQVBaseFunctionIDs* row = BuiltInRow(id);
  return row != nullptr ? row->CreatesVariables : TQvCreatedVariables::cvNone;
}

bool CreatesVariable(int32_t id, size_t index) {
  // For SUM(Price, Total, NORESET) only index 1 gives true, while for VAR any index does. The
  // index is not compared with the number of arguments, so the caller has to keep it within the
  // actual call.
  switch (CreatedVariables(id)) {
    case TQvCreatedVariables::cvEvery:
      return true;
    case TQvCreatedVariables::cvTotal:
      return index == kTotalArgument;
    default:
      return false;
  }
}

int32_t FindBuiltIn(std::u16string_view upperName) {
  // The comparison is exact, so "trim" or " TRIM" finds nothing. An empty name does match: it is
  // the name of the brackets row, and gives -22 rather than 0. ParseCall depends on this for a
  // bracketed sub-expression.
  for (const TQVBaseFunctionIDs& row : kBuiltInFunctions)
    if (upperName == row.name) return row.id;
  // Zero is free to mean "none" because every built-in id is negative.
  return 0;
}

}  // namespace rtfreport
