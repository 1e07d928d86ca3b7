// A scanner over CSV bytes (RFC 4180): cells separated by ",", records
// ended by CRLF, LF or a lone CR, cells optionally in double quotes with ""
// standing for one quote and line breaks allowed inside. Tolerance: a quote
// inside an unquoted cell is kept as a character; anything but a separator
// or a record end after a closing quote is an error; line ends after the
// last record are ignored. The scanner only splits: cells come back as
// views into the data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtfreport {

struct CsvCell {
  std::string_view raw;  // between the quotes when quoted; "" pairs not yet collapsed
  bool escaped = false;  // raw holds "" pairs
  bool last = false;     // the record ends after this cell
  int64_t line = 0;      // 1-based line the cell starts on
};

// A syntax fault: where, and why.
struct CsvSyntaxError {
  int64_t line;
  std::u16string reason;
};

class CsvScanner {
 public:
  explicit CsvScanner(std::string_view data) : FData(data) {}

  // True when only line ends remain.
  bool AtEnd() const;
  // Reads the next cell; throws CsvSyntaxError.
  void Next(CsvCell& cell);
  // The line the next cell starts on.
  int64_t Line() const { return FLine; }

  // The cell's text with "" collapsed (in `scratch` when there were any).
  static std::string_view Text(const CsvCell& cell, std::string& scratch);

 private:
  void EndCell(CsvCell& cell);

  std::string_view FData;
  size_t FPos = 0;
  int64_t FLine = 1;
};

}  // namespace rtfreport
