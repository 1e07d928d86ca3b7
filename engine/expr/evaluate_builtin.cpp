// EvaluateBuiltIn: dispatch by id, and the functions that act on the
// language itself: operators, assignment, conditions, IIF and brackets.
//
// The SYS_ functions receive an infix operator's operands in reverse
// order: A1 (Args[0]) is the right operand, A2 (Args[1]) the left one.
#include <cmath>

#include <rtfreport/engine/core/qvvariables.h>
#include <rtfreport/engine/expr/builtin_arg_checks.h>
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/expr_evaluator.h>
#include <rtfreport/engine/expr/number_result.h>
#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// Decides which checks an operator gets. okUnary ids go to EvaluateUnary and read one operand,
// while okComparison ids need two operands of the same type. okLogical and okArithmetic rows share
// one path, through AcceptedPair, which tells them apart by id.
enum class TQvOperatorKind { okLogical, okComparison, okArithmetic, okUnary };

// The operators, with their names as the messages spell them.
struct TQvOperatorRow {
  int32_t Id;
  const char16_t* Name;
  TQvOperatorKind Kind;
};

// A row here is what makes an id an operator, since EvaluateBuiltIn and IsOperatorCall only ask
// whether FindOperator finds one. A new logical or arithmetic row also needs a case in
// AcceptedPair, or every use of it ends in the type mismatch message.
constexpr TQvOperatorRow kOperators[] = {
    {fnSYS_AND, u"\"&&\"", TQvOperatorKind::okLogical},
    {fnSYS_OR, u"\"||\"", TQvOperatorKind::okLogical},
    {fnSYS_EQ, u"\"=\"", TQvOperatorKind::okComparison},
    {fnSYS_NOTEQ, u"\"not equal\"", TQvOperatorKind::okComparison},
    {fnSYS_LT, u"\"<\"", TQvOperatorKind::okComparison},
    {fnSYS_GT, u"\">\"", TQvOperatorKind::okComparison},
    {fnSYS_LTEQ, u"\"<=\"", TQvOperatorKind::okComparison},
    {fnSYS_GTEQ, u"\">=\"", TQvOperatorKind::okComparison},
    {fnSYS_MULT, u"\"*\"", TQvOperatorKind::okArithmetic},
    {fnSYS_DIV, u"\"/\"", TQvOperatorKind::okArithmetic},
    {fnSYS_PERCENT, u"\"%\"", TQvOperatorKind::okArithmetic},
    {fnSYS_ADD, u"\"+\"", TQvOperatorKind::okArithmetic},
    {fnSYS_SUB, u"\"-\"", TQvOperatorKind::okArithmetic},
    {fnSYS_NOT, u"not \"!\"", TQvOperatorKind::okUnary},
    {fnSYS_UMINUS, u"unary \"-\"", TQvOperatorKind::okUnary},
    {fnSYS_UPLUS, u"unary \"+\"", TQvOperatorKind::okUnary},
};

const TQvOperatorRow* FindOperator(int32_t id) {
  for (const TQvOperatorRow& row : kOperators)
    if (row.Id == id) return &row;
  return nullptr;
}

// Id must have a row in kOperators. The pointer is used without a test, here as in IsComparison
// and IsUnaryOperator, so callers establish first that the id is an operator.
std::u16string OperatorName(int32_t id) {
  return FindOperator(id)->Name;
}

// Raised for an operand that is missing, that is no variable or field, or whose own type is
// unknown. As it never returns, the callers can use the operands right after the check.
[[noreturn]] void TypeUnknown(int32_t id, const std::u16string& e) {
  throw Exception(u"Operand type unknown. Operation " + OperatorName(id) + u", expression " + e);
}

[[noreturn]] void TypeMismatch(int32_t id, const std::u16string& e) {
  throw Exception(u"Operator/operand type mismatch. Operation " + OperatorName(id) +
                  u", expression " + e);
}

bool IsComparison(int32_t id) {
  return FindOperator(id)->Kind == TQvOperatorKind::okComparison;
}
bool IsUnaryOperator(int32_t id) {
  return FindOperator(id)->Kind == TQvOperatorKind::okUnary;
}

// Whether (left, right) is a pair an arithmetic or logical operator takes.
bool AcceptedPair(int32_t id, TQvDataType left, TQvDataType right) {
  // True when at least one side is a date-time and the other is a date-time or a number.
  // (date-time, number) passes all three brackets, (date-time, string) fails the last one, and
  // (number, number) fails the first and is left to the numbers flag.
  const bool dates = (left == qvdtDateTime || right == qvdtDateTime) &&
                     (left == qvdtDateTime || left == qvdtNumber) &&
                     (right == qvdtDateTime || right == qvdtNumber);
  const bool numbers = left == qvdtNumber && right == qvdtNumber;
  switch (id) {
    case fnSYS_AND:
    case fnSYS_OR:
      return left == qvdtBoolean && right == qvdtBoolean;
    case fnSYS_MULT:
    case fnSYS_DIV:
    case fnSYS_PERCENT:
      return numbers;
    // Only "+" takes two strings, by joining them. A string with a number is refused, as no
    // operand is converted to suit the other.
    case fnSYS_ADD:
      return numbers || dates || (left == qvdtString && right == qvdtString);
    case fnSYS_SUB:
      return numbers || dates;
    // Comparisons and unary operators are dealt with before their callers get here, so false only
    // refuses an id that has no rule above.
    default:
      return false;
  }
}

// Needs nothing but "<" from T, so one template serves strings, numbers, booleans and date-times.
// Strings are ordered by code unit, without regard to locale: "Z" (0x5A) comes before "a" (0x61).
// False comes before true.
template <class T>
int Compare(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The order must come from comparing left with right, not the call's right-first order. For 2 < 5
// the order is -1, so LT, LTEQ and NOTEQ hold and EQ, GT and GTEQ do not.
bool ComparisonHolds(int32_t id, int order) {
  switch (id) {
    case fnSYS_EQ:
      return order == 0;
    case fnSYS_NOTEQ:
      return order != 0;
    case fnSYS_LT:
      return order < 0;
    case fnSYS_GT:
      return order > 0;
    case fnSYS_LTEQ:
      return order <= 0;
    default:
      return order >= 0;  // fnSYS_GTEQ
  }
}

}  // namespace

bool IsOperatorCall(int32_t Id) {
  return FindOperator(Id) != nullptr;
}

// The checks EvaluateOperator makes before it reads a value, in its order.
TQvDataType OperatorResultType(int32_t Id, std::span<const TQvDataType> Types,
                               const std::u16string& ExprText) {
  if (IsUnaryOperator(Id)) {
    // A missing operand counts as one of unknown type, which gives the same message as
    // EvaluateUnary gives for an empty argument list.
    const TQvDataType type = Types.empty() ? qvdtUnknown : Types[0];
    if (type == qvdtUnknown) TypeUnknown(Id, ExprText);
    if (type != (Id == fnSYS_NOT ? qvdtBoolean : qvdtNumber)) TypeMismatch(Id, ExprText);
    return type;
  }
  if (Types.size() < 2) TypeUnknown(Id, ExprText);
  const TQvDataType tr = Types[0], tl = Types[1];
  if (IsComparison(Id)) {
    // For comparisons the mismatch test comes before the unknown test: a number against an unknown
    // type is a mismatch, and only two unknown types reach TypeUnknown. The other operators below
    // test for unknown first. EvaluateOperator keeps both orders, so change the two together or a
    // template check will report a different error from the run.
    if (tl != tr) TypeMismatch(Id, ExprText);
    if (tl == qvdtUnknown) TypeUnknown(Id, ExprText);
    return qvdtBoolean;
  }
  if (tl == qvdtUnknown || tr == qvdtUnknown) TypeUnknown(Id, ExprText);
  if (!AcceptedPair(Id, tl, tr)) TypeMismatch(Id, ExprText);
  switch (Id) {
    case fnSYS_AND:
    case fnSYS_OR:
      return qvdtBoolean;
    case fnSYS_ADD:
    case fnSYS_SUB:
      // AcceptedPair lets a string through only beside another string, so the left type alone
      // settles it. Of the remaining pairs, any with a date-time in it gives a date-time,
      // including date minus date.
      if (tl == qvdtString) return qvdtString;
      return tl == qvdtNumber && tr == qvdtNumber ? qvdtNumber : qvdtDateTime;
    default:
      return qvdtNumber;
  }
}

// The counterpart of CheckValueArgs for callers that have only types. Ids without an entry pass
// unchecked. At most the first three arguments are looked at, and the first entry of type
// qvdtUnknown ends the list, so an entry placed after it would have no effect.
void CheckArgumentTypes(int32_t Id, std::span<const TQvDataType> Types,
                        const std::u16string& ExprText) {
  const TQvFunctionArgChecks* checks = FunctionArgChecks(Id);
  if (checks == nullptr) return;
  for (size_t i = 0; i < 3 && i < Types.size(); ++i) {
    const TQvArgCheck& check = checks->Args[i];
    if (check.Type == qvdtUnknown) break;
    if (Types[i] != check.Type) throw Exception(check.Expected + ExprText);
  }
}

// The checks every call shares, then one case per group of functions, each
// group evaluated in a file of its own: the length is the list of names.
void TQvExprEvaluator::EvaluateBuiltIn(int32_t Id, std::span<const TQvUDFArg> Args,
                                       const std::u16string& ExprText, TQvReportVariable* Result) {
  // A value-yielding function called without a holder still runs its checks
  // and effects; its value goes nowhere.
  if (Result == nullptr) Result = NewLocalVariable();
  // The compile pass guarantees the counts; a direct caller gets the
  // compile pass's message rather than a read past the arguments.
  const TQVBaseFunctionIDs* row = BuiltInRow(Id);
  if (row == nullptr)
    throw Exception(u"Unknown built-in function " + IntToStr(Id) + u", expression " + ExprText);
  // Only the minimum is enforced here. Arguments beyond it are passed on to the group's function.
  if (static_cast<int64_t>(Args.size()) < row->argmin)
    throw EIllegalFunctionUse(u"Illegal function use: " + ExprText +
                              u" - number of arguments is less than minimum required");
  // Comes before the dispatch because EvaluateString and EvaluateNumber are not given ExprText, so
  // a type error that quotes the keyword has to be raised here.
  CheckValueArgs(Id, Args, ExprText);
  if (FindOperator(Id) != nullptr) return EvaluateOperator(Id, Args, ExprText, *Result);
  switch (Id) {
    case fnSUM:
    case fnCTN:
    case fnCTS:
      return EvaluateAggregate(Id, Args, ExprText);
    // Nothing is left to compute for these. VAR has created its variables in PrepareFunctionArgs,
    // and EvaluateIif takes the value of a branch from the marker's argument, not from its result.
    case fnVAR:  // prepared by ApplyFunction
    case fnSYS_IIF_TRUE:
    case fnSYS_IIF_FALSE:  // branch markers
      return;
    case fnSET:
    case fnSYS_LET:
      return EvaluateAssignment(Id, Args, ExprText);
    case fnIF:
    case fnELSIF:
    case fnWHILE:
    case fnSYS_IIF_TEST:
    case fnIIF:
    case fnBrackets:
      return EvaluateCondition(Id, Args, ExprText, *Result);
    case fnEOF:
    case fnBOF:
    case fnNEXT:
    case fnPRIOR:
    case fnFIRST:
    case fnLAST:
      return EvaluateDataSet(Id, Args, ExprText, Result);
    case fnTRIM:
    case fnMID:
    case fnSUBSTR:
    case fnCOPY:
    case fnUPPER:
    case fnLOWER:
    case fnPOS:
      return EvaluateString(Id, Args, *Result);
    case fnINT:
    case fnFRAC:
    case fnROUND:
    case fnPOWER:
    case fnINTPOWER:
    case fnVAL:
    case fnSTR:
    case fnFORMATFLOAT:
      return EvaluateNumber(Id, Args, *Result);
    // Takes every table id not listed above, so a new built-in of another group needs its own case
    // or it ends up in EvaluateDate.
    default:
      return EvaluateDate(Id, Args, ExprText, *Result);  // fnNOW .. fnSTOD
  }
}

void TQvExprEvaluator::CheckValueArgs(int32_t Id, std::span<const TQvUDFArg> Args,
                                      const std::u16string& ExprText) const {
  const TQvFunctionArgChecks* checks = FunctionArgChecks(Id);
  if (checks == nullptr) return;
  for (size_t i = 0; i < 3 && i < Args.size(); ++i) {
    const TQvArgCheck& check = checks->Args[i];
    if (check.Type == qvdtUnknown) break;
    // Nothing, a picture or a stream gets the Unknown message. A variable that is still untyped
    // passes this test and fails the next one, with the Expected message.
    if (!IsValueArg(Args[i])) throw Exception(check.Unknown + ExprText);
    if (TypeOf(Args[i]) != check.Type) throw Exception(check.Expected + ExprText);
  }
}

// The operators take their arguments right operand first (as the parser
// pushes them); each checks the types in OperatorResultType's order.
void TQvExprEvaluator::EvaluateOperator(int32_t Id, std::span<const TQvUDFArg> Args,
                                        const std::u16string& ExprText, TQvReportVariable& Result) {
  // Must come before the size test, which would refuse a unary call for having a single argument.
  if (IsUnaryOperator(Id)) return EvaluateUnary(Id, Args, ExprText, Result);
  if (Args.size() < 2 || !IsValueArg(Args[0]) || !IsValueArg(Args[1])) TypeUnknown(Id, ExprText);
  // The swap matters for "-", "/", "%" and the order comparisons: 7 - 2 arrives as {2, 7}, so left
  // is 7 and right is 2.
  const TQvUDFArg &right = Args[0], &left = Args[1];
  const TQvDataType tl = TypeOf(left), tr = TypeOf(right);
  if (IsComparison(Id)) {
    if (tl != tr) TypeMismatch(Id, ExprText);
    if (tl == qvdtUnknown) TypeUnknown(Id, ExprText);
    Result.SetAsBoolean(ComparisonHolds(Id, CompareValues(left, right, tl)));
    return;
  }
  if (tl == qvdtUnknown || tr == qvdtUnknown) TypeUnknown(Id, ExprText);
  if (!AcceptedPair(Id, tl, tr)) TypeMismatch(Id, ExprText);
  switch (Id) {
    case fnSYS_AND:
      // A false left operand means the right one is not read. This saves only the conversion: both
      // operands were evaluated before the call and both types have been checked above.
      Result.SetAsBoolean(ReadBoolean(left) && ReadBoolean(right));
      return;
    case fnSYS_OR:
      Result.SetAsBoolean(ReadBoolean(left) || ReadBoolean(right));
      return;
    case fnSYS_DIV:
    case fnSYS_PERCENT: {
      const long double divisor = ReadFloat(right);  // read first: a zero stops here
      if (divisor == 0)
        throw Exception(u"Division by zero. Operation " + OperatorName(Id) + u", expression " +
                        ExprText);
      const long double dividend = ReadFloat(left);
      // The remainder truncates the quotient towards zero, so it takes the sign of the dividend
      // and works on fractions. For -7 % 3 the quotient -2.33 becomes -2 and the result is -7 + 6
      // = -1; 7.5 % 2 gives 7.5 - 3 * 2 = 1.5.
      SetNumberResult(Result, Id == fnSYS_DIV
                                  ? dividend / divisor
                                  : dividend - std::trunc(dividend / divisor) * divisor);
      return;
    }
    case fnSYS_MULT:
      SetNumberResult(Result, ReadFloat(left) * ReadFloat(right));
      return;
    default:  // fnSYS_ADD, fnSYS_SUB
      return EvaluateAddOrSubtract(Id == fnSYS_ADD, left, tl, right, tr, Result);
  }
}

void TQvExprEvaluator::EvaluateUnary(int32_t Id, std::span<const TQvUDFArg> Args,
                                     const std::u16string& ExprText, TQvReportVariable& Result) {
  // Repeats the checks of OperatorResultType in the same order, with one more for arguments that
  // are neither variable nor field: "!" takes only a boolean, the signs only a number.
  if (Args.empty() || !IsValueArg(Args[0])) TypeUnknown(Id, ExprText);
  const TQvDataType type = TypeOf(Args[0]);
  if (type == qvdtUnknown) TypeUnknown(Id, ExprText);
  if (type != (Id == fnSYS_NOT ? qvdtBoolean : qvdtNumber)) TypeMismatch(Id, ExprText);
  if (Id == fnSYS_NOT)
    Result.SetAsBoolean(!ReadBoolean(Args[0]));
  else
    SetNumberResult(Result, Id == fnSYS_UMINUS ? -ReadFloat(Args[0]) : ReadFloat(Args[0]));
}

// Type must be the type of both operands and known; the caller has refused the rest, which leaves
// date-time for the default case. Both reads go through the one scratch variable, which works
// because each returns its value as a copy before the next resets it.
int TQvExprEvaluator::CompareValues(const TQvUDFArg& Left, const TQvUDFArg& Right,
                                    TQvDataType Type) const {
  switch (Type) {
    case qvdtString:
      return Compare(ReadString(Left), ReadString(Right));
    case qvdtNumber:
      return Compare(ReadFloat(Left), ReadFloat(Right));
    case qvdtBoolean:
      return Compare(ReadBoolean(Left), ReadBoolean(Right));
    default:
      return Compare(ReadDateTime(Left), ReadDateTime(Right));
  }
}

void TQvExprEvaluator::EvaluateAddOrSubtract(bool Add, const TQvUDFArg& Left, TQvDataType LeftType,
                                             const TQvUDFArg& Right, TQvDataType RightType,
                                             TQvReportVariable& Result) {
  // Add is not looked at here, because AcceptedPair passes two strings for "+" only.
  if (LeftType == qvdtString) {
    Result.SetAsString(ReadString(Left) + ReadString(Right));
  } else if (LeftType == qvdtNumber && RightType == qvdtNumber) {
    const long double l = ReadFloat(Left), r = ReadFloat(Right);
    SetNumberResult(Result, Add ? l + r : l - r);
  } else {
    // A date-time result, also for date minus date: the difference is a
    // date-time counted from the origin.
    auto days = [&](const TQvUDFArg& arg, TQvDataType type) -> long double {
      // A number counts as days, so a date-time plus 1.5 lies 36 hours later, and the number may
      // stand on either side.
      return type == qvdtNumber ? ReadFloat(arg) : ReadDateTime(arg);
    };
    const long double l = days(Left, LeftType), r = days(Right, RightType);
    // For 45000.5 minus 44999 the result is the date-time 1.5, one and a half days after the
    // origin, and not the number 1.5. OperatorResultType promises the same type.
    SetDateTimeResult(Result, Add ? l + r : l - r);
  }
}

void TQvExprEvaluator::EvaluateAssignment(int32_t Id, std::span<const TQvUDFArg> Args,
                                          const std::u16string& ExprText) {
  const bool let = Id == fnSYS_LET;
  // SYS_LET(value, variable) from "variable := value"; SET(variable, value).
  const TQvUDFArg none;
  // A missing argument is bound to none, so a call that is too short ends in one of the messages
  // below instead of a read past the span. The references point at none or into Args, so none has
  // to live as long as they do.
  const TQvUDFArg& target = Args.size() > (let ? 1u : 0u) ? Args[let ? 1 : 0] : none;
  const TQvUDFArg& value = Args.size() > (let ? 0u : 1u) ? Args[let ? 0 : 1] : none;
  TQvReportVariable* var = AsVariableArg(target);
  if (var == nullptr)
    throw EIllegalFunctionUse(
        let ? u"Illegal expression: " + ExprText +
                  u" - variable expected as a left argument of operation \":=\""
            : u"Illegal function use: " + ExprText +
                  u" - variable expected as a first argument of function \"SET\"");
  // A local variable is a constant or the value of a nested call, as in 5 := x, and has no entry
  // in the report's list to write to. A blank name is refused for the same reason.
  if (var->Local() || IsBlank(var->Name()))
    throw EIllegalFunctionUse(
        let ? u"Illegal expression: " + ExprText +
                  u" - variable identifier expected as a left argument of operation \":=\""
            : u"Illegal function use: " + ExprText +
                  u" - variable identifier expected as a first argument of function \"SET\"");
  // Both forms refuse the same values and differ only in wording: SET has separate messages for an
  // argument that is no value and for one of unknown type.
  if (let) {
    if (!IsValueArg(value) || TypeOf(value) == qvdtUnknown)
      throw Exception(u"Right argument type unknown. Operation \":=\", expression " + ExprText);
  } else {
    if (!IsValueArg(value))
      throw Exception(u"Second operand type unknown. Function \"SET\", expression " + ExprText);
    if (TypeOf(value) == qvdtUnknown)
      throw Exception(u"Operand type unknown. Function \"SET\", expression " + ExprText);
  }
  // The target takes the type of the value along with it. The value is read completely before the
  // target is written, so x := x works.
  CopyValue(value, *var);
}

void TQvExprEvaluator::EvaluateCondition(int32_t Id, std::span<const TQvUDFArg> Args,
                                         const std::u16string& ExprText,
                                         TQvReportVariable& Result) {
  const TQvUDFArg none;
  const TQvUDFArg& a1 = Args.empty() ? none : Args[0];
  switch (Id) {
    case fnSYS_IIF_TEST:  // the type was checked with the value functions
      Result.SetAsBoolean(ReadBoolean(a1));
      return;
    case fnBrackets:  // ApplyFunction has required a report variable
      Result.SetAsString(AsVariableArg(a1) != nullptr ? AsVariableArg(a1)->AsString() : u"");
      return;
    case fnIIF: {
      // EvaluateIif has already evaluated the test and passes its result as the first argument, so
      // True picks Args[1] and False picks Args[2]. The other branch may be nothing and is not
      // looked at.
      const bool test = AsVariableArg(a1) != nullptr && AsVariableArg(a1)->AsBoolean();
      const size_t k = test ? 1 : 2;
      const TQvUDFArg& chosen = Args.size() > k ? Args[k] : none;
      // A chosen branch that yields nothing, or is absent, is no error: the result is an empty
      // text of unknown type. A picture or a stream does raise, with a message that says which
      // operand it was.
      if (std::holds_alternative<std::monostate>(chosen)) {
        Result.SetAsString(u"");
        Result.SetDataType(qvdtUnknown);
        return;
      }
      if (!IsValueArg(chosen))
        throw Exception((test ? u"Second operand type unknown. Function \"IIF\", expression "
                              : u"Third operand type unknown. Function \"IIF\", expression ") +
                        ExprText);
      CopyValue(chosen, Result);
      return;
    }
    default:  // IF, ELSIF, WHILE: no type check
      break;
  }
  // The end of the dataset is tested first, so the field is not read there and counts as false. A
  // WHILE on a field therefore stops when its records run out.
  if (const TQvFieldArg* field = AsFieldArg(a1)) {
    Result.SetAsBoolean(!field->DataSet->Eof() && field->Field->AsBoolean());
  } else if (const TQvReportVariable* var = AsVariableArg(a1)) {
    Result.SetAsBoolean(var->AsBoolean());
  } else {
    // A picture, a stream or nothing has no truth value.
    throw EIllegalFunctionUse(u"Illegal function use: " + ExprText +
                              u" - value expected as argument of function \"" +
                              BuiltInRow(Id)->name + u"\"");
  }
}

}  // namespace rtfreport
