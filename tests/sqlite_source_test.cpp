/*
 * Checks that SQLite tables and queries come out of OpenDataSource as datasets with the right
 * field types and values, and that failures carry the source text in their message. Each test of
 * the fixture starts with a new database file holding Items and M, and Open adds a parameter
 * string to its path. The later tests add tables of their own through SqliteScript.
 */
#include "support/db_support.h"
#include "support/test_support.h"
#include <rtfreport/platform/date_time.h>
#include <rtfreport/sources/data_source.h>
#include <rtfreport/sources/source_error.h>
#include <rtfreport/sources/sqlite_source.h>

namespace rtfreport {
namespace {

using test::CellTexts;
using test::FieldTypes;

class SqliteSource : public ::testing::Test {
 protected:
  void SetUp() override {
    db = (dir / "t.db").string();
    // The first row holds ordinary values, the second is all nulls, and the third stores the same
    // columns in other forms: a number as text, 'false' as a word, a date as a count of seconds,
    // and empty strings and blobs, which are not nulls.
    test::SqliteScript(db, R"(
      CREATE TABLE Items (
        Id INTEGER, Price REAL, Amount NUMERIC(10,2), Cost DECIMAL, Fee MONEY, Name VARCHAR(20),
        Note TEXT, Story CLOB, Data BLOB, Pic BLOB, Active BOOLEAN, Born DATE, Stamp DATETIME,
        Seen TIMESTAMP, Loose);
      INSERT INTO Items VALUES (1, 2.5, 3.25, 4, 5.5, 'Zoë', 'n', 's', x'0001', x'89504E470D0A1A0A00',
        1, '2024-02-29', '2024-02-29 13:45:30', 2460369.5, 7);
      INSERT INTO Items VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
        NULL, NULL, NULL, NULL, NULL);
      INSERT INTO Items VALUES (-3, 1, '7', 0, 0, '', '', '', x'', x'FFD8FF00',
        'false', 1709164800, '2024-02-29T06:00:00', '2024-02-29', 8.5);
      CREATE TABLE M (x INTEGER);
      INSERT INTO M VALUES (42);)");
  }
  std::unique_ptr<TDataSet> Open(const std::string& query) {
    return OpenDataSource(db + query, u"D", TFormatSettings());
  }
  test::ScratchDir dir;
  std::string db;
};

TEST_F(SqliteSource, DeclaredTypesBecomeFieldTypesAndNullsStayNull) {
  auto ds = Open("?table=Items");
  EXPECT_EQ(ds->Name(), u"D");
  EXPECT_EQ(FieldTypes(*ds), (std::vector<std::string>{
                                 "Id:ftLargeint", "Price:ftFloat", "Amount:ftFloat", "Cost:ftFloat",
                                 "Fee:ftCurrency", "Name:ftString", "Note:ftString", "Story:ftMemo",
                                 "Data:ftBlob", "Pic:ftGraphic", "Active:ftBoolean", "Born:ftDate",
                                 "Stamp:ftDateTime", "Seen:ftDateTime", "Loose:ftFloat"}));
  ASSERT_EQ(ds->RecordCount(), 3);
  ds->First();
  // Looks the field up by name and reads the current record, so the same call gives new values
  // after Next. A name that is not a column would dereference a null pointer if FindField returns
  // one, so use names from the table.
  auto f = [&](const char16_t* name) -> TField& { return *ds->FindField(name); };
  EXPECT_EQ(f(u"Id").AsInteger(), 1);
  EXPECT_EQ(f(u"Price").AsFloat(), 2.5);
  EXPECT_EQ(f(u"Amount").AsFloat(), 3.25);
  EXPECT_EQ(f(u"Fee").AsCurrency(), 5.5);
  EXPECT_EQ(f(u"Name").AsString(), u"Zoë");
  // The length is given because the first byte is zero, which would otherwise end the literal at
  // once.
  EXPECT_EQ(f(u"Data").AsBytes(), std::string("\0\x01", 2));
  EXPECT_TRUE(f(u"Active").AsBoolean());
  EXPECT_EQ(f(u"Born").AsDateTime(), EncodeDate(2024, 2, 29));
  // The time is a fraction of a day: 13:45:30 is 49530 seconds, and 49530 / 86400 is about 0.5733.
  // That is not exact in binary, hence the comparison with a tolerance.
  EXPECT_DOUBLE_EQ(f(u"Stamp").AsDateTime(),
                   EncodeDate(2024, 2, 29) + (13 * 3600 + 45 * 60 + 30) / 86400.0);
  // Julian days begin at noon, so the .5 in 2460369.5 means midnight, and the result has no time
  // part.
  EXPECT_EQ(f(u"Seen").AsDateTime(), EncodeDate(2024, 2, 29));  // a Julian day number
  ds->Next();
  for (int32_t i = 0; i < ds->FieldCount(); ++i)
    EXPECT_TRUE(ds->Fields(i).IsNull()) << ToUtf8(ds->Fields(i).FieldName());
  ds->Next();
  EXPECT_EQ(f(u"Id").AsInteger(), -3);
  EXPECT_EQ(f(u"Amount").AsFloat(), 7);  // text in a number column, read as a number
  EXPECT_FALSE(f(u"Active").AsBoolean());
  EXPECT_EQ(f(u"Born").AsDateTime(), EncodeDate(2024, 2, 29));  // a Unix time
  // The "T" between date and time is accepted like a space; 06:00 is a quarter of a day, exactly
  // 0.25.
  EXPECT_EQ(f(u"Stamp").AsDateTime(), EncodeDate(2024, 2, 29) + 0.25);
  EXPECT_EQ(f(u"Pic").AsBytes(), std::string("\xFF\xD8\xFF\0", 4));
}

TEST_F(SqliteSource, QueryColumnsWithoutDeclaredTypesTakeTheirValuesTypes) {
  // SQLite reports a declared type for a plain column but none for an expression, so for Twice or
  // Shout the values have to decide. Nada has nothing but nulls to go by and becomes a string. Id
  // / 1.0 forces real division, so Mixed is a float although its values are whole.
  auto ds = Open(
      "?sql=SELECT Id * 2 AS Twice, Price + 0 AS P, Name || '!' AS Shout, NULL AS Nada, "
      "Data AS D, Id / 1.0 AS Mixed FROM Items WHERE Id IS NOT NULL ORDER BY Id");
  EXPECT_EQ(FieldTypes(*ds),
            (std::vector<std::string>{"Twice:ftLargeint", "P:ftFloat", "Shout:ftString",
                                      "Nada:ftString", "D:ftBlob", "Mixed:ftFloat"}));
  // Ordered by Id, the row with -3 comes first: -3 * 2 is -6, and '' || '!' is "!". Its empty blob
  // reads as "", distinct from "<null>".
  EXPECT_EQ(CellTexts(*ds), (std::vector<std::vector<std::string>>{
                                {"-6", "1", "!", "<null>", "", "-3"},
                                {"2", "2.5", "Zoë!", "<null>", std::string("\0\x01", 2), "1"}}));
}

TEST_F(SqliteSource, ErrorsNameTheSource) {
  const std::string missing = (dir / "none.db").string();
  const std::string notDb = (dir / "text.sqlite").string();
  // The extension makes this a database source, so the failure comes from the content of the file
  // and not from its name.
  test::WriteFile(notDb, "this is no database, only some text that is long enough to matter");
  struct Case {
    std::string source, message;
  } cases[] = {
      {missing + "?table=M", missing + "?table=M: no such database file"},
      {notDb + "?table=M", notDb + "?table=M: file is not a database"},
      {db + "?table=Nope", db + "?table=Nope: no such table: Nope"},
      {db + "?sql=SELEC 1", db + "?sql=SELEC 1: near \"SELEC\": syntax error"},
      {db + "?sql=SELECT x FROM M; SELECT 1",
       db + "?sql=SELECT x FROM M; SELECT 1: ?sql= holds more than one statement"},
      {db + "?sql=DELETE FROM M",
       db + "?sql=DELETE FROM M: ?sql= must be a query that changes nothing"},
      {db, db + ": a database needs ?table=TABLE or ?sql=QUERY"},
      {db + "?table=M&sql=SELECT 1", db + "?table=M&sql=SELECT 1: give ?table= or ?sql=, not both"},
      {db + "?sql=SELECT 'x' AS v&master=A", db + "?sql=SELECT 'x' AS v&master=A: ?master= needs "
                                                  "?link=FIELD (or link=MASTERFIELD:DETAILFIELD)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_THROW_MSG(OpenDataSource(c.source, u"D", TFormatSettings()), EDataSourceError,
                     c.message);
  }
  // A stored text that is no value of the declared type names its cell.
  test::SqliteScript(db, "CREATE TABLE Bad (n INTEGER); INSERT INTO Bad VALUES (1), ('abc');");
  // SQLite keeps 'abc' as text even in an INTEGER column, so the mismatch shows up when the cell
  // is read. Rows count from 1: the good value 1 is row 1.
  EXPECT_THROW_MSG(Open("?table=Bad"), EDataSourceError,
                   db + "?table=Bad: row 2, column n: \"abc\" is not an integer");
}

// A table name is one identifier, whatever it holds: this one names no
// table, and the database stays as it was.
TEST_F(SqliteSource, TableNamesAreQuotedNotPasted) {
  EXPECT_EQ(QuoteSqlIdentifier("a\"b"), "\"a\"\"b\"");
  // The second name holds a quote meant to close the identifier early; doubled, it stays part of
  // the name. The message shows the name as it was given, without the quoting.
  for (const std::string name : {"M; DROP TABLE M", "M\"; DROP TABLE M; --"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW_MSG(Open("?table=" + name), EDataSourceError,
                     db + "?table=" + name + ": no such table: " + name);
  }
  // M still has its row, so neither DROP TABLE was run.
  EXPECT_EQ(CellTexts(*Open("?table=M")), (std::vector<std::vector<std::string>>{{"42"}}));
  // Quoting also lets any real name through.
  test::SqliteScript(db, "CREATE TABLE \"Order \"\"Details\"\"\" (x INTEGER);");
  // The table has no rows, so a count of 0 rather than an exception shows that the name was found.
  EXPECT_EQ(Open("?table=Order \"Details\"")->RecordCount(), 0);
}

}  // namespace
}  // namespace rtfreport
