#include "sources/csv_scanner.h"

#include <array>
#include <cstring>

namespace rtfreport {

namespace {

// The bytes that end a plain cell, looked up rather than compared in turn:
// this loop is most of the time spent on a large file.
constexpr std::array<bool, 256> kEndsPlainCell = [] {
  std::array<bool, 256> table{};
  table[','] = table['\r'] = table['\n'] = true;
  return table;
}();

}  // namespace

bool CsvScanner::AtEnd() const {
  for (size_t i = FPos; i < FData.size(); ++i) {
    if (FData[i] != '\r' && FData[i] != '\n') return false;
  }
  return true;
}

void CsvScanner::Next(CsvCell& cell) {
  const char* data = FData.data();
  const size_t size = FData.size();
  cell.line = FLine;
  cell.escaped = false;
  if (FPos < size && data[FPos] == '"') {
    // quoted -> '"' { any byte but '"' | '""' } '"'
    const size_t start = ++FPos;
    for (;;) {
      const void* q = std::memchr(data + FPos, '"', size - FPos);
      if (q == nullptr) {
        throw CsvSyntaxError{cell.line, u"quoted cell is not closed"};
      }
      size_t at = static_cast<const char*>(q) - data;
      for (size_t i = FPos; i < at; ++i) FLine += data[i] == '\n';
      if (at + 1 < size && data[at + 1] == '"') {
        cell.escaped = true;
        FPos = at + 2;
        continue;
      }
      cell.raw = FData.substr(start, at - start);
      FPos = at + 1;
      break;
    }
    if (FPos < size && data[FPos] != ',' && data[FPos] != '\r' && data[FPos] != '\n') {
      throw CsvSyntaxError{FLine, u"unexpected text after a closing quote"};
    }
  } else {
    // plain -> { any byte but ',' CR LF }
    const size_t start = FPos;
    while (FPos < size && !kEndsPlainCell[static_cast<unsigned char>(data[FPos])]) ++FPos;
    cell.raw = FData.substr(start, FPos - start);
  }
  EndCell(cell);
}

// Consumes what follows a cell: a separator, or a record end.
void CsvScanner::EndCell(CsvCell& cell) {
  const size_t size = FData.size();
  if (FPos < size && FData[FPos] == ',') {
    ++FPos;
    cell.last = false;
    return;
  }
  cell.last = true;
  if (FPos < size && FData[FPos] == '\r') ++FPos;
  if (FPos < size && FData[FPos] == '\n') ++FPos;
  ++FLine;
}

std::string_view CsvScanner::Text(const CsvCell& cell, std::string& scratch) {
  if (!cell.escaped) return cell.raw;
  scratch.clear();
  for (size_t i = 0; i < cell.raw.size(); ++i) {
    scratch.push_back(cell.raw[i]);
    if (cell.raw[i] == '"') ++i;  // the second quote of a pair
  }
  return scratch;
}

}  // namespace rtfreport
