#include <cstring>

#include <rtfreport/engine/render/group_guard.h>
#include <rtfreport/platform/ascii_case.h>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace rtfreport {

namespace {

// Large enough that handing the bytes on costs one copy per block, small
// enough to stay in the cache while they are read.
constexpr int64_t kGuardBlock = 1 << 16;
// Read at once: 64 bytes, one bit each in a mask. The buffer has more
// bytes than it fills (a chunk and the three a "\bin" test looks ahead), so
// that a shorter stretch at its end is read the same way.
constexpr int64_t kChunk = 64;
constexpr int64_t kPadding = kChunk + 16;
// Taken at a time from the output's open buffer.
constexpr int64_t kSlice = 1 << 15;

#if defined(__SSE2__)
// The bytes of 64 (readable to p + 67) that stop the fast reading: a
// brace, or the "\" of "\bin" (an escaped backslash before "bin" too, to
// be safe), found with loads at the next three bytes.
uint64_t StopsSse2(const char* p) {
  const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
  const __m128i backslash = _mm_set1_epi8('\\'), b = _mm_set1_epi8('b'), i = _mm_set1_epi8('i'),
                n = _mm_set1_epi8('n');
  uint64_t stops = 0;
  for (int k = 0; k < 64; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 1));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 2));
    const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 3));
    const __m128i braces = _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close));
    const __m128i bin =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v1, b)),
                      _mm_and_si128(_mm_cmpeq_epi8(v2, i), _mm_cmpeq_epi8(v3, n)));
    stops |=
        static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(braces, bin))))
        << k;
  }
  return stops;
}

#if defined(__x86_64__) || defined(__i386__)
// The same, 32 bytes at a time where the processor can.
__attribute__((target("avx2"))) uint64_t StopsAvx2(const char* p) {
  const __m256i open = _mm256_set1_epi8('{'), close = _mm256_set1_epi8('}');
  const __m256i backslash = _mm256_set1_epi8('\\'), b = _mm256_set1_epi8('b'),
                i = _mm256_set1_epi8('i'), n = _mm256_set1_epi8('n');
  uint64_t stops = 0;
  for (int k = 0; k < 64; k += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + 1));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + 2));
    const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + 3));
    const __m256i braces = _mm256_or_si256(_mm256_cmpeq_epi8(v, open), _mm256_cmpeq_epi8(v, close));
    const __m256i bin = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(v, backslash), _mm256_cmpeq_epi8(v1, b)),
        _mm256_and_si256(_mm256_cmpeq_epi8(v2, i), _mm256_cmpeq_epi8(v3, n)));
    stops |= static_cast<uint64_t>(
                 static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(braces, bin))))
             << k;
  }
  return stops;
}
#endif

TQvGroupGuard::TStops ChooseStops() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return StopsAvx2;
#endif
  return StopsSse2;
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
      FBuffer(std::make_unique<char[]>(kGuardBlock + kPadding)),
      FChunks(!Page.IsDoubleByte()) {
#if defined(__SSE2__)
  FStops = ChooseStops();
#endif
  FClass['\\'] = kBackslash;
  FClass['{'] = kOpen;
  FClass['}'] = kClose;
  if (Page.IsDoubleByte())
    for (int b = 0x80; b < 256; ++b)
      if (Page.IsLeadByte(static_cast<uint8_t>(b))) FClass[b] = kLead;
  TakeRoom();
}

TQvGroupGuard::~TQvGroupGuard() = default;

void TQvGroupGuard::ScanPending() {
  Scan(FScanned, FPutPtr, true);
  FScanned = FPutPtr;
}

// Writing goes straight into the output's own open buffer when it has
// one (a file's) with room for a slice, so the bytes are not copied once
// more; otherwise into the guard's buffer.
void TQvGroupGuard::TakeRoom() {
  char* room = FInner.PutRoom(kSlice + kPadding);
  FInPlace = room != nullptr;
  FRoomStart = FInPlace ? room : FBuffer.get();
  FPutPtr = FRoomStart;
  FPutEnd = FRoomStart + (FInPlace ? kSlice : kGuardBlock);
  FScanned = FPutPtr;
}

void TQvGroupGuard::HandOver() {
  Sync();
  if (FInPlace) {
    FInner.PutEnd(FPutPtr);
  } else if (FPutPtr > FRoomStart) {
    FInner.WriteBuffer(FRoomStart, FPutPtr - FRoomStart);
  }
  FPutPtr = FRoomStart;
  FScanned = FPutPtr;
}

void TQvGroupGuard::ForwardPending() {
  HandOver();
  TakeRoom();
}

void TQvGroupGuard::Flush() {
  ForwardPending();
}

// Most of a report is control words and text without a brace: such
// stretches are read 64 bytes at a time, and the rest byte by byte.
void TQvGroupGuard::Scan(const char* p, const char* end, bool Padded) {
  while (p < end && !FTrailing) {
    const int64_t n = std::min<int64_t>(kChunk, end - p);
    // A chunk reads up to 3 bytes past itself: only in a padded buffer at
    // its end.
    if (!Padded && end - p < kChunk + 3) break;
    if (!ScanPlainChunk(p, static_cast<int>(n))) ScanBytes(p, p + n);
    p += n;
  }
  if (p < end && !FTrailing) ScanBytes(p, end);
}

// `n` bytes (1 to 64, the buffer readable to p + 67) in one go when none
// is a brace and no "\bin" starts among them: then only a backslash run at
// their end matters, for the state after them. False, reading nothing,
// otherwise.
bool TQvGroupGuard::ScanPlainChunk(const char* p, int n) {
#if defined(__SSE2__)
  if (!FChunks || (FState != sText && FState != sWord && FState != sEscape)) return false;
  const bool firstEscaped = FState == sEscape;
  // "b" or "bi" after the backslash before: a word that may be \bin.
  if (firstEscaped && (n < 3 || (p[0] == 'b' && p[1] == 'i' && p[2] == 'n'))) return false;
  const uint64_t stops = FStops(p);
  const uint64_t valid = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  if ((stops & valid) != 0) return false;
  // Whether the backslash at `pos` starts an escape: the run of backslashes
  // it ends is odd, not counting a first byte the stretch before escaped.
  const auto startsEscape = [&](int pos) {
    int run = 0;
    while (run <= pos && p[pos - run] == '\\') ++run;
    if (run == pos + 1 && firstEscaped) --run;
    return run % 2 == 1;
  };
  // Where the stretch ends in "\", "\b" or "\bi", reading goes on there.
  const int last = n - 1;
  FState = sText;
  if (p[last] == '\\') {
    if (startsEscape(last)) FState = sEscape;
  } else if (n >= 2 && p[last - 1] == '\\' && p[last] == 'b') {
    if (startsEscape(last - 1)) FState = sB;
  } else if (n >= 3 && p[last - 2] == '\\' && p[last - 1] == 'b' && p[last] == 'i') {
    if (startsEscape(last - 2)) FState = sBi;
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
// One loop over one switch of the reading's states: every byte of the
// report passes here, and the states read plainest side by side.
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
  HandOver();
  const int64_t n = FInner.Read(buffer, count);
  TakeRoom();
  return n;
}

// The room is full, or the piece is larger than it.
int64_t TQvGroupGuard::Write(const void* buffer, int64_t count) {
  ForwardPending();
  if (count <= 0) return 0;
  if (count <= FPutEnd - FPutPtr) {
    std::memcpy(FPutPtr, buffer, static_cast<size_t>(count));
    FPutPtr += count;
    return count;
  }
  const char* p = static_cast<const char*>(buffer);
  Scan(p, p + count, false);
  HandOver();
  FInner.WriteBuffer(p, count);
  TakeRoom();
  return count;
}

int64_t TQvGroupGuard::Seek(int64_t offset, TSeekOrigin origin) {
  // Asking where the output stands is common (and needs no hand-over).
  if (offset == 0 && origin == TSeekOrigin::soCurrent)
    return FInner.Position() + (FPutPtr - FRoomStart);
  HandOver();
  const int64_t at = FInner.Seek(offset, origin);
  TakeRoom();
  return at;
}

int64_t TQvGroupGuard::Size() {
  HandOver();
  const int64_t size = FInner.Size();
  TakeRoom();
  return size;
}

void TQvGroupGuard::SetSize(int64_t size) {
  HandOver();
  FInner.SetSize(size);
  TakeRoom();
}

}  // namespace rtfreport
