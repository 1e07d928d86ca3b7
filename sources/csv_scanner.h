// A scanner over CSV bytes (RFC 4180): cells separated by ",", records
// ended by CRLF, LF or a lone CR, cells optionally in double quotes with ""
// standing for one quote and line breaks allowed inside. Tolerance: a quote
// inside an unquoted cell is kept as a character; anything but a separator
// or a record end after a closing quote is an error; line ends after the
// last record are ignored. The scanner only splits: cells come back as
// views into the data.
#pragma once

#include <bit>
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

// Plain cells, the common case, are found through a bit mask of the
// bytes that can end one (',', CR, LF) over 64 bytes at a time, made once
// per block of the data. The mask holds the ends not yet used: the next
// cell ends at its lowest bit, which is then cleared, so one cell costs a
// count of trailing zeros and does not wait for the one before it.
class CsvScanner {
 public:
  explicit CsvScanner(std::string_view data) : FData(data) {}

  // True when only line ends remain.
  bool AtEnd() const;
  // Reads the next cell; throws CsvSyntaxError.
  void Next(CsvCell& cell);
  // The line the next cell starts on.
  int64_t Line() const { return FLine; }
  // The byte offset of the next cell.
  size_t Position() const { return FPos; }

  // The cell's text with "" collapsed (in `scratch` when there were any).
  static std::string_view Text(const CsvCell& cell, std::string& scratch) {
    return cell.escaped ? Unescape(cell.raw, scratch) : cell.raw;
  }

 private:
  static constexpr size_t kBlock = 64;

  static std::string_view Unescape(std::string_view raw, std::string& scratch);
  void NextQuoted(CsvCell& cell);
  // Moves past the line end at `end` (or the end of the data).
  void EndRecord(CsvCell& cell, size_t end);
  size_t PlainCellEnd();
  // The ends in the block at `block` (the end of the data counts as one).
  uint64_t BlockMask(size_t block) const;
  // Makes the mask again for the block holding FPos, after a jump.
  void Resync();
  // Moves the mask on to the next block; false past the data.
  bool NextBlock();

  std::string_view FData;
  size_t FPos = 0;
  int64_t FLine = 1;
  size_t FBlock = 0;     // offset of the block FMask describes
  uint64_t FMask = 0;    // the ends in it at FPos or after
  bool FSynced = false;  // FMask describes the data from FPos on
};

inline bool CsvScanner::AtEnd() const {
  const size_t size = FData.size();
  size_t i = FPos;
  while (i < size && (FData[i] == '\r' || FData[i] == '\n')) ++i;
  return i == size;
}

// Where the plain cell at FPos ends: the next ',', CR or LF, or the end.
inline size_t CsvScanner::PlainCellEnd() {
  if (!FSynced) Resync();
  while (FMask == 0) {
    if (!NextBlock()) return FData.size();
  }
  const size_t end = FBlock + static_cast<size_t>(std::countr_zero(FMask));
  FMask &= FMask - 1;
  return end;
}

inline void CsvScanner::Next(CsvCell& cell) {
  const char* data = FData.data();
  const size_t size = FData.size();
  cell.line = FLine;
  cell.escaped = false;
  size_t end;
  if (FPos < size && data[FPos] == '"') {
    NextQuoted(cell);
    end = FPos;
    // The ends inside the quotes are text, and the one after them is used
    // here: drop them from the mask.
    if (FSynced && end - FBlock < kBlock - 1) {
      FMask &= ~uint64_t{1} << (end - FBlock);
    } else {
      FSynced = false;
    }
  } else {
    // plain -> { any byte but ',' CR LF }
    end = PlainCellEnd();
    cell.raw = std::string_view(data + FPos, end - FPos);
  }
  // What follows a cell: a separator, or a record end.
  if (end < size && data[end] == ',') {
    FPos = end + 1;
    cell.last = false;
    return;
  }
  EndRecord(cell, end);
}

}  // namespace rtfreport
