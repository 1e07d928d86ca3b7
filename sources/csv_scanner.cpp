/*
 * Turns blocks of CSV bytes into bit masks of possible cell ends, and does the work the inline
 * Next and PlainCellEnd hand over: loading masks, closing records and reading quoted cells. FPos
 * and FMask must move together: code that steps over a marked byte clears its bit, or leaves
 * FSynced false so that Resync rebuilds the mask. NextQuoted searches without the mask, so Next
 * brings it back in step afterwards.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <rtfreport/sources/csv_scanner.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rtfreport {

uint64_t CsvScanner::BlockMask(size_t block) const {
  const char* data = FData.data() + block;
  const size_t count = std::min(kBlock, FData.size() - block);
  uint64_t mask = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, cr)),
                                     _mm_cmpeq_epi8(v, lf));
    mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << i;
  }
#endif
  for (; i < count; ++i) {
    mask |= static_cast<uint64_t>(data[i] == ',' || data[i] == '\r' || data[i] == '\n') << i;
  }
  // A short last block of 10 bytes gets bit 10, so its last cell ends at the data size. A full
  // block has no spare bit; there PlainCellEnd returns the size once NextBlock fails.
  if (count < kBlock) mask |= uint64_t{1} << count;
  return mask;
}

void CsvScanner::Resync() {
  FSynced = true;
  FBlock = FPos / kBlock * kBlock;
  // With FPos at 70 the block starts at 64, and the shift by 6 drops the ends before FPos.
  FMask = FBlock < FData.size() ? BlockMask(FBlock) & (~uint64_t{0} << (FPos - FBlock)) : 0;
}

bool CsvScanner::NextBlock() {
  FBlock += kBlock;
  if (FBlock >= FData.size()) return false;
  FMask = BlockMask(FBlock);
  // An LF just used, after a CR that ended the block before.
  if (FPos > FBlock) {
    const size_t used = FPos - FBlock;
    // Shifting a 64-bit value by 64 or more is undefined, hence the separate case.
    FMask = used >= kBlock ? 0 : FMask & (~uint64_t{0} << used);
  }
  return true;
}

void CsvScanner::EndRecord(CsvCell& cell, size_t end) {
  const char* data = FData.data();
  const size_t size = FData.size();
  cell.last = true;
  ++FLine;
  FPos = end;
  if (FPos < size && data[FPos] == '\r') ++FPos;
  if (FPos < size && data[FPos] == '\n') {
    // After CR, the LF's end is still in the mask: the lowest one, unless
    // it lies in the next block, where NextBlock leaves it out.
    if (FPos++ != end && FSynced && FPos - 1 - FBlock < kBlock) FMask &= FMask - 1;
  }
}

// quoted -> '"' { any byte but '"' | '""' } '"'
void CsvScanner::NextQuoted(CsvCell& cell) {
  const char* data = FData.data();
  const size_t size = FData.size();
  const size_t start = ++FPos;
  for (;;) {
    const void* q = std::memchr(data + FPos, '"', size - FPos);
    if (q == nullptr) {
      throw CsvSyntaxError{cell.line, u"quoted cell is not closed"};
    }
    size_t at = static_cast<const char*>(q) - data;
    // Only LF advances the line count inside quotes, so a CRLF there counts once.
    FLine += std::count(data + FPos, data + at, '\n');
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
}

std::string_view CsvScanner::Unescape(std::string_view raw, std::string& scratch) {
  scratch.clear();
  // Up to and with each quote, then past the second quote of its pair.
  for (size_t from = 0; from < raw.size();) {
    size_t quote = raw.find('"', from);
    // With no quote left, this takes the remaining text and puts `from` past the end: a""b appends
    // a" and then b.
    if (quote == std::string_view::npos) quote = raw.size() - 1;
    scratch.append(raw, from, quote - from + 1);
    from = quote + 2;
  }
  return scratch;
}

}  // namespace rtfreport
