// The argument objects of a function call, as built-in functions and the
// OnCalculate handlers of user-defined functions receive them, and the
// result object a call fills.
//
// An argument is exactly one of:
//   std::monostate        nothing: the slot of a nested call without result,
//                         or an IIF branch that was not evaluated;
//   TQvReportVariable*    a report variable: not local when the argument
//                         named one (every read and write goes to the list
//                         entry of that name), local when it holds a
//                         constant or a nested call's value;
//   TQvFieldArg           a field of a dataset's current record;
//   TPicture*             a picture made by a user-defined function;
//   TMemoryStream*        bytes made by a user-defined function.
// A handler tells them apart with std::get_if or std::visit. The objects
// belong to the evaluation of one keyword and must not be kept beyond the
// call.
#pragma once

#include <variant>
#include <vector>

namespace rtfreport {

class TQvReportVariable;
class TField;
class TDataSet;
class TPicture;  // platform/picture.h
class TMemoryStream;

// A field together with the dataset whose current record it reads, so that
// a function can tell whether that dataset is at its end.
struct TQvFieldArg {
  TField* Field = nullptr;
  TDataSet* DataSet = nullptr;
};

using TQvUDFArg =
    std::variant<std::monostate, TQvReportVariable*, TQvFieldArg, TPicture*, TMemoryStream*>;
using TQvUDFArgs = std::vector<TQvUDFArg>;

// A report variable or a field: something with a data type and a value.
inline bool IsValueArg(const TQvUDFArg& arg) {
  return std::holds_alternative<TQvReportVariable*>(arg) ||
         std::holds_alternative<TQvFieldArg>(arg);
}

inline TQvReportVariable* AsVariableArg(const TQvUDFArg& arg) {
  auto* p = std::get_if<TQvReportVariable*>(&arg);
  return p != nullptr ? *p : nullptr;
}

inline const TQvFieldArg* AsFieldArg(const TQvUDFArg& arg) {
  return std::get_if<TQvFieldArg>(&arg);
}

}  // namespace rtfreport
