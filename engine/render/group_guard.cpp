#include "engine/render/group_guard.h"

#include <bit>
#include <cstring>

#include "platform/ascii_case.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rtfreport {

namespace {

// Large enough that handing the bytes on costs one copy per block, small
// enough to stay in the cache while they are read.
constexpr int64_t kGuardBlock = 1 << 16;
// Read at once: 64 bytes, one bit each in a mask. The buffer has as many
// bytes more, so that a shorter stretch at its end is read the same way.
constexpr int64_t kChunk = 64;

#if defined(__SSE2__)
// Bit i is set where p[i] is `c`.
uint64_t ByteMask(const char* p, char c) {
  const __m128i want = _mm_set1_epi8(c);
  uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, want))))
            << (16 * k);
  }
  return mask;
}

// Whether the backslash at `pos` starts an escape: the run of backslashes
// it ends is odd, not counting a first byte the stretch before escaped.
bool StartsEscape(uint64_t backslashes, int pos, bool firstEscaped) {
  int run = std::countl_one(backslashes << (63 - pos));
  if (run == pos + 1 && firstEscaped) --run;
  return run % 2 == 1;
}
#endif

enum : uint8_t { kPlain, kBackslash, kOpen, kClose, kLead };

bool TrailingSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

}  // namespace

TQvGroupGuard::TQvGroupGuard(TStream& Inner, const TCodePage& Page)
    : FInner(Inner),
      FPage(Page),
      FBuffer(std::make_unique<char[]>(kGuardBlock + kChunk)),
      FChunks(!Page.IsDoubleByte()) {
  FClass['\\'] = kBackslash;
  FClass['{'] = kOpen;
  FClass['}'] = kClose;
  if (Page.IsDoubleByte())
    for (int b = 0x80; b < 256; ++b)
      if (Page.IsLeadByte(static_cast<uint8_t>(b))) FClass[b] = kLead;
  FPutPtr = FBuffer.get();
  FPutEnd = FPutPtr + kGuardBlock;
  FScanned = FPutPtr;
}

TQvGroupGuard::~TQvGroupGuard() = default;

void TQvGroupGuard::ScanPending() {
  Scan(FScanned, FPutPtr, true);
  FScanned = FPutPtr;
}

void TQvGroupGuard::ForwardPending() {
  Sync();
  const int64_t count = FPutPtr - FBuffer.get();
  if (count > 0) FInner.WriteBuffer(FBuffer.get(), count);
  FPutPtr = FBuffer.get();
  FScanned = FPutPtr;
}

void TQvGroupGuard::Flush() {
  ForwardPending();
}

// Most of a report is control words and text without a brace: such
// stretches are read 64 bytes at a time, and the rest byte by byte.
void TQvGroupGuard::Scan(const char* p, const char* end, bool Padded) {
  while (p < end && !FTrailing) {
    const int64_t n = std::min<int64_t>(kChunk, end - p);
    if (n < kChunk && !Padded) break;
    if (!ScanPlainChunk(p, static_cast<int>(n))) ScanBytes(p, p + n);
    p += n;
  }
  if (p < end && !FTrailing) ScanBytes(p, end);
}

// `n` bytes (1 to 64, the buffer readable to p + 64) in one go when none
// is a brace and none ends "\bin": then only the backslashes matter, for the
// state after them. False, reading nothing, otherwise.
bool TQvGroupGuard::ScanPlainChunk(const char* p, int n) {
#if defined(__SSE2__)
  if (!FChunks || (FState != sText && FState != sWord && FState != sEscape)) return false;
  const bool firstEscaped = FState == sEscape;
  // "b" or "bi" after the backslash before: a word that may be \bin.
  if (firstEscaped && n < 3) return false;
  // One pass for the three masks nearly every stretch needs.
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i letterB = _mm_set1_epi8('b');
  uint64_t braces = 0, backslashes = 0, bs = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const auto at = [&](__m128i eq) {
      return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(eq))) << (16 * k);
    };
    braces |= at(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)));
    backslashes |= at(_mm_cmpeq_epi8(v, backslash));
    bs |= at(_mm_cmpeq_epi8(v, letterB));
  }
  const uint64_t valid = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  if ((braces & valid) != 0) return false;
  backslashes &= valid;
  // "\bin" (an escaped backslash before "bin" included, to be safe).
  const uint64_t afterBackslash = (backslashes << 1) | (firstEscaped ? 1 : 0);
  if (const uint64_t b = bs & afterBackslash & valid; b != 0)
    if (const uint64_t bi = ByteMask(p, 'i') & (b << 1) & valid; bi != 0)
      if ((ByteMask(p, 'n') & (bi << 1) & valid) != 0) return false;
  // Where the stretch ends in "\", "\b" or "\bi", reading goes on there.
  const int last = n - 1;
  FState = sText;
  if (p[last] == '\\') {
    if (StartsEscape(backslashes, last, firstEscaped)) FState = sEscape;
  } else if (n >= 2 && p[last - 1] == '\\' && p[last] == 'b') {
    if (StartsEscape(backslashes, last - 1, firstEscaped)) FState = sB;
  } else if (n >= 3 && p[last - 2] == '\\' && p[last - 1] == 'b' && p[last] == 'i') {
    if (StartsEscape(backslashes, last - 2, firstEscaped)) FState = sBi;
  }
  FRead += n;
  return true;
#else
  (void)p;
  (void)n;
  return false;
#endif
}

// The reading as RTF has it, byte by byte; the state carries over from one
// call to the next, so a control word or a \bin count may be cut anywhere.
void TQvGroupGuard::ScanBytes(const char* p, const char* end) {
  const char* const start = p;
  while (p < end && !FTrailing) {
    switch (FState) {
      case sText: {
        while (p < end && FClass[static_cast<uint8_t>(*p)] == kPlain) ++p;
        if (p == end) break;
        const uint8_t c = static_cast<uint8_t>(*p++);
        switch (FClass[c]) {
          case kOpen:
            ++FDepth;
            FOpened = true;
            break;
          case kClose:
            if (--FDepth <= 0) {
              FState = sAfterEnd;
              FClosedAt = FRead + (p - start) - 1;
              // A "}" before any "{" closes nothing the document opened.
              if (FDepth < 0 || !FOpened) FTrailing = true;
            }
            break;
          case kBackslash:
            FState = sEscape;
            break;
          default:
            FLead = c;
            FState = sTrail;
            break;
        }
        break;
      }
      case sTrail: {
        // A pair the page does not define leaves the trail a byte of its own.
        const auto trail = static_cast<uint8_t>(*p);
        FState = sText;
        if (FPage.ToUnicode(FLead, trail) != FPage.ToUnicode(FLead)) ++p;
        break;
      }
      case sEscape:
        // "\{", "\}", "\\", "\'" and the other symbols take one byte.
        FState = *p == 'b' ? sB : IsAsciiLetter(*p) ? sWord : sText;
        ++p;
        break;
      case sB:
      case sBi:
        if (*p == (FState == sB ? 'i' : 'n')) {
          FState = FState == sB ? sBi : sBin;
          ++p;
        } else {
          FState = sWord;
        }
        break;
      case sBin:
        if (IsAsciiLetter(*p)) {
          FState = sWord;  // \binary, say: another word
        } else {
          FBinLeft = 0;
          FState = sBinCount;
        }
        break;
      case sBinCount:
        if (IsAsciiDigit(*p)) {
          // Anything past a gigabyte is not data this report wrote.
          if (FBinLeft < (int64_t{1} << 30)) FBinLeft = FBinLeft * 10 + (*p - '0');
          ++p;
        } else {
          if (*p == ' ') ++p;  // the delimiter
          FState = FBinLeft > 0 ? sBinData : sText;
        }
        break;
      case sBinData: {
        const int64_t n = std::min<int64_t>(FBinLeft, end - p);
        p += n;
        FBinLeft -= n;
        if (FBinLeft == 0) FState = sText;
        break;
      }
      case sWord:
        while (p < end && IsAsciiLetter(*p)) ++p;
        if (p < end) FState = sText;  // a number or delimiter: plain text
        break;
      case sAfterEnd:
        while (p < end && TrailingSpace(*p)) ++p;
        if (p < end) FTrailing = true;
        break;
    }
  }
  FRead += end - start;
}

int64_t TQvGroupGuard::Read(void* buffer, int64_t count) {
  ForwardPending();
  return FInner.Read(buffer, count);
}

// The buffer is full, or the piece is larger than it.
int64_t TQvGroupGuard::Write(const void* buffer, int64_t count) {
  ForwardPending();
  if (count <= 0) return 0;
  if (count < kGuardBlock) {
    std::memcpy(FPutPtr, buffer, static_cast<size_t>(count));
    FPutPtr += count;
    return count;
  }
  const char* p = static_cast<const char*>(buffer);
  Scan(p, p + count, false);
  FInner.WriteBuffer(p, count);
  return count;
}

int64_t TQvGroupGuard::Seek(int64_t offset, TSeekOrigin origin) {
  // Asking where the output stands is common (and needs no flush).
  if (offset == 0 && origin == TSeekOrigin::soCurrent)
    return FInner.Position() + (FPutPtr - FBuffer.get());
  ForwardPending();
  return FInner.Seek(offset, origin);
}

int64_t TQvGroupGuard::Size() {
  ForwardPending();
  return FInner.Size();
}

void TQvGroupGuard::SetSize(int64_t size) {
  ForwardPending();
  FInner.SetSize(size);
}

}  // namespace rtfreport
