/*
 * Exercises an in-memory dataset through its public calls: cursor moves, typed readings of fields,
 * storage of cells, and lookup of fields by name or position. Records are built in two ways.
 * Append with the Set calls writes to the record appended last, while the Add calls lengthen one
 * column at a time and give records once EndBulkRecords is called. Readings go through Fields or
 * FindField and follow the dataset's cursor, so a test moves the cursor before it reads. Expected
 * values come from small tables, from formulas on the record number, or from a plain reference
 * decoder.
 */
#include <string>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/engine/core/dataset_ops.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {
namespace {

// Three records of one integer column holding 10, 20, 30.
std::unique_ptr<TMemoryDataSet> ThreeRecords() {
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->AddField(u"N", TFieldType::ftInteger);
  // Append and SetInteger leave the cursor alone: the values go to the newest record while the
  // cursor stays on record 0, where the first cursor test finds it.
  for (int i = 1; i <= 3; ++i) {
    ds->Append();
    ds->SetInteger(0, i * 10);
  }
  return ds;
}

// One move and the state expected right after it. recNo counts from 0 and is -1 in a dataset
// without records. The flags tell how the last move ended, not just where it ended: record 2 of
// three has eof false on arrival and true after one more Next.
struct CursorStep {
  char op;  // F first, N next, P prior, L last
  int64_t recNo;
  bool bof, eof;
};

// Plays the moves in order on one dataset, so each step starts from the state the step before it
// left, and taking one out changes what the later ones should expect. An op outside the four
// letters moves nothing, though the state is still checked.
void RunSteps(TMemoryDataSet& ds, const std::vector<CursorStep>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const auto& s = steps[i];
    switch (s.op) {
      case 'F':
        ds.First();
        break;
      case 'N':
        ds.Next();
        break;
      case 'P':
        ds.Prior();
        break;
      case 'L':
        ds.Last();
        break;
    }
    // The three checks look alike for every step, so a failure needs the step's index and letter
    // to be traced back to its row.
    SCOPED_TRACE(testing::Message() << "step " << i << " '" << s.op << "'");
    EXPECT_EQ(ds.RecNo(), s.recNo);
    EXPECT_EQ(ds.Bof(), s.bof);
    EXPECT_EQ(ds.Eof(), s.eof);
  }
}

// Reaching an end and running into it are different states. Next from record 1 to 2 leaves Eof
// false, and the Next that cannot move sets it; Prior and Bof mirror this at record 0. First and
// Last set their flag at once, and a move that succeeds clears both flags unless it is one of
// these two.
TEST(MemoryDataSetCursor, MovesAndEndFlagsLikeThePlatform) {
  auto ds = ThreeRecords();
  // Freshly built, the dataset stands on its first record like an opened one.
  EXPECT_EQ(ds->RecNo(), 0);
  EXPECT_TRUE(ds->Bof());
  RunSteps(*ds, {{'N', 1, false, false},
                 {'N', 2, false, false},
                 {'N', 2, false, true},  // past the last: Eof, still on the last
                 {'N', 2, false, true},
                 {'P', 1, false, false},
                 {'P', 0, false, false},
                 {'P', 0, true, false},  // could not move: Bof
                 {'P', 0, true, false},
                 {'L', 2, false, true},  // Last sets Eof as the platform's does
                 {'P', 1, false, false},
                 {'F', 0, true, false}});
  // The steps end on record 0, so 10 shows that the field's value follows the cursor, not just the
  // record number.
  EXPECT_EQ(ds->Fields(0).AsInteger(), 10);
}

// With one record no move can change the position, so the flags alone tell the moves apart: Next
// and Last give Eof, First and Prior give Bof. With no record both flags stay set, RecNo is -1,
// and a field reads as null instead of raising an error.
TEST(MemoryDataSetCursor, SingleAndEmptyDatasets) {
  TMemoryDataSet one;
  one.AddField(u"N", TFieldType::ftInteger);
  one.Append();
  RunSteps(
      one,
      {{'F', 0, true, false}, {'N', 0, false, true}, {'P', 0, true, false}, {'L', 0, false, true}});

  TMemoryDataSet empty;
  empty.AddField(u"S", TFieldType::ftString);
  RunSteps(
      empty,
      {{'F', -1, true, true}, {'N', -1, true, true}, {'P', -1, true, true}, {'L', -1, true, true}});
  EXPECT_TRUE(empty.Fields(0).IsNull());
  EXPECT_EQ(empty.Fields(0).AsString(), u"");
  EXPECT_EQ(empty.RecordCount(), 0);
}

TEST(MemoryDataSetCursor, BookmarksReturnToTheirRecord) {
  auto ds = ThreeRecords();
  ds->Next();
  // A bookmark is the record's index from 0, so this one is 1. That is why a plain 0 can be put in
  // the list below to reach the first record, and why 3 is refused in a dataset whose indexes end
  // at 2.
  TBookmark middle = ds->GetBookmark();
  ds->Last();
  ds->GotoBookmark(middle);
  EXPECT_EQ(ds->Fields(0).AsInteger(), 20);
  // Last had set Eof before the jump; going to a bookmark clears it.
  EXPECT_FALSE(ds->Bof());
  EXPECT_FALSE(ds->Eof());

  TBookmarkList list;
  list.Add(middle);
  list.Add(0);
  ASSERT_EQ(list.Count(), 2);
  ds->GotoBookmark(list.Items(1));
  EXPECT_EQ(ds->Fields(0).AsInteger(), 10);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);

  EXPECT_THROW_MSG(ds->GotoBookmark(3), EDatabaseError, "Record not found");
  EXPECT_THROW_MSG(ds->GotoBookmark(-1), EDatabaseError, "Record not found");
  TMemoryDataSet empty;
  // With no record to mark, the bookmark is -1, a value that GotoBookmark refused just above.
  EXPECT_EQ(empty.GetBookmark(), -1);
}

// Cursors that share one dataset's records, as reports on several threads
// read one loaded dataset.
TEST(MemoryDataSetCursor, SharedRecordsHaveCursorsOfTheirOwn) {
  auto ds = ThreeRecords();
  ds->SetName(u"Items");
  ds->Last();
  auto share = ds->ShareRecords();
  EXPECT_EQ(share->Name(), u"Items");
  EXPECT_EQ(share->RecordCount(), 3);
  EXPECT_EQ(share->RecNo(), 0);  // on its first record, whatever the other's cursor
  // Moving one cursor must not move the other: the share reads record 1 (20) while the first
  // dataset stays on its last record (30).
  share->Next();
  EXPECT_EQ(share->Fields(0).AsInteger(), 20);
  EXPECT_EQ(ds->Fields(0).AsInteger(), 30);
  // The field objects have to be separate too, since each reads at its own dataset's cursor.
  EXPECT_NE(&share->Fields(0), &ds->Fields(0));

  // Neither changes what the other reads.
  EXPECT_THROW_MSG(ds->Append(), EDatabaseError,
                   "Cannot change records that another dataset shares");
  EXPECT_THROW_MSG(share->SetInteger(0, 1), EDatabaseError,
                   "Cannot change records that another dataset shares");
  EXPECT_THROW_MSG(share->RetypeField(0, TFieldType::ftLargeint), EDatabaseError,
                   "Cannot change records that another dataset shares");
  // The refused Append must not leave a half-added record behind.
  EXPECT_EQ(ds->RecordCount(), 3);

  // The records outlive the dataset they were loaded into, and are the
  // survivor's own again.
  ds.reset();
  // The share's cursor is still on record 1, where it was put before the other dataset went away.
  EXPECT_EQ(share->Fields(0).AsInteger(), 20);
  share->Append();
  EXPECT_EQ(share->RecordCount(), 4);
}

// Calls nest, so two disables and one enable leave a count of 1 and the controls still off. The
// surplus enable must not take the count to -1: the next DisableControls would then only bring it
// back to 0 and leave the controls on.
TEST(DataSetControls, CountedDisableAndEnable) {
  auto ds = ThreeRecords();
  EXPECT_FALSE(ds->ControlsDisabled());
  ds->DisableControls();
  ds->DisableControls();
  ds->EnableControls();
  EXPECT_TRUE(ds->ControlsDisabled());
  EXPECT_EQ(ds->DisableCount(), 1);
  ds->EnableControls();
  EXPECT_FALSE(ds->ControlsDisabled());
  ds->EnableControls();  // one too many: the count stays at 0
  EXPECT_EQ(ds->DisableCount(), 0);
  ds->DisableControls();
  EXPECT_TRUE(ds->ControlsDisabled());
}

// One record holding a value of every storable kind, in a locale that
// writes a decimal comma and day-first dates.
class FieldValues : public testing::Test {
 protected:
  // Runs before each test on a new fixture object, so a test may move the cursor without
  // disturbing the others. It leaves the cursor on record 0, which holds the values; record 1 is
  // all null.
  void SetUp() override {
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    fs.DateSeparator = u'.';
    fs.ShortDateFormat = u"dd.mm.yyyy";
    fs.LongTimeFormat = u"hh:nn:ss";
    ds.SetFormatSettings(fs);
    const std::pair<const char16_t*, TFieldType> fields[] = {
        {u"Str", TFieldType::ftString},   {u"Int", TFieldType::ftInteger},
        {u"Flt", TFieldType::ftFloat},    {u"Cur", TFieldType::ftCurrency},
        {u"Bool", TFieldType::ftBoolean}, {u"Day", TFieldType::ftDate},
        {u"Clock", TFieldType::ftTime},   {u"Stamp", TFieldType::ftDateTime},
        {u"Memo", TFieldType::ftMemo},    {u"Blob", TFieldType::ftBlob},
        {u"Big", TFieldType::ftLargeint}, {u"Pic", TFieldType::ftGraphic}};
    // A column's index is its place in this array, and the numbered Set calls below depend on that
    // order. The fields must also be added before the first Append, because a dataset that holds
    // records refuses new ones. Index 11, Pic, is never set and stays null.
    for (auto& [name, type] : fields) ds.AddField(name, type);
    ds.Append();
    ds.SetString(0, u"Zoë");
    ds.SetInteger(1, -42);
    // 1234.5 and 12.5 have exact binary forms, so the tests can compare them for equality without
    // a tolerance.
    ds.SetFloat(2, 1234.5);
    ds.SetFloat(3, 12.5);
    ds.SetBoolean(4, true);
    ds.SetDateTime(5, EncodeDate(2010, 5, 12));
    ds.SetDateTime(6, EncodeTime(13, 45, 0, 0));
    ds.SetDateTime(7, EncodeDate(2010, 5, 12) + EncodeTime(13, 45, 0, 0));
    ds.SetString(8, u"{\\rtf1 line}");
    // The length is given because the bytes include a zero: built from the literal alone, the
    // string would end after four bytes instead of six.
    ds.SetBytes(9, std::string("\x89PNG\0\xff", 6));
    // This is 2 to the 53rd plus 1, the first whole number that a double cannot hold. A path
    // through a double would give a number ending in 992.
    ds.SetInteger(10, 9007199254740993);
    ds.Append();  // a record of nulls
    ds.First();
  }
  // Dereferences the result of the lookup, which is null for an unknown name, so name has to be
  // one of the fields added in SetUp. The field reads from the record the cursor is on at the time
  // of the reading, not of this call.
  TField& F(const char16_t* name) { return *ds.FindField(name); }

  // Kept as a member so that a test can give the same settings to a dataset of its own.
  TFormatSettings fs;
  TMemoryDataSet ds;
};

// A float is written without the thousand separator, although the settings have one: 1234.5 gives
// "1234,5". Currency is filled up to two decimals, so 12.5 gives "12,50". Blob bytes map one to
// one onto the code units 0 to 255.
TEST_F(FieldValues, TextFormsFollowTheLocale) {
  struct Row {
    const char16_t* field;
    std::u16string_view text;
  } rows[] = {{u"Str", u"Zoë"},
              {u"Int", u"-42"},
              {u"Flt", u"1234,5"},
              {u"Cur", u"12,50"},
              {u"Bool", u"True"},
              {u"Day", u"12.05.2010"},
              {u"Clock", u"13:45:00"},
              {u"Stamp", u"12.05.2010 13:45:00"},
              {u"Memo", u"{\\rtf1 line}"},
              {u"Blob", std::u16string_view(u"\u0089PNG\0\u00ff", 6)},  // a byte a character
              {u"Big", u"9007199254740993"},
              {u"Pic", u""}};  // null
  for (const auto& r : rows) {
    SCOPED_TRACE(ToUtf8(r.field));
    EXPECT_EQ(F(r.field).AsString(), r.text);
    // The view and the string must agree both for stored text and for values whose text has to be
    // formatted first.
    EXPECT_EQ(F(r.field).AsStringView(), F(r.field).AsString());
  }
}

TEST_F(FieldValues, NumericReadingsAndRounding) {
  EXPECT_EQ(F(u"Int").AsFloat(), -42.0);
  EXPECT_EQ(F(u"Big").AsInteger(), 9007199254740993);  // exact beyond double precision
  EXPECT_EQ(F(u"Flt").AsCurrency(), 1234.5);
  EXPECT_EQ(F(u"Cur").AsCurrency(), 12.5);
  EXPECT_EQ(F(u"Cur").AsInteger(), 12);  // 12.5 rounds half to even
  // 1234.5 lies halfway as well and goes down to the even 1234; rounding halves up would give 1235
  // here and 13 for the currency.
  EXPECT_EQ(F(u"Flt").AsInteger(), 1234);
  // Both sides come from the same addition of the same two doubles, so exact equality is a fair
  // demand.
  EXPECT_EQ(F(u"Stamp").AsDateTime(), EncodeDate(2010, 5, 12) + EncodeTime(13, 45, 0, 0));
  EXPECT_EQ(F(u"Day").AsFloat(), EncodeDate(2010, 5, 12));
  EXPECT_TRUE(F(u"Bool").AsBoolean());
}

// The texts are read through a dataset of its own, which needs the fixture's settings: the comma
// in "12,5" and the dots in the date are read by them.
TEST_F(FieldValues, StringFieldsConvertTheirText) {
  TMemoryDataSet s;
  s.SetFormatSettings(fs);
  s.AddField(u"T", TFieldType::ftString);
  struct Row {
    const char16_t* text;
    // 0 means that the float reading is skipped: the words in the table are not numbers, and a
    // text that is no number raises an error, as "abc" does below.
    double asFloat;
    bool asBoolean;
  } rows[] = {{u"12,5", 12.5, false}, {u"Yes", 0, true}, {u"true", 0, true}, {u"no", 0, false}};
  for (const auto& r : rows) {
    s.Append();
    s.SetString(0, r.text);
    // Append does not move the cursor, so without Last the field would go on reading an earlier
    // record.
    s.Last();
    TField& f = s.Fields(0);
    SCOPED_TRACE(ToUtf8(r.text));
    // Any text can be asked for a boolean: "Yes" and "true" give true, while "no" and even "12,5"
    // give false without an error.
    EXPECT_EQ(f.AsBoolean(), r.asBoolean);
    if (r.asFloat != 0) {
      EXPECT_EQ(f.AsFloat(), r.asFloat);
    }
  }
  s.Append();
  s.SetString(0, u"7");
  s.Last();
  EXPECT_EQ(s.Fields(0).AsInteger(), 7);
  s.Append();
  s.SetString(0, u"12.05.2010");
  s.Last();
  EXPECT_EQ(s.Fields(0).AsDateTime(), EncodeDate(2010, 5, 12));
  s.Append();
  s.SetString(0, u"abc");
  s.Last();
  // The same text fails with a different message for each reading, as the message names the kind
  // of number that was asked for.
  EXPECT_THROW_MSG(s.Fields(0).AsFloat(), EConvertError,
                   "'abc' is not a valid floating point value");
  EXPECT_THROW_MSG(s.Fields(0).AsInteger(), EConvertError, "'abc' is not a valid integer value");
}

// Record 0 has a value in each of these fields, so the errors come from the field's type and not
// from a missing value. The message names both the field and the reading that was refused.
TEST_F(FieldValues, TypesWithoutAReadingRaiseAccessErrors) {
  EXPECT_THROW_MSG(F(u"Int").AsBoolean(), EDatabaseError,
                   "Cannot access field 'Int' as type Boolean");
  EXPECT_THROW_MSG(F(u"Bool").AsFloat(), EDatabaseError,
                   "Cannot access field 'Bool' as type Float");
  EXPECT_THROW_MSG(F(u"Blob").AsCurrency(), EDatabaseError,
                   "Cannot access field 'Blob' as type Currency");
  EXPECT_THROW_MSG(F(u"Flt").AsDateTime(), EDatabaseError,
                   "Cannot access field 'Flt' as type DateTime");
  EXPECT_THROW_MSG(F(u"Int").AsBytes(), EDatabaseError, "Cannot access field 'Int' as type Bytes");
}

TEST_F(FieldValues, BlobsKeepTheirBytes) {
  EXPECT_TRUE(F(u"Blob").IsBlob());
  EXPECT_TRUE(F(u"Memo").IsBlob());
  // IsBlob goes by the field's type alone: Pic is null here and still counts as a blob.
  EXPECT_TRUE(F(u"Pic").IsBlob());
  EXPECT_FALSE(F(u"Str").IsBlob());
  EXPECT_EQ(F(u"Blob").AsBytes(), std::string("\x89PNG\0\xff", 6));
  EXPECT_EQ(F(u"Blob").BlobSize(), 6);
  // The three characters give four bytes, since the last one takes two in UTF-8.
  EXPECT_EQ(F(u"Str").AsBytes(), "Zo\xC3\xAB");  // text as UTF-8
  // The doubled backslash in the literal is one character, which makes 12, and all are ASCII, so
  // characters and UTF-8 bytes have the same count.
  EXPECT_EQ(F(u"Memo").BlobSize(), 12);
  EXPECT_TRUE(F(u"Pic").IsNull());
  EXPECT_EQ(F(u"Pic").BlobSize(), 0);
}

// Works on the second record, in which SetUp stored nothing. Numbers and dates must give an empty
// text there rather than "0" or the date of day 0, while their numeric readings give 0, so IsNull
// is what tells a null from a stored zero.
TEST_F(FieldValues, NullsReadAsEmptyZeroAndFalse) {
  ds.Next();
  for (int32_t i = 0; i < ds.FieldCount(); ++i) {
    TField& f = ds.Fields(i);
    SCOPED_TRACE(ToUtf8(f.FieldName()));
    EXPECT_TRUE(f.IsNull());
    EXPECT_EQ(f.AsString(), u"");
    EXPECT_EQ(f.BlobSize(), 0);
  }
  EXPECT_EQ(F(u"Int").AsInteger(), 0);
  EXPECT_EQ(F(u"Flt").AsFloat(), 0.0);
  EXPECT_EQ(F(u"Str").AsFloat(), 0.0);  // no conversion error for a null text
  EXPECT_FALSE(F(u"Bool").AsBoolean());
  EXPECT_EQ(F(u"Stamp").AsDateTime(), 0.0);
}

TEST(MemoryDataSetStorage, TextCellsStayApartAcrossRecords) {
  TMemoryDataSet ds;
  ds.AddField(u"A", TFieldType::ftWideString);
  ds.AddField(u"B", TFieldType::ftString);
  // Empty texts at the start and in the middle, next to texts of other lengths, would show a cell
  // that begins or ends in its neighbour's text. The "|" added for column 1 keeps the two columns
  // different even where column 0 is empty.
  const std::u16string values[] = {u"", u"x", u"\U0001F600 smile", u"", u"last"};
  for (const auto& v : values) {
    ds.Append();
    ds.SetString(0, u"discarded");
    ds.SetString(0, v);  // the second write replaces the first
    ds.SetString(1, v + u"|");
  }
  ds.Append();
  ds.SetString(0, u"gone");
  ds.SetNull(0);                                     // drops the text just set
  ds.SetStringUtf8(1, "caf\xC3\xA9 \xFF \xE2\x82");  // invalid bytes become U+FFFD
  ds.First();
  for (const auto& v : values) {
    EXPECT_EQ(ds.Fields(0).AsStringView(), v);
    EXPECT_FALSE(ds.Fields(0).IsNull());  // an empty text is not null
    EXPECT_EQ(ds.Fields(1).AsString(), v + u"|");
    ds.Next();
  }
  // Five calls to Next have brought the cursor from record 0 to record 5, the one appended after
  // the loop.
  EXPECT_TRUE(ds.Fields(0).IsNull());
  // The stray FF gives one U+FFFD, while the cut-off sequence E2 82 gives two: after a bad byte,
  // decoding starts again at the byte that follows it.
  EXPECT_EQ(ds.Fields(1).AsString(), u"café \uFFFD \uFFFD\uFFFD");
}

// The order of the calls matters. Setting a value fails before Append for want of a record, and
// the last AddField fails because Append has made one. The refused field U leaves no column
// behind: column 0 is N in the later messages, and index 1 is already out of bounds.
TEST(MemoryDataSetStorage, BuildingMistakesAreRefused) {
  TMemoryDataSet ds;
  EXPECT_THROW_MSG(ds.AddField(u"U", TFieldType::ftUnknown), EDatabaseError,
                   "Field 'U' has no storable type");
  ds.AddField(u"N", TFieldType::ftInteger);
  EXPECT_THROW_MSG(ds.SetInteger(0, 1), EDatabaseError, "No record to set a value in");
  ds.Append();
  EXPECT_THROW_MSG(ds.SetString(0, u"x"), EDatabaseError, "Cannot access field 'N' as type String");
  EXPECT_THROW_MSG(ds.SetInteger(1, 1), EDatabaseError, "List index out of bounds (1)");
  EXPECT_THROW_MSG(ds.Fields(-1), EDatabaseError, "List index out of bounds (-1)");
  EXPECT_THROW_MSG(ds.AddField(u"Late", TFieldType::ftString), EDatabaseError,
                   "Cannot add field 'Late' to a dataset that holds records");
}

// UTF-8 decoded one byte at a time, the plain way: a valid sequence gives
// its code point, anything else one U+FFFD for its first byte.
std::u16string ReferenceUtf8(std::string_view in) {
  std::u16string out;
  for (size_t i = 0; i < in.size();) {
    const auto c = static_cast<unsigned char>(in[i]);
    // The lead byte gives the length of the sequence: C3 gives 2, E2 gives 3, F0 gives 4. A length
    // of 0 marks bytes that cannot lead, which are 80 to BF and F8 upwards.
    const size_t len = c < 0x80 ? 1 : c < 0xC0 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 0;
    // The mask keeps the lead byte's own bits of the code point. For C3 A9 it is 7F >> 2 = 1F,
    // which leaves 3; the loop then shifts in 29 from A9 and gets E9.
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    // A sequence that runs past the end of the text is refused here, which also keeps the loop
    // below from reading beyond it.
    bool ok = len > 0 && i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(in[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = cp << 6 | (cc & 0x3F);
    }
    // The smallest code point that needs each length, indexed by the length, to refuse overlong
    // forms: C0 AF decodes to 2F, below the 80 that two bytes call for.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Right length and right continuation bytes are not enough: ED A0 80 decodes to the surrogate
    // D800, and F4 90 80 80 to 110000, beyond the last code point. The test of ok comes first, so
    // least is not consulted for a length of 0.
    ok = ok && cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
      out += u'\uFFFD';
      // Steps over one byte only, whatever length the lead byte announced, so the bytes behind it
      // are tried as leads in their turn. E2 82 at the end of a text therefore gives two U+FFFD.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // Above FFFF the code point becomes a surrogate pair. 1F600 less 10000 is F600; its upper
      // ten bits, 3D, give D83D and its lower ten, 200, give DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

// The decoder takes ASCII in blocks of 16 and 8 bytes; every kind of
// sequence is put at every place around those blocks, and decoded by the
// setter, the bulk adder and the bulk adder that may read past the text
// (with bytes there that must not leak in).
TEST(MemoryDataSetStorage, Utf8DecodingAtEveryOffset) {
  // Well-formed sequences of two, three and four bytes stand beside a stray byte, a cut-off
  // sequence, overlong forms, an encoded surrogate, a value past 10FFFF and lone continuation
  // bytes. The empty one leaves runs of pure ASCII.
  const std::string sequences[] = {
      "\xC3\xA9",     "\xE2\x82\xAC",     "\xF0\x9F\x98\x80", "\xFF",
      "\xE2\x82",     "\xC0\xAF",         "\xED\xA0\x80",     "\xF4\x90\x80\x80",
      "\xE0\x80\x80", "\xC3\xA9\xC3\xA9", "\x80\xBF",         ""};
  // Supplies kReadAhead readable bytes behind each text. C3 opens a sequence and can never
  // complete one, so a byte taken in by mistake would add a character to the result.
  const std::string trailer(TMemoryDataSet::kReadAhead, '\xC3');
  TMemoryDataSet ds;
  for (const char16_t* name : {u"Set", u"Add", u"Ahead"}) ds.AddField(name, TFieldType::ftString);
  std::vector<std::string> texts;
  for (const auto& sequence : sequences) {
    // Up to 34 letters in front put the sequence at each place of two 16-byte blocks and just past
    // them; the lengths behind it lie at and next to 8 and 16. That makes 12 x 35 x 8 = 3360
    // texts.
    for (size_t before = 0; before <= 34; ++before) {
      for (size_t after : {0, 1, 7, 8, 9, 15, 16, 17}) {
        texts.push_back(std::string(before, 'a') + sequence + std::string(after, 'b'));
      }
    }
  }
  for (const auto& text : texts) {
    ds.AddStringUtf8(1, text);
    const std::string padded = text + trailer;
    // The view ends where the text does, while the bytes after it still belong to padded, so
    // reading ahead stays within one buffer.
    ds.AddStringUtf8ReadAhead(2, std::string_view(padded).substr(0, text.size()));
    // Column 0 is filled with nulls just to keep the three columns equally long, without which
    // EndBulkRecords refuses to make records.
    ds.AddNull(0);
  }
  ds.EndBulkRecords();
  for (size_t i = 0; i < texts.size(); ++i) {
    // Each turn replaces the text that the turn before it set in that one cell, so the last text
    // is the one left to check after the loops.
    ds.GotoBookmark(static_cast<TBookmark>(i));
    ds.SetStringUtf8(0, texts[i]);  // the record appended last is the one set
  }
  ASSERT_EQ(ds.RecordCount(), static_cast<int64_t>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    ds.GotoBookmark(static_cast<TBookmark>(i));
    const std::u16string expected = ReferenceUtf8(texts[i]);
    SCOPED_TRACE(testing::Message() << "record " << i << " \"" << texts[i] << "\"");
    EXPECT_EQ(ds.Fields(1).AsString(), expected);
    EXPECT_EQ(ds.Fields(2).AsString(), expected);
  }
  ds.Last();
  EXPECT_EQ(ds.Fields(0).AsString(), ReferenceUtf8(texts.back()));
}

// The bulk adders lengthen one column each and know nothing of records, so the test must give
// every column exactly one cell for each record. Until EndBulkRecords the cells do not count as
// records and cannot be read as such.
TEST(MemoryDataSetStorage, BulkRecordsAndSetters) {
  TMemoryDataSet ds;
  ds.AddField(u"I", TFieldType::ftLargeint);
  ds.AddField(u"F", TFieldType::ftFloat);
  ds.AddField(u"B", TFieldType::ftBoolean);
  ds.AddField(u"S", TFieldType::ftString);
  ds.AddField(u"X", TFieldType::ftBlob);
  // Nulls now and then, the last at record 130, to cross the words of the
  // null bitmap and records past its last word.
  const int kRecords = 200;
  // Up to record 130 each record has exactly one null, because the five columns run through all
  // remainders of 5. Record 0 has it in column 0, and record 1 in column 3, as 7 + 3 = 10.
  auto isNull = [](int rec, int col) { return rec <= 130 && (rec * 7 + col) % 5 == 0; };
  for (int rec = 0; rec < kRecords; ++rec) {
    // Exactly one of the two calls is made, so the column grows by one cell either way and the
    // columns stay in step.
    auto cell = [&](int col, auto add) { isNull(rec, col) ? ds.AddNull(col) : add(); };
    cell(0, [&] { ds.AddInteger(0, rec); });
    cell(1, [&] { ds.AddFloat(1, rec + 0.5); });
    cell(2, [&] { ds.AddBoolean(2, rec % 2 == 1); });
    cell(3, [&] { ds.AddStringUtf8(3, "r" + std::to_string(rec)); });
    // Zero to two zero bytes: they show that a blob's length is stored and not found by a
    // terminator, and that an empty blob is not a null.
    cell(4, [&] { ds.AddBytes(4, std::string(rec % 3, '\0')); });
  }
  EXPECT_EQ(ds.RecordCount(), 0);  // not records before the end
  ds.EndBulkRecords();
  ASSERT_EQ(ds.RecordCount(), kRecords);
  EXPECT_EQ(ds.RecNo(), 0);

  // The setters go on from there: one more record, null but for one cell.
  ds.Append();
  ds.SetString(3, u"appended");
  for (int rec = 0; rec <= kRecords; ++rec) {
    ds.GotoBookmark(rec);
    SCOPED_TRACE(testing::Message() << "record " << rec);
    for (int col = 0; col < 5; ++col) {
      const bool null = rec == kRecords ? col != 3 : isNull(rec, col);
      EXPECT_EQ(ds.Fields(col).IsNull(), null) << col;
    }
    // The formulas do not hold for the appended record. Leaving the loop here also keeps the
    // cursor on that record for the text check that follows.
    if (rec == kRecords) break;
    // A null reads as 0 and false, which the expectations give for them too.
    EXPECT_EQ(ds.Fields(0).AsInteger(), isNull(rec, 0) ? 0 : rec);
    EXPECT_EQ(ds.Fields(1).AsFloat(), isNull(rec, 1) ? 0 : rec + 0.5);
    EXPECT_EQ(ds.Fields(2).AsBoolean(), !isNull(rec, 2) && rec % 2 == 1);
    EXPECT_EQ(ds.Fields(3).AsString(), isNull(rec, 3) ? u"" : u"r" + IntToStr(rec));
    EXPECT_EQ(ds.Fields(4).AsBytes().size(), isNull(rec, 4) ? 0u : rec % 3u);
  }
  EXPECT_EQ(ds.Fields(3).AsString(), u"appended");

  // A single cell in column 0 makes that column longer than the other four. The refusal must leave
  // the records already made as they were.
  ds.AddInteger(0, 1);
  EXPECT_THROW_MSG(ds.EndBulkRecords(), EDatabaseError, "Columns differ in length");
  EXPECT_EQ(ds.RecordCount(), kRecords + 1);
}

// A dataset loaded in parts and joined (AppendBulk) reads like one loaded
// whole: null bits moved across the words of the bitmap, texts and bytes
// found in the part that holds them, parts that were themselves joined.
TEST(MemoryDataSetStorage, AppendingPartsInBulk) {
  // All the parts come from here because AppendBulk demands the same fields on both sides.
  auto make = [] {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddField(u"I", TFieldType::ftLargeint);
    ds->AddField(u"F", TFieldType::ftFloat);
    ds->AddField(u"B", TFieldType::ftBoolean);
    ds->AddField(u"S", TFieldType::ftString);
    ds->AddField(u"X", TFieldType::ftBlob);
    return ds;
  };
  // The divisor grows with the column, from 5 to 9, so the nulls of the columns fall out of step:
  // column 0 is null at records 0, 5, 10 and column 1 at 3, 9, 15.
  auto isNull = [](int rec, int col) { return (rec * 7 + col * 3) % (5 + col) == 0; };
  // Cells depend on the record's number in the joined whole, not in its part, so the checks below
  // can use the same formulas across every seam.
  auto add = [&](TMemoryDataSet& ds, int from, int count) {
    for (int rec = from; rec < from + count; ++rec) {
      auto cell = [&](int col, auto value) { isNull(rec, col) ? ds.AddNull(col) : value(); };
      cell(0, [&] { ds.AddInteger(0, rec); });
      cell(1, [&] { ds.AddFloat(1, rec + 0.5); });
      cell(2, [&] { ds.AddBoolean(2, rec % 2 == 1); });
      // The two-byte character makes the length in bytes differ from the length in characters,
      // which would show a mix-up of the two when texts are joined.
      cell(3, [&] { ds.AddStringUtf8(3, "r\xC3\xA9" + std::to_string(rec)); });
      cell(4, [&] { ds.AddBytes(4, std::string(rec % 4, static_cast<char>(rec))); });
    }
  };
  // Records in the first part, in the second (itself joined from two, and
  // ended as records), in the third (bulk cells only).
  const int sizes[][3] = {{0, 5, 0},    {1, 1, 1},   {63, 1, 70}, {64, 64, 3},
                          {65, 130, 0}, {10, 0, 10}, {0, 0, 0}};
  // For {64, 64, 3} the first part gets records 0 to 63, the second 64 to 95, its tail 96 to 127
  // and the third 128 to 130.
  for (const auto& n : sizes) {
    SCOPED_TRACE(testing::Message() << n[0] << " " << n[1] << " " << n[2]);
    auto first = make(), second = make(), secondTail = make(), third = make();
    add(*first, 0, n[0]);
    add(*second, n[0], n[1] / 2);
    // Subtracting the first half instead of halving again keeps odd sizes whole: 5 is split into 2
    // and 3, and 1 into 0 and 1.
    add(*secondTail, n[0] + n[1] / 2, n[1] - n[1] / 2);
    second->AppendBulk(*secondTail);
    second->EndBulkRecords();
    add(*third, n[0] + n[1], n[2]);
    // Parts go in by record order, since each join adds to the end of the columns. One may be
    // ended as records, as the second is, or hold bulk cells only, as the third does; the joined
    // dataset is ended once, after the last join.
    first->AppendBulk(*second);
    first->AppendBulk(*third);
    first->EndBulkRecords();
    // Joining empties the dataset that was appended and leaves its cursor at the end, so it must
    // not be read for its old records afterwards.
    EXPECT_EQ(second->RecordCount(), 0);
    EXPECT_TRUE(second->Eof());

    const int total = n[0] + n[1] + n[2];
    // Stops the test on a wrong count, because the loop below jumps to every record by its number
    // and a missing one would raise an error.
    ASSERT_EQ(first->RecordCount(), total);
    for (int rec = 0; rec < total; ++rec) {
      first->GotoBookmark(rec);
      SCOPED_TRACE(testing::Message() << "record " << rec);
      for (int col = 0; col < 5; ++col) EXPECT_EQ(first->Fields(col).IsNull(), isNull(rec, col));
      EXPECT_EQ(first->Fields(0).AsInteger(), isNull(rec, 0) ? 0 : rec);
      EXPECT_EQ(first->Fields(1).AsFloat(), isNull(rec, 1) ? 0 : rec + 0.5);
      EXPECT_EQ(first->Fields(2).AsBoolean(), !isNull(rec, 2) && rec % 2 == 1);
      EXPECT_EQ(first->Fields(3).AsString(), isNull(rec, 3) ? u"" : u"ré" + IntToStr(rec));
      EXPECT_EQ(first->Fields(4).AsBytes(),
                isNull(rec, 4) ? "" : std::string(rec % 4, static_cast<char>(rec)));
    }
    // The setters go on after the joined records.
    first->Append();
    first->SetString(3, u"new");
    first->SetBytes(4, "xy");
    // The cursor is still where the reading loop left it, so it has to be moved to the new record.
    first->Last();
    EXPECT_EQ(first->Fields(3).AsString(), u"new");
    EXPECT_EQ(first->Fields(4).AsBytes(), "xy");
    // With sizes {0, 0, 0} no joined record exists to go back to. Otherwise this shows that the
    // setters wrote behind the last joined text and not over it.
    if (total > 0) {
      first->GotoBookmark(total - 1);
      EXPECT_EQ(first->Fields(3).AsString(),
                isNull(total - 1, 3) ? u"" : u"ré" + IntToStr(total - 1));
    }
  }

  auto other = std::make_unique<TMemoryDataSet>();
  other->AddField(u"I", TFieldType::ftLargeint);
  EXPECT_THROW_MSG(make()->AppendBulk(*other), EDatabaseError,
                   "Cannot append a dataset with other fields");
}

TEST(FieldLookup, FindFieldAndFindFieldIndex) {
  TMemoryDataSet ds;
  for (const char16_t* name : {u"Name", u"City", u"name", u"(1)"}) {
    ds.AddField(name, TFieldType::ftString);
  }
  // Comparing addresses shows that the lookup returns the dataset's own field object. The case of
  // the letters does not count, so the third column would match as well.
  EXPECT_EQ(ds.FindField(u"NAME"), &ds.Fields(0));  // first match wins
  EXPECT_EQ(ds.FindField(u"zip"), nullptr);

  // Digits in parentheses are a position from 0, leading zeros allowed; other text is looked up as
  // a name. -1 stands for no match, including a position past the last column, a space between the
  // parentheses, and a number too large for 64 bits, which must not wrap round to a valid index.
  struct Row {
    const char16_t* field;
    int32_t index;
  } rows[] = {{u"city", 1},
              {u"NAME", 0},
              {u"(0)", 0},
              {u"(3)", 3},
              {u"(03)", 3},
              {u"(4)", -1},
              {u"(x)", -1},
              {u"(1a)", -1},
              {u"( 1)", -1},
              {u"()", -1},
              {u"(", -1},
              {u"", -1},
              {u"(99999999999999999999)", -1},
              {u"(1)", 1}};  // a position, although a field is named "(1)"
  for (const auto& r : rows) {
    EXPECT_EQ(FindFieldIndex(ds, r.field), r.index) << ToUtf8(r.field);
  }
}

TEST(FieldLookup, FieldTypeToDataTypeTable) {
  struct Row {
    TFieldType type;
    TQvDataType data;
  } rows[] = {{TFieldType::ftUnknown, qvdtUnknown},   {TFieldType::ftString, qvdtString},
              {TFieldType::ftSmallint, qvdtNumber},   {TFieldType::ftInteger, qvdtNumber},
              {TFieldType::ftWord, qvdtNumber},       {TFieldType::ftBoolean, qvdtBoolean},
              {TFieldType::ftFloat, qvdtNumber},      {TFieldType::ftCurrency, qvdtNumber},
              {TFieldType::ftBCD, qvdtUnknown},       {TFieldType::ftDate, qvdtDateTime},
              {TFieldType::ftTime, qvdtDateTime},     {TFieldType::ftDateTime, qvdtDateTime},
              {TFieldType::ftBytes, qvdtUnknown},     {TFieldType::ftVarBytes, qvdtUnknown},
              {TFieldType::ftAutoInc, qvdtNumber},    {TFieldType::ftBlob, qvdtUnknown},
              {TFieldType::ftMemo, qvdtString},       {TFieldType::ftGraphic, qvdtUnknown},
              {TFieldType::ftFmtMemo, qvdtUnknown},   {TFieldType::ftFixedChar, qvdtString},
              {TFieldType::ftWideString, qvdtString}, {TFieldType::ftLargeint, qvdtNumber},
              {TFieldType::ftWideMemo, qvdtString}};
  // Ties the table to the enumeration: with 23 rows ftWideMemo has to be 22, so a lost row or a
  // type inserted before it stops the build. It compares the count alone, not whether each type
  // has its own row.
  static_assert(std::size(rows) == static_cast<size_t>(TFieldType::ftWideMemo) + 1);
  for (const auto& r : rows) {
    EXPECT_EQ(FieldTypeToDataType(r.type), r.data) << ToUtf8(FieldTypeName(r.type));
  }
}

}  // namespace
}  // namespace rtfreport
