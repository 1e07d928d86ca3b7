/*
 * Runs the PostgreSQL data source against a live server and checks what a report sees of it: field
 * types, values, nulls, error texts and pictures. The suite starts the server and fills its tables
 * once, and the tests open datasets on it by adding parameters to its URI. They share one
 * database, so a test may add tables of its own but must leave t and M as the setup made them.
 * Without a usable server the test bodies do not run.
 */
#include "support/db_support.h"
#include "support/picture_samples.h"
#include "support/postgres_server.h"
#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/date_time.h>
#include <rtfreport/platform/picture.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/sources/data_source.h>
#include <rtfreport/sources/postgres_source.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// One server for the tests of this file.
class Postgres : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new test::PostgresServer();
    // Nothing can be created without a URI. The object is kept, because SetUp asks it for the
    // reason.
    if (server->Uri().empty()) return;
    // The first row fills every column, the second is all null, and the third leaves the unlisted
    // columns null. The quotes around "M" keep its capital, since PostgreSQL folds unquoted names
    // to lower case.
    server->Exec(R"(
      CREATE TABLE t (i integer, b bigint, s smallint, r real, d double precision,
        n numeric(10,2), m money, v varchar(10), tx text, bo boolean, da date, ts timestamp,
        tz timestamptz, by bytea, pic bytea, u uuid);
      INSERT INTO t VALUES (1, 9000000000, -2, 1.5, 0.1, 1234.56, 1234.5, 'Zoë', 'long', true,
        '2024-02-29', '2024-02-29 13:45:30', '2024-02-29 06:00:00+00', '\x0001',
        '\x89504e470d0a1a0a00', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11');
      INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
        NULL, NULL, NULL, NULL, NULL);
      INSERT INTO t (i, m, bo, pic) VALUES (3, -0.5, false, '\xffd8ff');
      CREATE TABLE "M" (x integer);
      INSERT INTO "M" VALUES (42);)");
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    // An absent server skips the test; any other reason for an empty URI fails it, so a server
    // that breaks is not mistaken for one that is not there.
    if (server->Uri().empty()) {
      if (server->Absent()) GTEST_SKIP() << server->Problem();
      FAIL() << server->Problem();
    }
  }
  // The query starts with "&" because it continues the parameter list of the server's URI.
  std::unique_ptr<TDataSet> Open(const std::string& query) {
    return OpenDataSource(server->Uri() + query, u"D", TFormatSettings());
  }
  static test::PostgresServer* server;
};
test::PostgresServer* Postgres::server = nullptr;

TEST_F(Postgres, ColumnTypesBecomeFieldTypesAndNullsStayNull) {
  auto ds = Open("&table=t");
  // by and pic are both bytea columns yet expect ftBlob and ftGraphic, so the column type alone
  // cannot decide the field type.
  EXPECT_EQ(
      test::FieldTypes(*ds),
      (std::vector<std::string>{"i:ftLargeint", "b:ftLargeint", "s:ftLargeint", "r:ftFloat",
                                "d:ftFloat", "n:ftFloat", "m:ftCurrency", "v:ftString",
                                "tx:ftString", "bo:ftBoolean", "da:ftDate", "ts:ftDateTime",
                                "tz:ftDateTime", "by:ftBlob", "pic:ftGraphic", "u:ftString"}));
  ASSERT_EQ(ds->RecordCount(), 3);
  ds->First();
  // The field reads the dataset's current row, so the same lambda serves again after each Next.
  auto f = [&](const char16_t* name) -> TField& { return *ds->FindField(name); };
  // 9000000000 does not fit in 32 bits, so a narrowed value would show here.
  EXPECT_EQ(f(u"b").AsInteger(), 9000000000);
  EXPECT_EQ(f(u"s").AsInteger(), -2);
  EXPECT_EQ(f(u"r").AsFloat(), 1.5);
  EXPECT_EQ(f(u"d").AsFloat(), 0.1);
  EXPECT_EQ(f(u"n").AsFloat(), 1234.56);
  EXPECT_EQ(f(u"m").AsCurrency(), 1234.5);
  EXPECT_EQ(f(u"v").AsString(), u"Zoë");
  EXPECT_TRUE(f(u"bo").AsBoolean());
  EXPECT_EQ(f(u"da").AsDateTime(), EncodeDate(2024, 2, 29));
  // 13:45:30 is 49530 of 86400 seconds, a fraction with no exact binary form, hence the tolerant
  // comparison. Six hours is exactly 0.25 and can be compared for equality.
  EXPECT_DOUBLE_EQ(f(u"ts").AsDateTime(),
                   EncodeDate(2024, 2, 29) + (13 * 3600 + 45 * 60 + 30) / 86400.0);
  EXPECT_EQ(f(u"tz").AsDateTime(), EncodeDate(2024, 2, 29) + 0.25);  // the session is in UTC
  // The length is given because the value starts with a zero byte, where a plain C string would
  // end.
  EXPECT_EQ(f(u"by").AsBytes(), std::string("\0\x01", 2));
  EXPECT_EQ(f(u"u").AsString(), u"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
  ds->Next();
  for (int32_t i = 0; i < ds->FieldCount(); ++i)
    EXPECT_TRUE(ds->Fields(i).IsNull()) << ToUtf8(ds->Fields(i).FieldName());
  ds->Next();
  EXPECT_EQ(f(u"m").AsCurrency(), -0.5);
  EXPECT_FALSE(f(u"bo").AsBoolean());

  // The filter leaves i = 1 and i = 3, doubled to 2 and 6. The third row's v is null, and null
  // joined with '!' stays null.
  EXPECT_EQ(test::CellTexts(*Open("&sql=SELECT i * 2 AS twice, v || '!' AS shout FROM t "
                                  "WHERE i IS NOT NULL ORDER BY i")),
            (Rows{{"2", "Zoë!"}, {"6", "<null>"}}));
}

TEST_F(Postgres, ErrorsNameTheSourceAndNothingIsWritten) {
  const std::string uri = server->Uri();
  // Both URIs are rebuilt from "host=" onwards. The message must keep the user name but leave the
  // password out.
  const std::string withPassword =
      "postgresql://rtf:s3cret@/postgres?" + uri.substr(uri.find("host="));
  const std::string shown = "postgresql://rtf@/postgres?" + uri.substr(uri.find("host="));
  // Each message is the source as shown, a colon and the server's text. A table name is quoted as
  // one identifier, so "M; DROP TABLE ..." is looked up as a single odd name. A DELETE fails on
  // the read-only transaction, and two commands fail because a prepared statement takes one.
  const std::pair<std::string, std::string> cases[] = {
      {uri + "&table=nope", uri + "&table=nope: relation \"nope\" does not exist"},
      {withPassword + "&table=nope", shown + "&table=nope: relation \"nope\" does not exist"},
      {uri + "&table=M; DROP TABLE \"M\"",
       uri + "&table=M; DROP TABLE \"M\": relation \"M; DROP TABLE \"M\"\" does not exist"},
      {uri + "&sql=SELEC 1", uri + "&sql=SELEC 1: syntax error at or near \"SELEC\""},
      {uri + "&sql=DELETE FROM \"M\"",
       uri + "&sql=DELETE FROM \"M\": cannot execute DELETE in a read-only transaction"},
      {uri + "&sql=SELECT 1; DROP TABLE \"M\"",
       uri + "&sql=SELECT 1; DROP TABLE \"M\": cannot insert multiple commands into a prepared "
             "statement"},
  };
  for (const auto& [source, message] : cases)
    EXPECT_THROW_MSG(OpenDataSource(source, u"D", TFormatSettings()), EDataSourceError, message);
  // The row is still there, so neither the DELETE nor the DROP took effect.
  EXPECT_EQ(test::CellTexts(*Open("&table=M")), (Rows{{"42"}}));
}

// A text column holding a picture's path prints the picture under FIMG, as
// a CSV cell does; a bytea picture column stays the picture's bytes.
TEST_F(Postgres, FimgOnATextColumnPrintsThePictureItsPathNames) {
  test::ScratchDir dir;
  test::WriteFile(dir / "ann.png", test::MakePng(8, 4));
  // Ann's path names a real file, Bob's is empty, and Cy's names a file that was not written and
  // starts with a space. The message expected for Cy has the path without that space.
  server->Exec(
      "CREATE TABLE badges (name text, picture text, photo bytea);"
      "INSERT INTO badges VALUES ('Ann', '" +
      (dir / "ann.png").string() + "', NULL), ('Bob', '', NULL), ('Cy', ' " +
      (dir / "gone.png").string() + "', decode(repeat('41', 40), 'hex'));");
  auto badges = Open("&sql=SELECT * FROM badges ORDER BY name");
  // The template finds the dataset by this name, in SCAN(B) as well as in B.picture.
  badges->SetName(u"B");
  VUdORO report;
  report.SetTemplateBuffer(
      test::PipeTemplate("|SCAN(B)|[|B.name|: |FIMG(B.picture)|]\\par\n|ENDSCAN|"));
  TMemoryStream out;
  TDataSet* dataSets[] = {badges.get()};
  report.ExecuteStream(dataSets, out);
  const std::string rtf = out.Bytes();
  EXPECT_NE(rtf.find("Ann: {\\pict"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("Bob: ]"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("Cy: #Can't load file " + (dir / "gone.png").string() + "]"),
            std::string::npos)
      << rtf;
  // Only Cy has a photo, 40 letters A. They are taken as picture data and not as a path, so the
  // run throws where a bad path only printed a message.
  report.SetTemplateBuffer(test::PipeTemplate("|SCAN(B)||FIMG(B.photo)||ENDSCAN|"));
  EXPECT_THROW(report.ExecuteStream(dataSets, out), EInvalidGraphic);
}

}  // namespace
}  // namespace rtfreport
