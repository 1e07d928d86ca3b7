#include <functional>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/engine/core/command_cursor.h>
#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/core/little_endian.h>

namespace rtfreport {
namespace {

// Function ids as the expression layer numbers them; the stream only stores
// them.
constexpr int32_t kIif = -62;
constexpr int32_t kIifTest = -66;

class CommandStream : public ::testing::Test {
 protected:
  void SetUp() override { cs.OpenCommandStream(); }

  // Writes a record, returning its offset.
  int32_t At(const std::function<void()>& write) {
    const int32_t offset = cs.CmPos();
    write();
    return offset;
  }

  // Reads the next header and checks its id and position.
  void ExpectHeader(int32_t id, int32_t pos) {
    EXPECT_EQ(cur.ReadCommandHeader(), id);
    EXPECT_EQ(cur.CmLastId(), id);
    EXPECT_EQ(cur.Position(), pos);
  }

  TQvCommandStream cs;
  TQvCommandCursor cur{cs};
};

TQvRowContent Content(std::u16string stestf, std::u16string alias, std::u16string field,
                      std::u16string sout) {
  TQvRowContent c;
  c.stestf = std::move(stestf);
  c.Dalias = std::move(alias);
  c.Field = std::move(field);
  c.sout = std::move(sout);
  return c;
}

void ExpectSameContent(const TQvRowContent& a, const TQvRowContent& b) {
  EXPECT_EQ(a.stestf, b.stestf);
  EXPECT_EQ(a.Dalias, b.Dalias);
  EXPECT_EQ(a.Field, b.Field);
  EXPECT_EQ(a.sout, b.sout);
  EXPECT_EQ(a.NField, b.NField);
  EXPECT_EQ(a.fmt.fmtnumber, b.fmt.fmtnumber);
  EXPECT_EQ(a.fmt.precision, b.fmt.precision);
  EXPECT_EQ(a.fmt.decimals, b.fmt.decimals);
  EXPECT_EQ(a.ftype, b.ftype);
  EXPECT_EQ(a.DefinedType, b.DefinedType);
  EXPECT_EQ(a.Defined, b.Defined);
}

TEST_F(CommandStream, EveryRecordKindReadsBackAsWritten) {
  TQvRowContent field = Content(u"\\\\Orders.Total\\\\", u"ORDERS", u"Total", u"\\b ");
  field.fmt.fmtnumber = 3;
  field.fmt.precision = 12;
  field.fmt.decimals = 2;
  field.ftype = rcnottext;
  TQvRowContent call = Content(u"", u"", u"IIF(a,b,c)", u"{\\i ");
  call.NField = kIif;
  call.ftype = call.DefinedType = rcdata;
  call.Defined = true;
  const std::vector<int32_t> values = {cmVariable, cmNumber,   cmString,    cmBoolean,
                                       cmDate,     cmFieldDot, cmFieldColon};
  const TQvApplyCommand apply{kIifTest, 1, 7, 0, kIif};

  // Record n is stamped with template position n + 1.
  std::vector<int32_t> offsets;
  int32_t pos = 1;
  auto at = [&](const std::function<void(int32_t)>& write) {
    offsets.push_back(At([&] { write(pos); }));
    ++pos;
  };
  at([&](int32_t p) { cs.WriteStart(p); });
  at([&](int32_t p) { cs.WriteText(p); });
  at([&](int32_t p) { cs.WriteGroupText(p); });
  at([&](int32_t p) { cs.WriteTableStart(p); });
  at([&](int32_t p) { cs.WriteTableEnd(p); });
  at([&](int32_t p) { cs.WriteMissedKeyword(p, u"\\ul0 "); });
  for (int32_t id : {cmFontTable, cmColorTable, cmStyleSheet, cmDocInfo})
    at([&](int32_t p) { cs.WriteHeaderTable(id, p); });
  at([&](int32_t p) { cs.WriteBlock(cmScan, p, u"\\b ", u"\\par ", 1); });
  at([&](int32_t p) { cs.WriteBlock(cmScanWhile, p, u"", u"}", 2); });
  at([&](int32_t p) { cs.WriteBlock(cmScanEntry, p, u"{", u"", 3); });
  at([&](int32_t p) { cs.WriteBlock(cmScanFooter, p, u"", u"", 4); });
  at([&](int32_t p) { cs.WriteBlock(cmEndScan, p, u"\\b0 ", u"", 5); });
  at([&](int32_t p) { cs.WriteBlock(cmBranchEnd, p, u"", u"\\par ", 32767); });
  at([&](int32_t p) { cs.WriteBlock(cmBranch, p, u"\\i ", u"\\par ", 7, true); });
  at([&](int32_t p) { cs.WriteBlock(cmBranch, p, u"", u"", 8, false); });
  at([&](int32_t p) { cs.WriteNextRecord(p, 9); });
  for (int32_t id : values) at([&](int32_t p) { cs.WriteRowContent(id, p, field); });
  at([&](int32_t p) { cs.WriteExprStart(p, call, true, 10, false); });
  at([&](int32_t p) { cs.WriteApply(p, apply); });
  at([&](int32_t p) { cs.WriteExprEnd(p); });
  at([&](int32_t p) { cs.WriteEnd(p); });
  ASSERT_EQ(cs.Size(), cs.CmPos());
  EXPECT_EQ(cs.LastRecordStart(), offsets.back());
  EXPECT_EQ(cs.LastRecordPosition(), pos - 1);

  size_t n = 0;
  // Each record: header, its reader, and the cursor stands at the next one.
  auto next = [&](int32_t id, const std::function<void()>& read) {
    SCOPED_TRACE(n);
    const int32_t before = cur.Position();
    ExpectHeader(id, static_cast<int32_t>(n) + 1);
    EXPECT_EQ(cur.LastPosition(), before);
    EXPECT_EQ(cur.RecordStart(), offsets[n]);
    read();
    ++n;
    EXPECT_EQ(cur.Offset(), n < offsets.size() ? offsets[n] : cs.Size());
  };
  auto skip = [&] { cur.SkipCommand(); };
  TQvBlockCommand b;
  auto block = [&](std::u16string_view kw, std::u16string_view trail, int16_t number,
                   bool elsePart) {
    cur.ReadBlock(b);
    EXPECT_EQ(b.KeywordCodes, kw);
    EXPECT_EQ(b.TrailingCodes, trail);
    EXPECT_EQ(b.BlockNumber, number);
    EXPECT_EQ(b.ElsePart, elsePart);
  };
  for (int32_t id : {cmStart, cmText, cmGroupText, cmTableStart, cmTableEnd}) next(id, skip);
  next(cmMissedKeyword, [&] { EXPECT_EQ(cur.ReadMissedKeyword(), u"\\ul0 "); });
  for (int32_t id : {cmFontTable, cmColorTable, cmStyleSheet, cmDocInfo}) next(id, skip);
  next(cmScan, [&] { block(u"\\b ", u"\\par ", 1, false); });
  next(cmScanWhile, [&] { block(u"", u"}", 2, false); });
  next(cmScanEntry, [&] { block(u"{", u"", 3, false); });
  next(cmScanFooter, [&] { block(u"", u"", 4, false); });
  next(cmEndScan, [&] { block(u"\\b0 ", u"", 5, false); });
  next(cmBranchEnd, [&] { block(u"", u"\\par ", 32767, false); });
  next(cmBranch, [&] { block(u"\\i ", u"\\par ", 7, true); });
  next(cmBranch, [&] { block(u"", u"", 8, false); });
  next(cmNextRecord, [&] { EXPECT_EQ(cur.ReadNextRecord(), 9); });
  TQvRowContent got;
  TQvRowContentView view;
  for (int32_t id : values)
    next(id, [&] {
      if (id == cmFieldDot) {
        // The view reads the same payload without copying it.
        cur.ReadRowContent(view);
        EXPECT_EQ(view.stestf, field.stestf);
        EXPECT_EQ(view.sout, field.sout);
        EXPECT_EQ(view.fmt.precision, 12);
        EXPECT_EQ(view.ftype, rcnottext);
        return;
      }
      cur.ReadRowContent(got);
      ExpectSameContent(got, field);
    });
  TQvExprStartCommand e;
  next(cmExprStart, [&] {
    cur.ReadExprStart(e);
    ExpectSameContent(e.Content, call);
    EXPECT_TRUE(e.Print);
    EXPECT_FALSE(e.Condition);
    EXPECT_EQ(e.BlockNumber, 10);
  });
  next(cmApply, [&] {
    TQvApplyCommand a;
    cur.ReadApply(a);
    EXPECT_EQ(a.FunctionId, apply.FunctionId);
    EXPECT_EQ(a.ArgCount, apply.ArgCount);
    EXPECT_EQ(a.IifNumber, apply.IifNumber);
    EXPECT_EQ(a.ArgPosition, apply.ArgPosition);
    EXPECT_EQ(a.EnclosingFunction, apply.EnclosingFunction);
  });
  next(cmExprEnd, skip);
  next(cmEnd, skip);
  EXPECT_TRUE(cur.AtEnd());
}

TEST_F(CommandStream, ExactBytesOfASmallStream) {
  cs.WriteStart(1);
  cs.WriteText(7);
  cs.WriteText(9);  // extends the record above
  cs.WriteNextRecord(9, 3);
  cs.WriteMissedKeyword(9, u"\\b");
  cs.WriteEnd(12);
  const std::string expected(
      // 0: cmStart, position 1, skip 4, back-link 0
      "\xF1\xD8\xFF\xFF"
      "\x01\x00\x00\x00"
      "\x04\x00\x00\x00"
      "\x00\x00\x00\x00"
      // 16: cmText, position moved to 9, back-link 16
      "\xFB\xFF\xFF\xFF"
      "\x09\x00\x00\x00"
      "\x04\x00\x00\x00"
      "\x10\x00\x00\x00"
      // 32: cmNextRecord, skip 6, block 3 as a short, back-link 32
      "\xEA\xFF\xFF\xFF"
      "\x09\x00\x00\x00"
      "\x06\x00\x00\x00"
      "\x03\x00"
      "\x20\x00\x00\x00"
      // 50: cmMissedKeyword, skip 8, pool index 0, back-link 50
      "\xF0\xFF\xFF\xFF"
      "\x09\x00\x00\x00"
      "\x08\x00\x00\x00"
      "\x00\x00\x00\x00"
      "\x32\x00\x00\x00"
      // 70: cmEnd, position 12, back-link 70
      "\xF0\xD8\xFF\xFF"
      "\x0C\x00\x00\x00"
      "\x04\x00\x00\x00"
      "\x46\x00\x00\x00",
      86);
  EXPECT_EQ(cs.Bytes(), expected);
  EXPECT_EQ(cs.CmPos(), 86);
  EXPECT_EQ(cs.GetCmString(0), u"\\b");
}

TEST_F(CommandStream, TextStretchesMergeUnlessAnotherRecordIntervenes) {
  cs.WriteStart(1);
  cs.WriteText(5);
  cs.WriteText(9);
  cs.WriteText(14);
  EXPECT_EQ(cs.LastRecordPosition(), 14);  // the merged record tells its new end
  cs.WriteTableStart(14);
  cs.WriteText(20);
  cs.WriteText(25);
  cs.WriteEnd(25);
  EXPECT_EQ(cs.Dump(),
            "0 cmStart pos=1\n"
            "16 cmText pos=14\n"
            "32 cmTableStart pos=14\n"
            "48 cmText pos=25\n"
            "64 cmEnd pos=25\n");

  // Pass 2 copies the bytes from the previous record's position up to this
  // one's: the merged record covers all three stretches.
  ExpectHeader(cmStart, 1);
  cur.SkipCommand();
  ExpectHeader(cmText, 14);
  EXPECT_EQ(cur.LastPosition(), 1);
}

TEST_F(CommandStream, SkippingWalksEveryRecordToTheEnd) {
  cs.WriteStart(1);
  cs.WriteBlock(cmScan, 1, u"", u"", 1);
  cs.WriteRowContent(cmFieldDot, 3, Content(u"", u"A", u"x", u""));
  cs.WriteExprStart(3, TQvRowContent{}, false, 1, true);
  cs.WriteApply(3, {-30, 2, 0, 0, 0});
  cs.WriteExprEnd(3);
  cs.WriteBlock(cmEndScan, 8, u"", u"", 1);
  cs.WriteEnd(9);
  std::vector<int32_t> ids;
  do {
    ids.push_back(cur.ReadCommandHeader());
    cur.SkipCommand();
  } while (cur.CmLastId() != cmEnd);
  EXPECT_EQ(ids, (std::vector<int32_t>{cmStart, cmScan, cmFieldDot, cmExprStart, cmApply, cmExprEnd,
                                       cmEndScan, cmEnd}));
  EXPECT_TRUE(cur.AtEnd());
  EXPECT_EQ(cur.Position(), 9);
}

TEST_F(CommandStream, JumpBackToARecordedOffset) {
  cs.WriteStart(1);
  const int32_t entry = At([&] { cs.WriteBlock(cmScan, 4, u"\\b ", u"", 1); });
  cs.WriteText(10);
  cs.WriteNextRecord(12, 1);
  cs.WriteBlock(cmEndScan, 12, u"", u"", 1);
  cs.WriteEnd(12);
  for (int i = 0; i < 4; ++i) {
    cur.ReadCommandHeader();
    cur.SkipCommand();
  }
  ASSERT_EQ(cur.CmLastId(), cmNextRecord);
  EXPECT_EQ(cur.JumpTo(entry), cmScan);
  EXPECT_EQ(cur.Position(), 4);
  EXPECT_EQ(cur.LastPosition(), 12);
  TQvBlockCommand b;
  cur.ReadBlock(b);
  EXPECT_EQ(b.KeywordCodes, u"\\b ");
  EXPECT_EQ(cur.RecordStart(), entry);
  // Execution carries on after the entry command.
  ExpectHeader(cmText, 10);
  EXPECT_EQ(cur.LastPosition(), 4);
  // A second cursor reads the same stream without moving the first.
  TQvCommandCursor other(cs);
  EXPECT_EQ(other.JumpTo(entry), cmScan);
  EXPECT_EQ(cur.Position(), 10);
}

TEST_F(CommandStream, FieldResolutionIsPatchedInPlace) {
  TQvRowContent field = Content(u"\\\\A.Name\\\\", u"A", u"Name", u"\\b ");
  field.fmt.fmtnumber = 4;
  cs.WriteStart(1);
  const int32_t offset = At([&] { cs.WriteRowContent(cmFieldDot, 2, field); });
  cs.WriteText(9);
  cs.WriteEnd(9);
  const std::string before = cs.Bytes();

  cur.ReadCommandHeader();
  cur.SkipCommand();
  cur.ReadCommandHeader();
  TQvRowContent got;
  cur.ReadRowContent(got);
  EXPECT_EQ(got.NField, -1);
  EXPECT_EQ(got.DefinedType, rcsimple);
  EXPECT_FALSE(got.Defined);
  cs.PatchFieldResolution(cur.RecordStart(), 5, rcdata, true);
  EXPECT_EQ(cur.RecordStart(), offset);
  EXPECT_EQ(cur.LastPosition(), 1);
  // The cursor stands at the end of the patched record.
  ExpectHeader(cmText, 9);

  // Only NField, DefinedType and Defined changed: 9 bytes at offset + 12 + 29.
  const std::string after = cs.Bytes();
  const size_t from = offset + 41, to = offset + 50;
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, from), before.substr(0, from));
  EXPECT_EQ(after.substr(to), before.substr(to));
  EXPECT_EQ(after.substr(from, to - from), std::string("\x05\0\0\0\0\x01\0\0\0", 9));

  cur.JumpTo(offset);
  cur.ReadRowContent(got);
  field.NField = 5;
  field.DefinedType = rcdata;
  field.Defined = true;
  ExpectSameContent(got, field);

  // Anything but a value record there is refused and left untouched.
  EXPECT_THROW_MSG(cs.PatchFieldResolution(0, 1, rcdata, true), Exception,
                   "Command stream: no value record at offset 0");
  EXPECT_THROW_MSG(cs.PatchFieldResolution(cs.Size() - 4, 1, rcdata, true), Exception,
                   "Command stream: no value record at offset " + std::to_string(cs.Size() - 4));
  // Linking wants a block record there, likewise.
  EXPECT_THROW_MSG(cs.LinkBlock(offset, TQvBlockLink{}), Exception,
                   "Command stream: no block record at offset " + std::to_string(offset));
  EXPECT_EQ(cs.Bytes(), after);
}

TEST_F(CommandStream, StringPool) {
  EXPECT_EQ(cs.AddCmString(u"a"), 0);
  EXPECT_EQ(cs.AddCmString(u"a"), 1);  // equal strings are not shared
  EXPECT_EQ(cs.GetCmString(1), u"a");
  EXPECT_EQ(cs.GetCmString(-1), u"");
  EXPECT_EQ(cs.GetCmString(2), u"");
  EXPECT_EQ(cs.CmString(1000), u"");
  // Views handed out by readers survive later additions to the pool.
  const std::u16string& first = cs.CmString(0);
  for (int i = 0; i < 1000; ++i) cs.AddCmString(std::u16string(40, u'x'));
  EXPECT_EQ(&first, &cs.CmString(0));
  // Reopening starts a new pool.
  cs.OpenCommandStream();
  EXPECT_EQ(cs.CmStringCount(), 0);
  EXPECT_EQ(cs.AddCmString(u"b"), 0);
  cs.CloseCommandStream();
  EXPECT_FALSE(cs.IsOpen());
  EXPECT_EQ(cs.Size(), 0);
  EXPECT_EQ(cs.GetCmString(0), u"");
}

// A stream cut anywhere (no cmEnd) still stops a loop that waits for one. A
// checked build stops at the first record cut short instead.
void ReadCutStreams() {
  TQvCommandStream cs;
  cs.OpenCommandStream();
  cs.WriteStart(1);
  cs.WriteBlock(cmScan, 3, u"k", u"t", 1);
  const std::string whole = cs.Bytes();
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const_cast<std::string&>(cs.Bytes()) = whole.substr(0, cut);  // simulate a truncated stream
    TQvCommandCursor cur(cs);
    int guard = 0;
    TQvBlockCommand b;
    for (cur.ReadCommandHeader(); cur.CmLastId() != cmEnd && guard < 10; cur.ReadCommandHeader()) {
      ++guard;
      if (cur.CmLastId() == cmScan)
        cur.ReadBlock(b);
      else
        cur.SkipCommand();
    }
    EXPECT_LT(guard, 10);
    EXPECT_TRUE(cur.AtEnd());
  }
}

TEST_F(CommandStream, ReadingPastTheEndActsAsEndOfStream) {
#ifdef NDEBUG
  ReadCutStreams();
#else
  EXPECT_DEATH(ReadCutStreams(), "command record");
#endif
  cs.WriteStart(1);
  EXPECT_EQ(cur.JumpTo(-5), cmEnd);
  EXPECT_EQ(cur.JumpTo(1 << 30), cmEnd);
}

#ifndef NDEBUG
// A checked build stops at a record read as another kind than it is, and at
// one whose size or back-link disagrees with the command table.
TEST_F(CommandStream, CheckedReadsStopAtRecordsThatDisagreeWithTheTable) {
  cs.WriteStart(1);
  cs.WriteNextRecord(1, 3);
  cs.WriteEnd(1);
  TQvApplyCommand apply;
  cur.JumpTo(16);
  EXPECT_DEATH(cur.ReadApply(apply), "command record read as another kind");
  std::string& bytes = const_cast<std::string&>(cs.Bytes());
  bytes[16 + 12 + 2] = 9;  // cmNextRecord's back-link
  cur.JumpTo(16);
  EXPECT_DEATH(cur.ReadNextRecord(), "command record with a wrong back-link");
  bytes[16 + 8] = 7;  // its skip
  EXPECT_DEATH(cur.JumpTo(16), "command record of the wrong size");
}
#endif

TEST_F(CommandStream, OversizedBlockNumbersAndWrongHeaderIdsAreRefused) {
  EXPECT_THROW_MSG(cs.WriteBlock(cmScan, 1, u"", u"", 32768), Exception,
                   "Too many scan and branch blocks in template (limit is 32767): 32768");
  EXPECT_THROW_MSG(cs.WriteNextRecord(1, 40000), Exception,
                   "Too many scan and branch blocks in template (limit is 32767): 40000");
  EXPECT_THROW_MSG(cs.WriteHeaderTable(cmText, 1), Exception,
                   "Command stream: not a header table command: -5");
  EXPECT_EQ(cs.Size(), 0);  // nothing half-written
}

TEST_F(CommandStream, DumpListsEveryRecordByTheCommandTable) {
  cs.WriteStart(1);
  cs.WriteBlock(cmScan, 120, u"\\b ", u"", 1);
  TQvRowContent v = Content(u"\\\\x\\\\", u"", u"x", u"\"q\"\n\u00E9\u0416");
  cs.WriteRowContent(cmVariable, 130, v);
  TQvRowContent c = Content(u"", u"", u"IIF(a,b,c)", u"");
  c.NField = kIif;
  c.ftype = c.DefinedType = rcdata;
  c.Defined = true;
  c.fmt.fmtnumber = 2;
  c.fmt.precision = 15;
  c.fmt.decimals = 4;
  cs.WriteExprStart(140, c, true, 1, false);
  cs.WriteApply(140, {kIifTest, 1, 1, 0, kIif});
  cs.WriteApply(140, {kIif, 3, 0, 0, 0});
  cs.WriteApply(140, {-30, 2, 0, 1, -7});
  cs.WriteExprEnd(140);
  cs.WriteBlock(cmBranch, 150, u"", u"\\par ", 2, true);
  cs.WriteEnd(151);
  // A jump shows as an arrow; the fields only some block records use, only
  // where set.
  TQvBlockLink link;
  link.Jump = 300;
  link.EmptyBalance = u"}";
  link.PrepareWhenLeftOut = true;
  cs.LinkBlock(16, link);
  const std::string expected =
      "0 cmStart pos=1\n"
      "16 cmScan pos=120 kw=\"\\\\b \" trail=\"\" block=1 \xE2\x86\x92 300 empty=\"}\" prep=1\n"
      "58 cmVariable pos=130 stestf=\"\\\\\\\\x\\\\\\\\\" alias=\"\" field=\"x\" "
      "sout=\"\\\"q\\\"\\n\\xE9\\u0416\" fmt=0/0/0 ftype=rcsimple nfield=-1 deftype=rcsimple "
      "defined=0\n"
      "112 cmExprStart pos=140 stestf=\"\" alias=\"\" field=\"IIF(a,b,c)\" sout=\"\" fmt=2/15/4 "
      "ftype=rcdata nfield=-62 deftype=rcdata defined=1 print=1 cond=0 block=1\n"
      "176 cmApply pos=140 fn=-66 args=1 iif=1 argpos=0 enclosing=-62\n"
      "212 cmApply pos=140 fn=-62 args=3 iif=0 argpos=0 enclosing=0\n"
      "248 cmApply pos=140 fn=-30 args=2 iif=0 argpos=1 enclosing=-7\n"
      "284 cmExprEnd pos=140\n"
      "300 cmBranch pos=150 kw=\"\" trail=\"\\\\par \" block=2 else=1\n"
      "346 cmEnd pos=151\n";
  EXPECT_EQ(cs.Dump(), expected);

  // A namer names the functions it knows.
  const std::string named = cs.Dump([](int32_t id) {
    return id == kIif ? std::u16string(u"IIF") : id == kIifTest ? u"SYS_IIF_TEST" : u"";
  });
  EXPECT_NE(named.find("fn=-62(IIF) args=3"), std::string::npos);
  EXPECT_NE(named.find("fn=-66(SYS_IIF_TEST)"), std::string::npos);
  EXPECT_NE(named.find("fn=-30 args=2"), std::string::npos);

  // A record that disagrees with the layout is flagged, and a cut listing
  // says so.
  std::string& bytes = const_cast<std::string&>(cs.Bytes());
  bytes[346 + 12] = 9;  // cmEnd's back-link becomes 9
  bytes[346 + 13] = 0;
  bytes.resize(bytes.size() + 5);
  const std::string damaged = cs.Dump();
  EXPECT_NE(damaged.find("346 cmEnd pos=151 !link=9\n362 (truncated)\n"), std::string::npos)
      << damaged;
}

// A scan that widens to its table row moves its records before the row's:
// each record keeps its template position and its back-link names where
// it now begins; a text record can be cut where the row begins.
TEST_F(CommandStream, RecordsMoveAndTextIsCut) {
  cs.WriteStart(1);
  cs.WriteText(20);
  EXPECT_EQ(cs.LastRecordFrom(), 1);
  EXPECT_FALSE(cs.CutLastText(1));  // not strictly inside
  EXPECT_FALSE(cs.CutLastText(20));
  EXPECT_TRUE(cs.CutLastText(12));
  const int32_t row = At([&] { cs.WriteTableStart(12); });
  cs.WriteText(20);  // a record of its own after the cut
  EXPECT_EQ(cs.LastRecordFrom(), 12);
  const int32_t scan = At([&] { cs.WriteBlock(cmScan, 28, u"", u"", 1); });
  const int32_t marker = At([&] { cs.WriteTableStart(28); });
  EXPECT_TRUE(cs.OnlyTextBetween(row, scan));
  EXPECT_FALSE(cs.OnlyTextBetween(row, marker));
  cs.MoveRecords(row, scan, marker);
  cs.WriteText(40);
  cs.WriteEnd(40);
  const std::pair<int32_t, int32_t> expected[] = {
      {cmStart, 1}, {cmText, 12},       {cmScan, 28}, {cmTableStart, 12},
      {cmText, 20}, {cmTableStart, 28}, {cmText, 40}, {cmEnd, 40}};
  for (auto [id, pos] : expected) {
    const int32_t start = cur.Offset();
    ExpectHeader(id, pos);
    cur.SkipCommand();
    EXPECT_EQ(GetInt32LE(cs.Bytes().data() + cur.Offset() - CmTrailerSize), start) << id;
  }
}

// The codes typed inside a row block's opener go to the marker at the
// opener's place in the row: the block record keeps none, and a second
// block's may be dropped; records of other kinds are refused.
TEST_F(CommandStream, ABlockGivesItsCodesToTheKeywordAtItsPlace) {
  cs.WriteStart(1);
  const int32_t scan = At([&] { cs.WriteBlock(cmScan, 10, u"}{\\b ", u"\\par ", 1); });
  const int32_t branch = At([&] { cs.WriteBlock(cmBranch, 12, u"{\\i ", u"", 2, true); });
  const int32_t marker = At([&] { cs.WriteMissedKeyword(12, u"\\ul "); });
  cs.WriteEnd(12);
  cs.MoveBlockCodes(scan, marker);
  cs.MoveBlockCodes(branch, -1);
  TQvBlockCommand b;
  cur.ReadCommandHeader();
  cur.SkipCommand();
  for (int32_t id : {cmScan, cmBranch}) {
    EXPECT_EQ(cur.ReadCommandHeader(), id);
    cur.ReadBlock(b);
    EXPECT_EQ(b.KeywordCodes, u"") << id;
    EXPECT_EQ(b.TrailingCodes, u"") << id;
  }
  EXPECT_EQ(cur.ReadCommandHeader(), cmMissedKeyword);
  EXPECT_EQ(cur.ReadMissedKeyword(), u"\\ul }{\\b \\par ");
  EXPECT_THROW_MSG(cs.MoveBlockCodes(marker, marker), Exception,
                   "Command stream: no block record at offset " + std::to_string(marker));
  EXPECT_THROW_MSG(cs.MoveBlockCodes(scan, branch), Exception,
                   "Command stream: no keyword record at offset " + std::to_string(branch));
  EXPECT_THROW_MSG(cs.MoveBlockCodes(scan, cs.Size()), Exception,
                   "Command stream: no keyword record at offset " + std::to_string(cs.Size()));
}

}  // namespace
}  // namespace rtfreport
