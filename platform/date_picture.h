// Date pictures made only of day, month and year numbers and plain
// characters ("dd.mm.yyyy", "yyyy-mm-dd", "d/m/yy"), read once and then
// applied to many values: a report prints one such picture per record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/format_settings.h>

namespace rtfreport {

class TNumericDatePicture {
 public:
  // Reads `picture`; false (and nothing prepared) when it holds anything
  // but d, dd, m, mm, yy, yyyy (any case), "/" and characters copied as
  // they are. Names, times, quoted text and nested formats are left to
  // FormatDateTime.
  bool Prepare(std::u16string_view picture);
  // What FormatDateTime writes for the prepared picture.
  void Format(std::u16string& out, TDateTime value, const TFormatSettings& fs) const;

 private:
  enum class TKind : char { kYear2, kYear4, kMonth, kDay, kDateSeparator, kLiteral };
  struct TPart {
    TKind Kind;
    int Digits;        // minimum digits of a number
    char16_t Literal;  // the character of a literal
  };
  std::vector<TPart> FParts;
};

}  // namespace rtfreport
