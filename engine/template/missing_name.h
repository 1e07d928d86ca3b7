// What compiling a template without running it finds that the report
// would not do as the designer meant: a name nothing given to the report
// provides, and keyword text that stays in the report as typed.
#pragma once

#include <cstdint>
#include <string>

namespace rtfreport {

enum class TQvMissingKind {
  mkVariable,
  mkField,
  mkFunction,
  mkDataSet,      // a scan names a dataset that was not given
  mkUnreadable,   // a keyword that is neither a value, a call nor a block
  mkUnclosed,     // a typed backslash that opens no keyword
  mkSplitRow,     // a scan that ends inside a table row it does not repeat whole
  mkPagedHeader,  // a header's field of a dataset a scan pages through
};

struct TQvMissingName {
  TQvMissingKind Kind = TQvMissingKind::mkVariable;
  // The variable name, the field reference as typed in the keyword
  // (alias:field), the function keyword's text, the dataset's alias, the
  // unreadable keyword's text, the first characters after the backslash,
  // the closing keyword of a scan that splits a row, or the field a header
  // prints (alias.field).
  std::u16string Name;
  // 1-based template position of the keyword (its opening delimiter).
  int32_t Position = 0;
};

// "variable", "field", "function", "dataset", "keyword", "backslash",
// "scan" or "header".
inline const char* MissingKindName(TQvMissingKind kind) {
  switch (kind) {
    case TQvMissingKind::mkVariable:
      return "variable";
    case TQvMissingKind::mkField:
      return "field";
    case TQvMissingKind::mkFunction:
      return "function";
    case TQvMissingKind::mkDataSet:
      return "dataset";
    case TQvMissingKind::mkUnreadable:
      return "keyword";
    case TQvMissingKind::mkUnclosed:
      return "backslash";
    case TQvMissingKind::mkSplitRow:
      return "scan";
    case TQvMissingKind::mkPagedHeader:
      return "header";
  }
  return "";
}

}  // namespace rtfreport
