/*
 * Checks how a data source text is split into a kind, a location and parameters, and how passwords
 * are kept out of what is displayed. ParseSourceText takes the kind from the file extension, in
 * whatever letter case, or from the URI scheme, and throws EDataSourceError for texts that make no
 * usable source. WithoutPassword gives the form fit for showing, and the parser's messages use
 * that form too.
 */
#include "support/test_support.h"
#include <rtfreport/sources/source_error.h>
#include <rtfreport/sources/source_text.h>

namespace rtfreport {
namespace {

TEST(SourceText, KindsAndParameters) {
  TSourceText s =
      ParseSourceText("data/Shop.SQLite3?table=Order Details&master=Orders&link=Id:OrderId");
  EXPECT_EQ(s.kind, TSourceKind::skSqlite);
  EXPECT_EQ(s.location, "data/Shop.SQLite3");
  EXPECT_EQ(*s.table, "Order Details");
  EXPECT_EQ(*s.master, "Orders");
  EXPECT_EQ(*s.link, "Id:OrderId");
  EXPECT_FALSE(s.sql);

  // A query keeps its "%" and its "&" that start no parameter.
  s = ParseSourceText("x.db?sql=SELECT a FROM t WHERE b LIKE 'A%' AND c = 'x&y'&master=M&link=a");
  // The query runs on until an "&" that begins a known parameter: "&y'" is not one and stays in
  // the text, while "&master=" ends it.
  EXPECT_EQ(*s.sql, "SELECT a FROM t WHERE b LIKE 'A%' AND c = 'x&y'");
  EXPECT_EQ(*s.master, "M");

  EXPECT_EQ(ParseSourceText("n.MDB?table=T").kind, TSourceKind::skAccess);
  EXPECT_EQ(ParseSourceText("n.accdb?table=T").kind, TSourceKind::skAccess);
  EXPECT_EQ(ParseSourceText("c.csv").kind, TSourceKind::skCsv);
  EXPECT_EQ(ParseSourceText("c.Json?master=M&link=K").kind, TSourceKind::skJson);

  // A URI keeps its own parameters for the connection; ours are taken out.
  s = ParseSourceText("postgresql://ann:s3cret@/shop?host=/tmp/pg&table=Orders&sslmode=disable");
  EXPECT_EQ(s.kind, TSourceKind::skPostgres);
  // The location is what the connection needs, so it keeps the password, host and sslmode and
  // loses just table. The shown text is the reverse: table stays and the password goes.
  EXPECT_EQ(s.location, "postgresql://ann:s3cret@/shop?host=/tmp/pg&sslmode=disable");
  EXPECT_EQ(s.shown, "postgresql://ann@/shop?host=/tmp/pg&table=Orders&sslmode=disable");
  EXPECT_EQ(s.passwords, std::vector<std::string>{"s3cret"});
  EXPECT_EQ(*s.table, "Orders");
}

TEST(SourceText, PasswordsAreRemovedFromWhatIsShown) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://u:pw@host:5432/db?table=t", "postgresql://u@host:5432/db?table=t"},
      {"postgres://u:p@ss@host/db?sql=SELECT 1", "postgres://u@host/db?sql=SELECT 1"},
      {"postgresql://host/db?user=u&password=pw&table=t", "postgresql://host/db?user=u&table=t"},
      {"postgresql://u@host/db?table=t", "postgresql://u@host/db?table=t"},
      {"postgresql:///db?host=/tmp/a:b&table=t", "postgresql:///db?host=/tmp/a:b&table=t"},
  };
  // In "u:p@ss@host" the password reaches to the last "@", so cutting at the first would leave
  // "ss" on show. The colon in "/tmp/a:b" follows no user name and must stay.
  for (const auto& [text, shown] : cases) EXPECT_EQ(WithoutPassword(text), shown) << text;
  // The message quotes the source without "pw", since error texts are shown as well.
  EXPECT_THROW_MSG(ParseSourceText("postgresql://u:pw@h/db"), EDataSourceError,
                   "postgresql://u@h/db: a database needs ?table=TABLE or ?sql=QUERY");
}

TEST(SourceText, Errors) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.txt",
       "a.txt: unknown data source type (expected .csv, .json, .db, .sqlite, .sqlite3, "
       ".mdb, .accdb or a postgresql:// URI)"},
      {"a.csv?table=T", "a.csv?table=T: ?table= and ?sql= are for database sources"},
      {"a.csv?sheet=1", "a.csv?sheet=1: unknown parameter 'sheet' (table, sql, master or link)"},
      {"a.mdb?sql=SELECT 1",
       "a.mdb?sql=SELECT 1: an Access database is read by ?table=, not ?sql="},
      {"a.mdb", "a.mdb: an Access database needs ?table=TABLE"},
      {"a.db?table=", "a.db?table=: ?table= names no table"},
      {"a.db?table=A&table=B", "a.db?table=A&table=B: ?table= is given twice"},
      {"a.csv?master=M&link=:K",
       "a.csv?master=M&link=:K: ?link= expects FIELD or MASTERFIELD:DETAILFIELD"},
  };
  for (const auto& [text, message] : cases)
    EXPECT_THROW_MSG(ParseSourceText(text), EDataSourceError, message);
}

}  // namespace
}  // namespace rtfreport
