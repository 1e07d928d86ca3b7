#include "engine/core/command_stream.h"

#include <functional>
#include <vector>

#include "tests/support/test_support.h"

namespace rtfreport {
namespace {

class CommandStream : public ::testing::Test {
 protected:
  void SetUp() override { cs.OpenCommandStream(); }

  // Writes at template position `pos`, returning the offset of the record.
  int32_t At(int32_t pos, const std::function<void()>& write) {
    Fpnt = pos;
    const int32_t offset = cs.CmPos();
    write();
    return offset;
  }

  // Reads the next header and checks its id and position.
  void ExpectHeader(int32_t id, int32_t pos) {
    cs.ReadCommandHeader();
    EXPECT_EQ(cs.CmLastId(), id);
    EXPECT_EQ(Fpnt, pos);
  }

  int32_t Fpnt = 0;
  TQvCommandStream cs{Fpnt};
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
  call.NField = fnIif;
  call.ftype = call.DefinedType = rcdata;
  call.Defined = true;
  const std::vector<int32_t> values = {cmVariable, cmNumber,   cmString,    cmBoolean,
                                       cmDate,     cmFieldDot, cmFieldColon};
  const TQvApplyCommand apply{fnIifTest, 1, 7, 0, fnIif};

  std::vector<int32_t> offsets;
  int32_t pos = 1;
  auto at = [&](const std::function<void()>& write) { offsets.push_back(At(pos++, write)); };
  at([&] { cs.WriteStart(); });
  at([&] { cs.WriteText(); });
  at([&] { cs.WriteGroupText(); });
  at([&] { cs.WriteTableStart(); });
  at([&] { cs.WriteTableEnd(); });
  at([&] { cs.WriteMissedKeyword(u"\\ul0 "); });
  for (int32_t id : {cmFontTable, cmColorTable, cmStyleSheet, cmDocInfo})
    at([&] { cs.WriteHeaderTable(id); });
  at([&] { cs.WriteScan(u"\\b ", u"\\par ", 1); });
  at([&] { cs.WriteScanWhile(u"", u"}", 2); });
  at([&] { cs.WriteScanEntry(u"{", u"", 3); });
  at([&] { cs.WriteScanFooter(u"", u"", 4); });
  at([&] { cs.WriteEndScan(u"\\b0 ", u"", 5); });
  at([&] { cs.WriteBranchEnd(u"", u"\\par ", 32767); });
  at([&] { cs.WriteBranch(u"\\i ", u"\\par ", 7, true); });
  at([&] { cs.WriteBranch(u"", u"", 8, false); });
  at([&] { cs.WriteNextRecord(9); });
  for (int32_t id : values) at([&] { cs.WriteRowContent(id, field); });
  at([&] { cs.WriteExprStart(call, true, 10, false); });
  at([&] { cs.WriteApply(apply); });
  at([&] { cs.WriteExprEnd(); });
  at([&] { cs.WriteEnd(); });
  ASSERT_EQ(cs.Size(), cs.CmPos());

  cs.RewindCommandStream();
  Fpnt = 0;
  size_t n = 0;
  // Each record: header, its reader, then the back-link names its own start.
  auto next = [&](int32_t id, const std::function<void()>& read) {
    SCOPED_TRACE(n);
    const int32_t before = Fpnt;
    ExpectHeader(id, static_cast<int32_t>(n) + 1);
    EXPECT_EQ(cs.CmLastFpnt(), before);
    read();
    EXPECT_EQ(cs.CmPos(), offsets[n]);
    ++n;
    EXPECT_EQ(cs.Position(), n < offsets.size() ? offsets[n] : cs.Size());
  };
  TQvBlockCommand b;
  auto block = [&](std::u16string_view kw, std::u16string_view trail, int16_t number,
                   bool elsePart) {
    EXPECT_EQ(b.KeywordCodes, kw);
    EXPECT_EQ(b.TrailingCodes, trail);
    EXPECT_EQ(b.BlockNumber, number);
    EXPECT_EQ(b.ElsePart, elsePart);
  };
  next(cmStart, [&] { cs.ReadCommandTrailer(); });
  next(cmText, [&] { cs.ReadText(); });
  next(cmGroupText, [&] { cs.ReadGroupText(); });
  next(cmTableStart, [&] { cs.ReadTableStart(); });
  next(cmTableEnd, [&] { cs.ReadTableEnd(); });
  next(cmMissedKeyword, [&] { EXPECT_EQ(cs.ReadMissedKeyword(), u"\\ul0 "); });
  for (int32_t id : {cmFontTable, cmColorTable, cmStyleSheet, cmDocInfo})
    next(id, [&] { cs.ReadHeaderTable(); });
  next(cmScan, [&] {
    cs.ReadScan(b);
    block(u"\\b ", u"\\par ", 1, false);
  });
  next(cmScanWhile, [&] {
    cs.ReadScanWhile(b);
    block(u"", u"}", 2, false);
  });
  next(cmScanEntry, [&] {
    cs.ReadScanEntry(b);
    block(u"{", u"", 3, false);
  });
  next(cmScanFooter, [&] {
    cs.ReadScanFooter(b);
    block(u"", u"", 4, false);
  });
  next(cmEndScan, [&] {
    cs.ReadEndScan(b);
    block(u"\\b0 ", u"", 5, false);
  });
  next(cmBranchEnd, [&] {
    cs.ReadBranchEnd(b);
    block(u"", u"\\par ", 32767, false);
  });
  next(cmBranch, [&] {
    cs.ReadBranch(b);
    block(u"\\i ", u"\\par ", 7, true);
  });
  next(cmBranch, [&] {
    cs.ReadBlock(b);
    block(u"", u"", 8, false);
  });
  next(cmNextRecord, [&] { EXPECT_EQ(cs.ReadNextRecord(), 9); });
  TQvRowContent got;
  for (int32_t id : values)
    next(id, [&] {
      cs.ReadRowContent(got);
      ExpectSameContent(got, field);
    });
  TQvExprStartCommand e;
  next(cmExprStart, [&] {
    cs.ReadExprStart(e);
    ExpectSameContent(e.Content, call);
    EXPECT_TRUE(e.Print);
    EXPECT_FALSE(e.Condition);
    EXPECT_EQ(e.BlockNumber, 10);
  });
  next(cmApply, [&] {
    TQvApplyCommand a;
    cs.ReadApply(a);
    EXPECT_EQ(a.FunctionId, apply.FunctionId);
    EXPECT_EQ(a.ArgCount, apply.ArgCount);
    EXPECT_EQ(a.IifNumber, apply.IifNumber);
    EXPECT_EQ(a.ArgPosition, apply.ArgPosition);
    EXPECT_EQ(a.EnclosingFunction, apply.EnclosingFunction);
  });
  next(cmExprEnd, [&] { cs.ReadExprEnd(); });
  next(cmEnd, [&] { cs.ReadCommandTrailer(); });
  EXPECT_TRUE(cs.AtEnd());
}

TEST_F(CommandStream, ExactBytesOfASmallStream) {
  At(1, [&] { cs.WriteStart(); });
  At(7, [&] { cs.WriteText(); });
  At(9, [&] { cs.WriteText(); });  // extends the record above
  At(9, [&] { cs.WriteNextRecord(3); });
  At(9, [&] { cs.WriteMissedKeyword(u"\\b"); });
  At(12, [&] { cs.WriteEnd(); });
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
  At(1, [&] { cs.WriteStart(); });
  At(5, [&] { cs.WriteText(); });
  At(9, [&] { cs.WriteText(); });
  At(14, [&] { cs.WriteText(); });
  At(14, [&] { cs.WriteTableStart(); });
  At(20, [&] { cs.WriteText(); });
  At(25, [&] { cs.WriteText(); });
  At(25, [&] { cs.WriteEnd(); });
  EXPECT_EQ(cs.Dump(),
            "0 cmStart pos=1\n"
            "16 cmText pos=14\n"
            "32 cmTableStart pos=14\n"
            "48 cmText pos=25\n"
            "64 cmEnd pos=25\n");

  // Pass 2 copies the bytes from the previous record's position up to this
  // one's: the merged record covers all three stretches.
  cs.RewindCommandStream();
  Fpnt = 0;
  ExpectHeader(cmStart, 1);
  cs.SkipCommand();
  ExpectHeader(cmText, 14);
  EXPECT_EQ(cs.CmLastFpnt(), 1);
}

TEST_F(CommandStream, SkippingWalksEveryRecordToTheEnd) {
  At(1, [&] { cs.WriteStart(); });
  At(1, [&] { cs.WriteScan(u"", u"", 1); });
  At(3, [&] { cs.WriteRowContent(cmFieldDot, Content(u"", u"A", u"x", u"")); });
  At(3, [&] { cs.WriteExprStart(TQvRowContent{}, false, 1, true); });
  At(3, [&] { cs.WriteApply({-30, 2, 0, 0, 0}); });
  At(3, [&] { cs.WriteExprEnd(); });
  At(8, [&] { cs.WriteEndScan(u"", u"", 1); });
  At(9, [&] { cs.WriteEnd(); });
  cs.RewindCommandStream();
  std::vector<int32_t> ids;
  do {
    cs.ReadCommandHeader();
    ids.push_back(cs.CmLastId());
    cs.SkipCommand();
  } while (cs.CmLastId() != cmEnd);
  EXPECT_EQ(ids, (std::vector<int32_t>{cmStart, cmScan, cmFieldDot, cmExprStart, cmApply, cmExprEnd,
                                       cmEndScan, cmEnd}));
  EXPECT_TRUE(cs.AtEnd());
  EXPECT_EQ(Fpnt, 9);
}

TEST_F(CommandStream, JumpBackToARecordedOffset) {
  At(1, [&] { cs.WriteStart(); });
  const int32_t entry = At(4, [&] { cs.WriteScan(u"\\b ", u"", 1); });
  At(10, [&] { cs.WriteText(); });
  At(12, [&] { cs.WriteNextRecord(1); });
  At(12, [&] { cs.WriteEndScan(u"", u"", 1); });
  At(12, [&] { cs.WriteEnd(); });
  cs.RewindCommandStream();
  for (int i = 0; i < 4; ++i) {
    cs.ReadCommandHeader();
    cs.SkipCommand();
  }
  ASSERT_EQ(cs.CmLastId(), cmNextRecord);
  cs.JumpTo(entry);
  EXPECT_EQ(cs.CmLastId(), cmScan);
  EXPECT_EQ(Fpnt, 4);
  EXPECT_EQ(cs.CmLastFpnt(), 12);
  TQvBlockCommand b;
  cs.ReadScan(b);
  EXPECT_EQ(b.KeywordCodes, u"\\b ");
  EXPECT_EQ(cs.CmPos(), entry);
  // Execution carries on after the entry command.
  ExpectHeader(cmText, 10);
  EXPECT_EQ(cs.CmLastFpnt(), 4);
}

TEST_F(CommandStream, FieldResolutionIsPatchedInPlace) {
  TQvRowContent field = Content(u"\\\\A.Name\\\\", u"A", u"Name", u"\\b ");
  field.fmt.fmtnumber = 4;
  At(1, [&] { cs.WriteStart(); });
  const int32_t offset = At(2, [&] { cs.WriteRowContent(cmFieldDot, field); });
  At(9, [&] { cs.WriteText(); });
  At(9, [&] { cs.WriteEnd(); });
  const std::string before = cs.Bytes();

  cs.RewindCommandStream();
  cs.ReadCommandHeader();
  cs.SkipCommand();
  cs.ReadCommandHeader();
  TQvRowContent got;
  cs.ReadRowContent(got);
  EXPECT_EQ(got.NField, -1);
  EXPECT_EQ(got.DefinedType, rcsimple);
  EXPECT_FALSE(got.Defined);
  cs.PatchFieldResolution(5, rcdata, true);
  EXPECT_EQ(cs.CmPos(), offset);
  EXPECT_EQ(cs.CmLastFpnt(), 1);
  // The stream stands at the end of the patched record.
  ExpectHeader(cmText, 9);

  // Only NField, DefinedType and Defined changed: 9 bytes at offset + 12 + 29.
  const std::string after = cs.Bytes();
  const size_t from = offset + 41, to = offset + 50;
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, from), before.substr(0, from));
  EXPECT_EQ(after.substr(to), before.substr(to));
  EXPECT_EQ(after.substr(from, to - from), std::string("\x05\0\0\0\0\x01\0\0\0", 9));

  cs.JumpTo(offset);
  cs.ReadRowContent(got);
  field.NField = 5;
  field.DefinedType = rcdata;
  field.Defined = true;
  ExpectSameContent(got, field);

  // Anything but a value record at CmPos is refused and left untouched.
  cs.JumpTo(0);
  cs.ReadCommandTrailer();
  EXPECT_THROW_MSG(cs.PatchFieldResolution(1, rcdata, true), Exception,
                   "Command stream: no value record at offset 0");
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

TEST_F(CommandStream, ReadingPastTheEndActsAsEndOfStream) {
  At(1, [&] { cs.WriteStart(); });
  At(3, [&] { cs.WriteScan(u"k", u"t", 1); });
  const std::string whole = cs.Bytes();
  // A stream cut anywhere (no cmEnd) still stops a loop that waits for one.
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    cs.OpenCommandStream();
    At(1, [&] { cs.WriteStart(); });
    At(3, [&] { cs.WriteScan(u"k", u"t", 1); });
    const_cast<std::string&>(cs.Bytes()).resize(cut);  // simulate a truncated stream
    cs.RewindCommandStream();
    Fpnt = 0;
    int guard = 0;
    TQvBlockCommand b;
    for (cs.ReadCommandHeader(); cs.CmLastId() != cmEnd && guard < 10; cs.ReadCommandHeader()) {
      ++guard;
      if (cs.CmLastId() == cmScan) {
        cs.ReadScan(b);
      } else {
        cs.SkipCommand();
      }
    }
    EXPECT_LT(guard, 10);
    EXPECT_TRUE(cs.AtEnd());
  }
  cs.JumpTo(-5);
  EXPECT_EQ(cs.CmLastId(), cmEnd);
  cs.JumpTo(1 << 30);
  EXPECT_EQ(cs.CmLastId(), cmEnd);
}

TEST_F(CommandStream, OversizedBlockNumbersAndWrongHeaderIdsAreRefused) {
  EXPECT_THROW_MSG(cs.WriteScan(u"", u"", 32768), Exception,
                   "Too many scan and branch blocks in template (limit is 32767): 32768");
  EXPECT_THROW_MSG(cs.WriteNextRecord(40000), Exception,
                   "Too many scan and branch blocks in template (limit is 32767): 40000");
  EXPECT_THROW_MSG(cs.WriteHeaderTable(cmText), Exception,
                   "Command stream: not a header table command: -5");
  EXPECT_EQ(cs.Size(), 0);  // nothing half-written
}

TEST_F(CommandStream, DumpListsEveryRecord) {
  At(1, [&] { cs.WriteStart(); });
  At(120, [&] { cs.WriteScan(u"\\b ", u"", 1); });
  TQvRowContent v = Content(u"\\\\x\\\\", u"", u"x", u"\"q\"\n\u00E9\u0416");
  At(130, [&] { cs.WriteRowContent(cmVariable, v); });
  TQvRowContent c = Content(u"", u"", u"IIF(a,b,c)", u"");
  c.NField = fnIif;
  c.ftype = c.DefinedType = rcdata;
  c.Defined = true;
  c.fmt.fmtnumber = 2;
  c.fmt.precision = 15;
  c.fmt.decimals = 4;
  At(140, [&] { cs.WriteExprStart(c, true, 1, false); });
  At(140, [&] { cs.WriteApply({fnIifTest, 1, 1, 0, fnIif}); });
  At(140, [&] { cs.WriteApply({fnIif, 3, 0, 0, 0}); });
  At(140, [&] { cs.WriteApply({-30, 2, 0, 1, -7}); });
  At(140, [&] { cs.WriteExprEnd(); });
  At(150, [&] { cs.WriteBranch(u"", u"\\par ", 2, true); });
  At(151, [&] { cs.WriteEnd(); });
  const std::string expected =
      "0 cmStart pos=1\n"
      "16 cmScan pos=120 kw=\"\\\\b \" trail=\"\" block=1\n"
      "42 cmVariable pos=130 stestf=\"\\\\\\\\x\\\\\\\\\" alias=\"\" field=\"x\" "
      "sout=\"\\\"q\\\"\\n\\xE9\\u0416\" fmt=0/0/0 ftype=rcsimple nfield=-1 deftype=rcsimple "
      "defined=0\n"
      "96 cmExprStart pos=140 stestf=\"\" alias=\"\" field=\"IIF(a,b,c)\" sout=\"\" fmt=2/15/4 "
      "ftype=rcdata nfield=-62 deftype=rcdata defined=1 print=1 cond=0 block=1\n"
      "160 cmApply pos=140 fn=-66(SYS_IIF_TEST) args=1 iif=1 argpos=0 enclosing=-62\n"
      "196 cmApply pos=140 fn=-62 args=3 iif=0 argpos=0 enclosing=0\n"
      "232 cmApply pos=140 fn=-30 args=2 iif=0 argpos=1 enclosing=-7\n"
      "268 cmExprEnd pos=140\n"
      "284 cmBranch pos=150 kw=\"\" trail=\"\\\\par \" block=2 else=1\n"
      "314 cmEnd pos=151\n";
  EXPECT_EQ(cs.Dump(), expected);

  // A namer names the other functions; the markers keep their names.
  const std::string named =
      cs.Dump([](int32_t id) { return id == fnIif ? std::u16string(u"IIF") : std::u16string(); });
  EXPECT_NE(named.find("fn=-62(IIF) args=3"), std::string::npos);
  EXPECT_NE(named.find("fn=-66(SYS_IIF_TEST)"), std::string::npos);
  EXPECT_NE(named.find("fn=-30 args=2"), std::string::npos);

  // A record that disagrees with the layout is flagged, and a cut listing
  // says so.
  std::string& bytes = const_cast<std::string&>(cs.Bytes());
  bytes[314 + 12] = 9;  // cmEnd's back-link becomes 9
  bytes[314 + 13] = 0;
  bytes.resize(bytes.size() + 5);
  const std::string damaged = cs.Dump();
  EXPECT_NE(damaged.find("314 cmEnd pos=151 !link=9\n330 (truncated)\n"), std::string::npos)
      << damaged;
}

}  // namespace
}  // namespace rtfreport
