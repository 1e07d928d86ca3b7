// The command-stream reader on arbitrary stream bytes: the listing (dump),
// which flags damaged records instead of trusting them, and cursors that
// read every record by its kind, patch value records in place and jump
// to record offsets.
//
// Reading is tolerant in an ordinary build: a record cut short or a skip
// that leads nowhere must neither read outside the bytes nor loop. A
// checked build (assertions on) stops at the first record that disagrees
// with the command table instead, by design; there the cursors only read
// streams whose records all agree with it, and the dump reads the rest.
//
// The whole input is the stream's bytes; the string pool holds a few
// entries, so pool indexes sometimes name one.
#include <string>
#include <vector>

#include "fuzz_target.h"
#include <rtfreport/engine/core/command_cursor.h>
#include <rtfreport/engine/core/command_stream.h>

using namespace rtfreport;

namespace {

// Whether every record agrees with the command table: known id, the skip
// its payload has, a back-link to its start, and a cmEnd within the bytes.
[[maybe_unused]] bool WellFormed(const std::string& Bytes) {
  const auto size = static_cast<int32_t>(Bytes.size());
  for (int32_t at = 0; size - at >= CmHeaderSize;) {
    const int32_t id = GetInt32LE(Bytes.data() + at);
    const TQvCommandDescriptor* d = FindCommandDescriptor(id);
    if (d == nullptr || GetInt32LE(Bytes.data() + at + 2 * CmIntSize) != d->PayloadSize + 4)
      return false;
    const int32_t end = at + CmHeaderSize + d->PayloadSize + CmTrailerSize;
    if (end > size || GetInt32LE(Bytes.data() + end - CmTrailerSize) != at) return false;
    if (id == cmEnd) return true;
    at = end;
  }
  return false;
}

// Reads every record to cmEnd by its kind, patching value records and
// linking block records; returns the record starts seen.
std::vector<int32_t> ReadAll(TQvCommandStream& Stream) {
  TQvCommandCursor cur(Stream);
  TQvBlockCommand block;
  TQvRowContent content;
  TQvRowContentView view;
  TQvExprStartCommand start;
  TQvApplyCommand apply;
  std::vector<int32_t> starts;
  bool asView = false;
  for (int32_t id = cur.ReadCommandHeader(); id != cmEnd; id = cur.ReadCommandHeader()) {
    starts.push_back(cur.RecordStart());
    if (IsBlockCommand(id)) {
      cur.ReadBlock(block);
      TQvBlockLink link;
      link.Jump = cur.RecordStart();
      link.EmptyBalance = u"}";
      try {
        Stream.LinkBlock(cur.RecordStart(), link);
      } catch (const Exception&) {
        // A block record cut short: not linked, and said so.
      }
    } else if (id == cmNextRecord) {
      cur.ReadNextRecord();
    } else if (id == cmMissedKeyword) {
      cur.ReadMissedKeyword();
    } else if (IsRowContentCommand(id)) {
      if ((asView = !asView))
        cur.ReadRowContent(view);
      else
        cur.ReadRowContent(content);
      try {
        Stream.PatchFieldResolution(cur.RecordStart(), 3, rcdata, true);
      } catch (const Exception&) {
        // A value record cut short: not patched, and said so.
      }
    } else if (id == cmExprStart) {
      cur.ReadExprStart(start);
    } else if (id == cmApply) {
      cur.ReadApply(apply);
    } else {
      cur.SkipCommand();
    }
  }
  return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 16 * 1024) return 0;
  TQvCommandStream cs;
  cs.OpenCommandStream();
  for (const char16_t* s : {u"\\b ", u"", u"Customers", u"IIF(a,b,c)"}) cs.AddCmString(s);
  // The bytes as a compile pass would have left them (what tests of the
  // reader do too).
  const_cast<std::string&>(cs.Bytes()).assign(fuzz::Bytes(Data, Size));
  cs.Dump([](int32_t id) { return id == -62 ? std::u16string(u"IIF") : std::u16string(); },
          [](int32_t pos) { return pos / 80; });
#ifndef NDEBUG
  if (!WellFormed(cs.Bytes())) return 0;
#endif
  const std::vector<int32_t> starts = ReadAll(cs);
  // Jumps back to records seen, as scans do, and to offsets that are none.
  TQvCommandCursor cur(cs);
  for (int32_t at : starts) cur.JumpTo(at);
#ifdef NDEBUG
  for (int32_t at : {-1, 1, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size)})
    cur.JumpTo(at);
#endif
  return 0;
}
