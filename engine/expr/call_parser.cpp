// Parsing call texts and looking functions up.
//
// call -> name "(" [argument {"," argument}] ")" | "(" argument ")"
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/expression_parser.h>
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/expr/split_top_level.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {

namespace {

// The user-defined function of a non-negative id, or nullptr.
const TQvUDF* UserFunction(const TQvRunContext& report, int32_t id) {
  // The id of a user-defined function is its position in this list. The list may be absent, and an
  // id past its end is refused, so the callers below fall back to 0 or udfrNil instead of reading
  // outside it.
  const TQvUDFList* list = report.UDFList();
  if (list == nullptr || id < 0 || id >= list->Count()) return nullptr;
  return &list->Functions().Items(id);
}

}  // namespace

// Returns false when the text does not have the shape of a call or its name is unknown, so the
// caller can try another reading. Once the function is known, bad brackets or a wrong number of
// arguments throw instead. Args and FunctionId are left untouched unless the result is true.
bool TQvExprParser::ParseCall(const std::u16string& Text, std::vector<std::u16string>& Args,
                              int32_t& FunctionId) const {
  const size_t L = Text.size();
  size_t bracket;  // 1-based
  std::u16string name;
  // A text in outer brackets keeps an empty name, which the lookup below resolves to the brackets
  // row.
  if (L > 2 && Text.front() == u'(' && Text.back() == u')') {
    bracket = 1;  // the nameless brackets row
  } else {
    const size_t at = L > 1 ? Text.find(u'(') : std::u16string::npos;
    // The opening bracket must leave room for a closing one after it: "F()" passes with at + 1 = 2
    // and L - 1 = 2, while "F(" fails with 2 against 1.
    if (at == std::u16string::npos || at + 1 > L - 1 || Text.back() != u')') return false;
    bracket = at + 1;
    name = UpperCase(Trim(std::u16string_view(Text).substr(0, at)));
  }
  int32_t id;
  if (!FindFunctionId(name, id)) return false;
  std::vector<std::u16string> pieces;
  // The 1-based position of the bracket is also the 0-based index of the character after it. For
  // "MID(s,2)" L is 8 and bracket is 4, so three characters from index 4 are split: "s,2".
  if (!SplitTopLevel(FReport, std::u16string_view(Text).substr(bracket, L - 1 - bracket), pieces))
    throw EIllegalFunctionUse(u"Brackets balance violation in function " + Text);
  const auto n = static_cast<int32_t>(pieces.size());
  // The limits come from the function found, built-in or user-defined: "MID(s)" is refused here
  // because MID needs at least two arguments.
  if (n < FunctionArgMin(id))
    throw EIllegalFunctionUse(u"Illegal function use: " + Text +
                              u" - number of arguments is less than minimum required");
  if (n > FunctionArgMax(id))
    throw EIllegalFunctionUse(u"Illegal function use: " + Text +
                              u" - number of arguments is more than maximum allowed");
  Args = std::move(pieces);
  FunctionId = id;
  return true;
}

bool TQvExprParser::FindFunctionId(std::u16string_view Name, int32_t& Id) const {
  // User-defined functions are searched first, so one that shares its name with a built-in
  // replaces it in templates. They yield ids from 0 up and built-ins negative ones, so the sign
  // later tells which table an id belongs to.
  if (const TQvUDFList* list = FReport.UDFList(); list != nullptr && list->Count() > 0) {
    const int32_t index = list->FindFunction(Name);
    if (index >= 0) {
      Id = index;
      return true;
    }
  }
  // The built-in search is exact, so the name is trimmed and upper-cased here; the user list above
  // receives it as written.
  const int32_t id = FindBuiltIn(UpperCase(Trim(Name)));
  if (id == 0) return false;
  Id = id;
  return true;
}

int32_t TQvExprParser::FunctionArgMin(int32_t Id) const {
  // The sign selects the source of the limit. An id found in neither place gives 0, and
  // FunctionArgMax does the same, so such a function would accept no arguments.
  if (Id < 0) {
    const TQVBaseFunctionIDs* row = BuiltInRow(Id);
    return row != nullptr ? row->argmin : 0;
  }
  const TQvUDF* udf = UserFunction(FReport, Id);
  return udf != nullptr ? udf->ArgMinCount() : 0;
}

int32_t TQvExprParser::FunctionArgMax(int32_t Id) const {
  if (Id < 0) {
    const TQVBaseFunctionIDs* row = BuiltInRow(Id);
    return row != nullptr ? row->argmax : 0;
  }
  const TQvUDF* udf = UserFunction(FReport, Id);
  return udf != nullptr ? udf->ArgMaxCount() : 0;
}

TQvUDFResultType TQvExprParser::FunctionResultType(int32_t Id) const {
  if (Id < 0) {
    const TQVBaseFunctionIDs* row = BuiltInRow(Id);
    // An unknown id is reported like a function made for its effect, with no value to use.
    return row != nullptr ? row->ResultType : udfrNil;
  }
  const TQvUDF* udf = UserFunction(FReport, Id);
  return udf != nullptr ? udf->ResultType() : udfrNil;
}

}  // namespace rtfreport
