/*
 * Three constant tables describe the operators of the expression language: number to symbol,
 * number to SYS_ function, and symbol to parsing record. A token's text becomes a number in
 * OperatorNumber, and OperatorFunction turns that number into a function name. OperatorRecord goes
 * from the text straight to argument count, boolean rules and priority in a table of its own, so
 * an operator has to be entered in all three. Lookups are linear scans for an exact match.
 */
#include <iterator>

#include <rtfreport/engine/expr/operator_table.h>

namespace rtfreport {

namespace {

constexpr TQvOperatorName kOperatorSymbols[] = {
    {0, u"&&"}, {1, u"||"}, {2, u"<="}, {3, u"=>"}, {4, u">="},  {5, u"<>"}, {6, u"!="},
    {7, u"u-"}, {8, u"u+"}, {9, u"!"},  {10, u"*"}, {11, u"/"},  {12, u"%"}, {13, u"+"},
    {14, u"-"}, {15, u">"}, {16, u"<"}, {17, u"="}, {18, u":="},
};

// Paired with kOperatorSymbols by number: "%" is 12 there, and 12 is SYS_PERCENT here.
constexpr TQvOperatorName kOperatorFunctions[] = {
    {0, u"SYS_AND"},   {1, u"SYS_OR"},    {2, u"SYS_LTEQ"},     {3, u"SYS_GTEQ"},  {4, u"SYS_GTEQ"},
    {5, u"SYS_NOTEQ"}, {6, u"SYS_NOTEQ"}, {7, u"SYS_UMINUS"},   {8, u"SYS_UPLUS"}, {9, u"SYS_NOT"},
    {10, u"SYS_MULT"}, {11, u"SYS_DIV"},  {12, u"SYS_PERCENT"}, {13, u"SYS_ADD"},  {14, u"SYS_SUB"},
    {15, u"SYS_GT"},   {16, u"SYS_LT"},   {17, u"SYS_EQ"},      {18, u"SYS_LET"},
};

// Checks the lengths only; a wrong number or a swapped name still compiles.
static_assert(std::size(kOperatorSymbols) == 19 && std::size(kOperatorFunctions) == 19);

// Token, ArgsNeed, ReqBoolArg, AllowBoolArg, RetBoolRes, Priority.
struct TQvOperatorDef {
  const char16_t* Symbol;
  // 2 for the binary operators, 1 for "u-", "u+" and "!", 0 for the brackets.
  int32_t ArgsNeed;
  bool ReqBoolArg;
  bool AllowBoolArg;
  bool RetBoolRes;
  // The brackets rank below every operator, "(" at 0 and ")" at 1.
  int32_t Priority;
};

// Binding from loosest to tightest: ":=" 2; "&&" "||" 3; "=" "<>" "!=" 4;
// "<" ">" "<=" ">=" "=>" 5; "+" "-" 6; "*" "/" "%" 7; unary 8.
constexpr TQvOperatorDef kOperatorDefs[] = {
    {u"&&", 2, true, true, true, 3},    {u"||", 2, true, true, true, 3},
    {u"<=", 2, false, false, true, 5},  {u"=>", 2, false, false, true, 5},
    {u">=", 2, false, false, true, 5},  {u"<>", 2, false, true, true, 4},
    {u"!=", 2, false, true, true, 4},   {u"u-", 1, false, false, false, 8},
    {u"u+", 1, false, false, false, 8}, {u"!", 1, true, true, true, 8},
    {u"*", 2, false, false, false, 7},  {u"/", 2, false, false, false, 7},
    {u"%", 2, false, false, false, 7},  {u"+", 2, false, false, false, 6},
    {u"-", 2, false, false, false, 6},  {u">", 2, false, false, true, 5},
    {u"<", 2, false, false, true, 5},   {u"=", 2, false, true, true, 4},
    {u":=", 2, false, true, false, 2},  {u"(", 0, false, false, false, 0},
    {u")", 0, false, false, false, 1},
};

}  // namespace

std::span<const TQvOperatorName> OperatorSymbols() {
  return kOperatorSymbols;
}
std::span<const TQvOperatorName> OperatorFunctions() {
  return kOperatorFunctions;
}

int32_t OperatorNumber(std::u16string_view token) {
  for (const TQvOperatorName& row : kOperatorSymbols)
    if (token == row.Name) return row.Number;
  return -1;
}

const char16_t* OperatorFunction(int32_t number) {
  for (const TQvOperatorName& row : kOperatorFunctions)
    if (row.Number == number) return row.Name;
  // Also the answer for the -1 of OperatorNumber, so the two calls can be chained without a test
  // between them.
  return u"";
}

bool OperatorRecord(std::u16string_view token, TQvOperand& record) {
  for (const TQvOperatorDef& def : kOperatorDefs) {
    // A sign must arrive already told apart: "-" yields the two-argument record of priority 6,
    // "u-" the one-argument record of priority 8.
    if (token != def.Symbol) continue;
    record = TQvOperand{std::u16string(token), false,          def.ArgsNeed, def.ReqBoolArg,
                        def.AllowBoolArg,      def.RetBoolRes, def.Priority, 0};
    return true;
  }
  // The caller's record has not been touched here.
  return false;
}

}  // namespace rtfreport
