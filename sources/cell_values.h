// The column types a data file may declare, and cell texts read as values
// of them. Texts are read the same way whatever the user's locale: numbers
// with "." and no grouping, booleans as true/false/yes/no/1/0 in any case,
// dates as YYYY-MM-DD, date-times as YYYY-MM-DDThh:mm:ss[.fff] (a space may
// stand for the T), blobs and graphics as base64.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {

// The longest cell a data file may hold, in its bytes as they stand in the
// file: a string, memo or base64 blob beyond it is refused before it is
// decoded, rather than grown into a value many times its size on its way
// into a report.
inline constexpr size_t kMaxCellBytes = size_t{64} << 20;
// The reason given for a longer cell.
inline constexpr std::u16string_view kCellTooLong =
    u"the cell is longer than the limit of 64 MiB (67108864 bytes)";

// "string", "integer", "number", "currency", "boolean", "date", "datetime",
// "memo", "blob", "graphic", in any case; false for anything else.
bool FieldTypeFromName(std::string_view name, TFieldType& type);

bool ParseInteger(std::string_view text, int64_t& value);
bool ParseNumber(std::string_view text, double& value);
bool ParseBoolean(std::string_view text, bool& value);
bool ParseIsoDate(std::string_view text, double& value);
// Also takes a date alone, as midnight.
bool ParseIsoDateTime(std::string_view text, double& value);

// Stores a cell's UTF-8 text into column `col` of the record appended last,
// as `type`. Texts of string and memo columns are kept as they are; other
// texts are read without the blanks around them, and an empty one is null.
// False when the text is not a value of the type; `reason` then says why
// ("\"abc\" is not a number"). `scratch` is reused across calls.
bool StoreCellText(TMemoryDataSet& dataSet, int32_t col, TFieldType type, std::string_view text,
                   std::string& scratch, std::u16string& reason);

// How the cells of a column are read, decided once per column so a loader
// does not look at the field type again for every cell.
enum class TCellReading : uint8_t {
  crText,
  crInteger,
  crNumber,
  crDate,
  crDateTime,
  crBoolean,
  crBytes,
  crNone,  // the type holds no values
};
TCellReading CellReadingOf(TFieldType type);

// StoreCellText for a dataset built in bulk: the text becomes the next cell
// of column `col` (TMemoryDataSet::AddNull and the like), read as `how`
// says. Nothing is added when it returns false.
bool AddCellText(TMemoryDataSet& dataSet, int32_t col, TCellReading how, std::string_view text,
                 std::string& scratch, std::u16string& reason);

// A cell text for a message: quoted, cut after 40 characters.
std::u16string QuoteCell(std::string_view text);

}  // namespace rtfreport
