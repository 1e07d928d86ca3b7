/*
 * Checks how JSON text becomes a data set: which type each column gets, which value lands in each
 * cell, and which message a failed load gives. Literals in memory go through Parse, which loads
 * them under the fixed name "t.json", so the expected messages begin with that name; the file
 * tests write to a scratch directory and load by path. A data set is read like a cursor: it starts
 * on the first row and Next moves on, so the checks on Fields depend on the order of the calls.
 * RTFREPORT_NO_JSON swaps the parsing tests for one that expects a refusal.
 */
#include <string>

#include "support/test_support.h"
#include <rtfreport/platform/date_time.h>
#include <rtfreport/sources/data_source.h>
#include <rtfreport/sources/json_source.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {
namespace {

std::unique_ptr<TMemoryDataSet> Parse(const std::string& json) {
  return ParseJsonDataSet(json, "t.json", u"T", TFormatSettings());
}

#ifdef RTFREPORT_NO_JSON

// A build without simdjson still knows a JSON file when it sees one, and
// says why it cannot read it instead of reporting a parse error.
TEST(JsonSource, BuildWithoutJsonSupportSaysSo) {
  const std::string reason =
      ": JSON files cannot be read: this build has no JSON support (it was configured with "
      "-DRTFREPORT_JSON=OFF; rebuild with RTFREPORT_JSON=ON and libsimdjson-dev installed)";
  // An empty array is valid JSON and loads in a build with JSON support, so only the missing
  // support can cause this error.
  EXPECT_THROW_MSG(Parse("[]"), EDataSourceError, "t.json" + reason);
  test::ScratchDir dir;
  test::WriteFile(dir / "d.json", "[]");
  const std::string path = (dir / "d.json").string();
  // Loading by path gives the same reason, but with the whole path in front. The file exists, so a
  // failure to open it cannot be mistaken for this error.
  EXPECT_THROW_MSG(LoadDataSetFile(path, u"D", TFormatSettings()), EDataSourceError, path + reason);
}

#else

TEST(JsonSource, ArrayOfObjectsTypesColumnsByTheirValues) {
  // Columns stand in the order their keys first appear: "Extra" turns up only in row 2 and so
  // comes last, as field 5. Price holds 2, 2.5 and 1e2, and that mix makes the whole column
  // ftFloat, while Qty with 3 and -4 stays ftLargeint.
  auto ds = Parse(R"([
    {"Name": "Zo\u00eb", "Qty": 3, "Price": 2, "Paid": true, "Note": null},
    {"Qty": -4, "Name": "smile \ud83d\ude00", "Price": 2.5, "Paid": false, "Extra": "late"},
    {"Name": "", "Price": 1e2}
  ])");
  ASSERT_EQ(ds->FieldCount(), 6);
  struct Column {
    const char16_t* name;
    TFieldType type;
  } columns[] = {{u"Name", TFieldType::ftString},  {u"Qty", TFieldType::ftLargeint},
                 {u"Price", TFieldType::ftFloat},  // integers and other numbers together
                 {u"Paid", TFieldType::ftBoolean}, {u"Note", TFieldType::ftString},  // only null
                 {u"Extra", TFieldType::ftString}};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(ds->Fields(i).FieldName(), columns[i].name);
    EXPECT_EQ(ds->Fields(i).DataType(), columns[i].type) << i;
  }
  ASSERT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(ds->Fields(0).AsString(), u"Zoë");
  EXPECT_EQ(ds->Fields(1).AsInteger(), 3);
  EXPECT_EQ(ds->Fields(2).AsFloat(), 2.0);
  EXPECT_TRUE(ds->Fields(3).AsBoolean());
  EXPECT_TRUE(ds->Fields(4).IsNull());
  EXPECT_TRUE(ds->Fields(5).IsNull());  // key missing from this row
  ds->Next();                           // keys in another order land in their columns
  EXPECT_EQ(ds->Fields(0).AsString(), u"smile \U0001F600");
  EXPECT_EQ(ds->Fields(1).AsInteger(), -4);
  EXPECT_EQ(ds->Fields(2).AsFloat(), 2.5);
  EXPECT_FALSE(ds->Fields(3).AsBoolean());
  EXPECT_EQ(ds->Fields(5).AsString(), u"late");
  ds->Next();
  EXPECT_EQ(ds->Fields(0).AsString(), u"");
  EXPECT_FALSE(ds->Fields(0).IsNull());
  // The third object has no Qty, so the cell is null and does not keep the -4 of the row before.
  EXPECT_TRUE(ds->Fields(1).IsNull());
  EXPECT_EQ(ds->Fields(2).AsFloat(), 100.0);

  // Without objects there are no keys to make columns from; the result is a data set with no
  // fields, not an error.
  EXPECT_EQ(Parse("[]")->FieldCount(), 0);
}

TEST(JsonSource, FieldsAndRowsWithEveryType) {
  // Here "rows" stands before "fields", so the load must not depend on meeting the descriptions
  // first.
  auto ds = Parse(R"({
    "rows": [
      ["Zoë", 7, 1.5, "12.50", true, "2010-05-12", "2010-05-12T13:45:00", "a\nb", "AQID", null],
      {"Pic": "AAE=", "Name": 42, "Active": "no", "Count": "-3"},
      [null, null, null, null, null, null, null, null, null, null]
    ],
    "fields": [{"name": "Name"}, {"name": "Count", "type": "integer"},
               {"name": "Amount", "type": "number"}, {"name": "Price", "type": "currency"},
               {"name": "Active", "type": "boolean"}, {"name": "Born", "type": "date"},
               {"name": "Stamp", "type": "DateTime"}, {"name": "Note", "type": "memo"},
               {"name": "Data", "type": "blob"}, {"name": "Pic", "type": "graphic"}]
  })");
  // types[i] belongs to entry i of "fields", so the two lists must stay in step. "Name" has no
  // "type" and becomes ftString; "DateTime" is accepted in mixed case.
  const TFieldType types[] = {TFieldType::ftString,   TFieldType::ftLargeint, TFieldType::ftFloat,
                              TFieldType::ftCurrency, TFieldType::ftBoolean,  TFieldType::ftDate,
                              TFieldType::ftDateTime, TFieldType::ftMemo,     TFieldType::ftBlob,
                              TFieldType::ftGraphic};
  ASSERT_EQ(ds->FieldCount(), 10);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(ds->Fields(i).DataType(), types[i]) << i;
  ASSERT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(ds->Fields(0).AsString(), u"Zoë");
  EXPECT_EQ(ds->Fields(1).AsInteger(), 7);
  EXPECT_EQ(ds->Fields(2).AsFloat(), 1.5);
  EXPECT_EQ(ds->Fields(3).AsCurrency(), 12.5);
  EXPECT_TRUE(ds->Fields(4).AsBoolean());
  EXPECT_EQ(ds->Fields(5).AsDateTime(), EncodeDate(2010, 5, 12));
  EXPECT_EQ(ds->Fields(6).AsDateTime(), EncodeDate(2010, 5, 12) + EncodeTime(13, 45, 0, 0));
  EXPECT_EQ(ds->Fields(7).AsString(), u"a\nb");
  // Binary cells are base64 text: "AQID" decodes to the bytes 1, 2 and 3.
  EXPECT_EQ(ds->Fields(8).AsBytes(), "\x01\x02\x03");
  EXPECT_TRUE(ds->Fields(9).IsNull());
  ds->Next();                                  // an object row: by name, the others null
  EXPECT_EQ(ds->Fields(0).AsString(), u"42");  // a number's text in a string column
  EXPECT_EQ(ds->Fields(1).AsInteger(), -3);
  EXPECT_FALSE(ds->Fields(4).AsBoolean());
  EXPECT_FALSE(ds->Fields(4).IsNull());
  // "AAE=" decodes to the bytes 0 and 1. The explicit length is needed because a plain literal
  // would end at the zero byte.
  EXPECT_EQ(ds->Fields(9).AsBytes(), std::string("\0\x01", 2));
  EXPECT_TRUE(ds->Fields(2).IsNull());
  ds->Next();
  for (int32_t i = 0; i < 10; ++i) EXPECT_TRUE(ds->Fields(i).IsNull()) << i;
}

TEST(JsonSource, ErrorsNameFileAndPosition) {
  // Lines and columns count from 1. In the first case the quote that opens "x" is the eighth
  // character after the line feed, hence 2:8. A bad cell is marked at its value, a row with too
  // many values or an unknown field at the start of the row, and a bad field description at its
  // opening brace. When "fields" or "rows" is absent there is no place to point at, and the
  // message has only the file name.
  struct Row {
    const char* json;
    const char* message;
  } rows[] = {
      {"[{\"a\": 1},\n {\"a\": \"x\"}]",
       "t.json:2:8: row 2: \"a\" is a string, but earlier rows hold numbers"},
      {"[{\"a\": true}, {\"a\": 1.5}]",
       "t.json:1:21: row 2: \"a\" is a number, but earlier rows hold booleans"},
      {"[{\"a\": [1]}]",
       "t.json:1:8: row 1: \"a\" holds an array or object; only strings, numbers, booleans "
       "and null can be cells"},
      {"[{\"a\": 1}, 2]", "t.json:1:12: row 2 is not an object"},
      {"[{\"a\": 1}]]", "t.json:1:11: unexpected text after the data"},
      {"42", "t.json: expected an array of objects, or an object with \"fields\" and \"rows\""},
      {"{\"rows\": []}", "t.json: the object has no \"fields\" array"},
      {"{\"fields\": []}", "t.json: the object has no \"rows\" array"},
      {"{\"fields\": {}, \"rows\": []}", "t.json:1:12: \"fields\" must be an array"},
      {"{\"fields\": [{\"type\": \"string\"}], \"rows\": []}",
       "t.json:1:13: field 1 needs a \"name\" string"},
      {"{\"fields\": [{\"name\": \"a\", \"type\": \"text\"}], \"rows\": []}",
       "t.json:1:13: unknown type \"text\" of field 1"},
      {"{\"fields\": [{\"name\": \"a\"}, {\"name\": \"a\"}], \"rows\": []}",
       "t.json:1:28: field 2 repeats the name \"a\""},
      {"{\"fields\": [{\"name\": \"a\"}], \"rows\": [[1, 2]]}",
       "t.json:1:38: row 1: expected 1 values, found 2"},
      {"{\"fields\": [{\"name\": \"a\"}], \"rows\": [{\"b\": 1}]}",
       "t.json:1:38: row 1: unknown field \"b\""},
      {"{\"fields\": [{\"name\": \"d\", \"type\": \"date\"}], \"rows\": [[\"2010-05-12\"], "
       "[\"12.05.2010\"]]}",
       "t.json:1:71: row 2: \"12.05.2010\" is not a date (YYYY-MM-DD)"},
      {"{\"fields\": [{\"name\": \"n\", \"type\": \"integer\"}], \"rows\": [[1.5]]}",
       "t.json:1:58: row 1: \"1.5\" is not an integer"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.json);
    EXPECT_THROW_MSG(Parse(r.json), EDataSourceError, r.message);
  }
}

// Each of `rows` fails to load with the parser's message, the file's name
// in front.
template <size_t N>
void ExpectParserErrors(const char* (&rows)[N]) {
  for (const char* json : rows) {
    SCOPED_TRACE(json);
    try {
      Parse(json);
      // Reached only if Parse returns. It records the failure without leaving the loop, so the
      // remaining texts are still tried.
      ADD_FAILURE() << "nothing thrown";
    } catch (const EDataSourceError& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the rest of the message is left unchecked.
      EXPECT_EQ(std::string(e.what()).rfind("t.json", 0), 0u) << e.what();
    }
  }
}

// The parser's own wording; only the file name in front is ours.
TEST(JsonSource, MalformedJsonIsReportedByTheParser) {
  const char* rows[] = {
      "", "[{\"a\": 1}", "[{\"a\": tru}]", "[{\"a\": \"x}]", "[{\"a\": 1}] x", "[{\"a\": 1,}]"};
  ExpectParserErrors(rows);
}

// Malformed JSON inside the field descriptions: the parser's error ends the
// load there (reading on from a parser in that state crashed, and looking
// a key up went back over malformed text unchecked).
TEST(JsonSource, MalformedFieldObjectEndsTheLoad) {
  // In the third text the row has as many values as there are fields, so only the stray comma can
  // make the load fail. In the last one the name follows the missing comma, so finding it would
  // mean reading past the fault.
  const char* rows[] = {
      "{\"fields\": [{\"name\": \"a\" \"x\"}], \"rows\": []}",
      "{\"fields\": [{\"name\": \"a\", \"type\" \"string\"}, {\"name\": \"b\"}], \"rows\": []}",
      "{\"fields\": [{\"name\": \"a\",}, {\"name\": \"b\"}], \"rows\": [[1, 2]]}",
      "{\"fields\": [{\"name\": \"a\"",
      "{\"fields\": [{\"name\": \"a\"}, {\"name\": \"b\", \"type\": \"integer\" [1:, \"x\"]\n]}",
      "{\"fields\": [{\"type\": \"integer\" \"name\": \"a\"}], \"rows\": []}",
  };
  ExpectParserErrors(rows);
}

TEST(JsonSource, LoadsFilesByExtension) {
  test::ScratchDir dir;
  // The mixed-case extension must still select the JSON loader, and the line feed before the array
  // must be skipped.
  test::WriteFile(dir / "d.Json", "\n[{\"a\": \"x\"}]");
  auto ds = LoadDataSetFile((dir / "d.Json").string(), u"D", TFormatSettings());
  EXPECT_EQ(ds->Name(), u"D");
  EXPECT_EQ(ds->Fields(0).AsString(), u"x");
  EXPECT_THROW(LoadJsonDataSet((dir / "none.json").string(), u"D", TFormatSettings()), EFOpenError);
}

#endif  // RTFREPORT_NO_JSON

}  // namespace
}  // namespace rtfreport
