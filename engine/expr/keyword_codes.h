// The classification codes of keywords and call arguments. ReadOperand
// gives the codes 0 to 5, -1, -2, -5 and -13; the block keywords' codes are
// the compile pass's own.
#pragma once

#include <cstdint>

namespace rtfreport {

enum TQvKeywordCode : int32_t {
  kcVariable = 0,      // a report variable name
  kcCall = 1,          // NAME(arguments)
  kcNumber = 2,        // a number constant
  kcString = 3,        // a quoted string constant
  kcBoolean = 4,       // TRUE or FALSE
  kcDate = 5,          // {YYYY-MM-DD}
  kcFieldDot = -1,     // alias.field or alias.(n)
  kcFieldColon = -2,   // alias:field or alias:(n); also the dot form under qoDotAsColon
  kcScan = -3,         // SCAN(alias) with options
  kcEndScan = -4,      // ENDSCAN
  kcText = -5,         // not a keyword: stays as template text
  kcScanEntry = -11,   // SCANENTRY
  kcScanFooter = -12,  // SCANFOOTER
  kcExpression = -13,  // an expression with operators
  kcIf = -23,          // IF(condition)
  kcEndIf = -24,       // ENDIF
  kcElse = -25,        // ELSE
  kcElsIf = -27,       // ELSIF(condition)
};

// The codes of keywords and arguments that are one value: a variable, a
// constant or a field.
constexpr bool IsValueCode(int32_t code) {
  switch (code) {
    case kcVariable:
    case kcNumber:
    case kcString:
    case kcBoolean:
    case kcDate:
    case kcFieldDot:
    case kcFieldColon:
      return true;
    default:
      return false;
  }
}

}  // namespace rtfreport
