#include "sources/csv_source.h"

#include <string>
#include <vector>

#include "platform/date_time.h"
#include "sources/base64.h"
#include "sources/data_source.h"
#include "sources/source_error.h"
#include "tests/support/test_support.h"

namespace rtfreport {
namespace {

std::unique_ptr<TMemoryDataSet> Parse(const std::string& csv) {
  return ParseCsvDataSet(csv, "t.csv", u"T", TFormatSettings());
}

// Every cell of a string-only dataset, record by record.
std::vector<std::vector<std::u16string>> Cells(TMemoryDataSet& ds) {
  std::vector<std::vector<std::u16string>> rows;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    rows.emplace_back();
    for (int32_t i = 0; i < ds.FieldCount(); ++i) rows.back().push_back(ds.Fields(i).AsString());
  }
  return rows;
}

TEST(CsvSource, EveryTypeFromAFile) {
  test::ScratchDir dir;
  const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
  test::WriteFile(dir / "data.csv",
                  "\xEF\xBB\xBF"
                  "Name, Count:integer,Amount:number,Price:Currency,Active:boolean,"
                  "Born:date,Stamp:datetime,Note:memo,Data:blob,Pic:graphic\r\n"
                  "Zoë,-7,1234.5,12.5,yes,1899-12-29,2010-05-12T13:45:30.25,\"a\r\nb\","
                  "\"" +
                      EncodeBase64(png) +
                      "\",AQID\r\n"
                      ",,,,,,,,,\r\n");
  TFormatSettings fs;
  fs.DecimalSeparator = u',';
  auto ds = LoadCsvDataSet((dir / "data.csv").string(), u"Customers", fs);
  EXPECT_EQ(ds->Name(), u"Customers");
  ASSERT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(ds->RecNo(), 0);

  const TFieldType types[] = {TFieldType::ftString,   TFieldType::ftLargeint, TFieldType::ftFloat,
                              TFieldType::ftCurrency, TFieldType::ftBoolean,  TFieldType::ftDate,
                              TFieldType::ftDateTime, TFieldType::ftMemo,     TFieldType::ftBlob,
                              TFieldType::ftGraphic};
  ASSERT_EQ(ds->FieldCount(), 10);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(ds->Fields(i).DataType(), types[i]) << i;
  EXPECT_EQ(ds->Fields(1).FieldName(), u"Count");  // blanks around the name dropped

  EXPECT_EQ(ds->Fields(0).AsString(), u"Zoë");
  EXPECT_EQ(ds->Fields(1).AsInteger(), -7);
  EXPECT_EQ(ds->Fields(2).AsString(), u"1234,5");  // shown in the dataset's locale
  EXPECT_EQ(ds->Fields(3).AsCurrency(), 12.5);
  EXPECT_TRUE(ds->Fields(4).AsBoolean());
  EXPECT_EQ(ds->Fields(5).AsDateTime(), EncodeDate(1899, 12, 29));
  EXPECT_EQ(ds->Fields(6).AsDateTime(), EncodeDate(2010, 5, 12) + EncodeTime(13, 45, 30, 250));
  EXPECT_EQ(ds->Fields(7).AsString(), u"a\r\nb");
  EXPECT_EQ(ds->Fields(8).AsBytes(), png);
  EXPECT_EQ(ds->Fields(9).AsBytes(), "\x01\x02\x03");

  ds->Next();
  EXPECT_EQ(ds->Fields(0).AsString(), u"");
  EXPECT_FALSE(ds->Fields(0).IsNull());  // an empty string cell is a string
  EXPECT_FALSE(ds->Fields(7).IsNull());
  for (int32_t i : {1, 2, 3, 4, 5, 6, 8, 9}) EXPECT_TRUE(ds->Fields(i).IsNull()) << i;
}

TEST(CsvSource, QuotingAndLineEnds) {
  struct Row {
    const char* csv;
    std::vector<std::vector<std::u16string>> cells;
  } rows[] = {
      {"a,b\n1,2\n", {{u"1", u"2"}}},
      {"a,b\r\n1,2", {{u"1", u"2"}}},                     // no final line end
      {"a,b\r1,2\r3,4\r", {{u"1", u"2"}, {u"3", u"4"}}},  // lone CR ends records too
      {"a,b\n\"x,y\",\"say \"\"hi\"\"\"\n", {{u"x,y", u"say \"hi\""}}},
      {"a,b\n\"line\nnext\",\"\"\n", {{u"line\nnext", u""}}},
      {"a,b\n,\n", {{u"", u""}}},
      {"a,b\nsi\"de,\" lead\"\n", {{u"si\"de", u" lead"}}},  // a quote inside a plain cell is kept
      {"a,b\n1,2\n\n\r\n", {{u"1", u"2"}}},                  // line ends after the data ignored
      {"a\n\nx\n", {{u""}, {u"x"}}},                         // an empty line is one empty cell
      {"a,b\n", {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.csv);
    auto ds = Parse(r.csv);
    EXPECT_EQ(Cells(*ds), r.cells);
  }
}

TEST(CsvSource, ValueReadingIsLocaleFree) {
  auto ds = Parse(
      "I:integer,N:number,B:boolean,D:datetime\n"
      "+12,  -0.5 ,TRUE,2010-05-12 01:02:03\n"
      "9223372036854775807,1e3,No,1899-12-29T06:00:00\n"
      "-9223372036854775808,.25,0,2010-05-12T23:59:59.9\n"
      "0,0,1,2010-05-12\n");
  EXPECT_EQ(ds->Fields(0).AsInteger(), 12);
  EXPECT_EQ(ds->Fields(1).AsFloat(), -0.5);
  EXPECT_TRUE(ds->Fields(2).AsBoolean());
  EXPECT_EQ(ds->Fields(3).AsDateTime(), EncodeDate(2010, 5, 12) + EncodeTime(1, 2, 3, 0));
  ds->Next();
  EXPECT_EQ(ds->Fields(0).AsInteger(), INT64_MAX);
  EXPECT_EQ(ds->Fields(1).AsFloat(), 1000.0);
  EXPECT_FALSE(ds->Fields(2).AsBoolean());
  // Before 1899-12-30 the time still counts forward from midnight.
  EXPECT_EQ(ds->Fields(3).AsDateTime(), -1.25);
  ds->Next();
  EXPECT_EQ(ds->Fields(0).AsInteger(), INT64_MIN);
  EXPECT_EQ(ds->Fields(1).AsFloat(), 0.25);
  EXPECT_EQ(ds->Fields(3).AsDateTime(), EncodeDate(2010, 5, 12) + EncodeTime(23, 59, 59, 900));
  ds->Next();
  EXPECT_EQ(ds->Fields(3).AsDateTime(), EncodeDate(2010, 5, 12));  // a date alone is midnight
}

TEST(CsvSource, ErrorsNameFileLineAndCell) {
  struct Row {
    const char* csv;
    const char* message;
  } rows[] = {
      {"", "t.csv:1:1: the header row is missing"},
      {"\n\n", "t.csv:1:1: the header row is missing"},
      {"a,b:text\n", "t.csv:1:2: unknown type \"text\""},
      {"a,:number\n", "t.csv:1:2: the column has no name"},
      {"a,b\n1,2\n3\n", "t.csv:3:2: expected 2 cells, found 1"},
      {"a,b\n1,2,3\n", "t.csv:2:3: expected 2 cells, found 3"},
      {"a,b:integer\nx,1\ny,abc\n", "t.csv:3:2: \"abc\" is not an integer"},
      {"a,b:integer\nx,1.5\n", "t.csv:2:2: \"1.5\" is not an integer"},
      {"a,b:integer\nx,99999999999999999999\n",
       "t.csv:2:2: \"99999999999999999999\" is not an integer"},
      {"a:number\n\"1,5\"\n", "t.csv:2:1: \"1,5\" is not a number"},
      {"a:number\nnan\n", "t.csv:2:1: \"nan\" is not a number"},
      {"a:number\n+-1\n", "t.csv:2:1: \"+-1\" is not a number"},
      {"a:boolean\nmaybe\n", "t.csv:2:1: \"maybe\" is not a boolean"},
      {"a:date\n2010-02-30\n", "t.csv:2:1: \"2010-02-30\" is not a date (YYYY-MM-DD)"},
      {"a:date\n12.05.2010\n", "t.csv:2:1: \"12.05.2010\" is not a date (YYYY-MM-DD)"},
      {"a:datetime\n2010-05-12T25:00:00\n",
       "t.csv:2:1: \"2010-05-12T25:00:00\" is not a date and time (YYYY-MM-DDThh:mm:ss)"},
      {"a:datetime\n2010-05-12T10:00:00.1234\n",
       "t.csv:2:1: \"2010-05-12T10:00:00.1234\" is not a date and time (YYYY-MM-DDThh:mm:ss)"},
      {"a,b:blob\nx,\"QUJ\nD=\"\n", "t.csv:2:2: \"QUJ\nD=\" is not base64"},
      {"a,b:blob\nx,QQ=x\n", "t.csv:2:2: \"QQ=x\" is not base64"},
      {"a\n\"one\ntwo\n", "t.csv:2:1: quoted cell is not closed"},
      {"a,b\n\"x\"y,1\n", "t.csv:2:1: unexpected text after a closing quote"},
      // the line is the one the cell starts on, after a cell spanning lines
      {"a,b:integer\n\"x\ny\",z\n", "t.csv:3:2: \"z\" is not an integer"},
      {"a:number\n1234567890123456789012345678901234567890123x\n",
       "t.csv:2:1: \"1234567890123456789012345678901234567890...\" is not a number"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.csv);
    EXPECT_THROW_MSG(Parse(r.csv), EDataSourceError, r.message);
  }
}

TEST(CsvSource, ChoosingTheLoaderByExtension) {
  test::ScratchDir dir;
  test::WriteFile(dir / "upper.CSV", "a\nx\n");
  auto ds = LoadDataSetFile((dir / "upper.CSV").string(), u"A", TFormatSettings());
  EXPECT_EQ(ds->Fields(0).AsString(), u"x");

  const std::string txt = (dir / "data.txt").string();
  test::WriteFile(txt, "a\nx\n");
  EXPECT_THROW_MSG(LoadDataSetFile(txt, u"A", TFormatSettings()), EDataSourceError,
                   txt + ": unknown data file type (expected .csv or .json)");
  EXPECT_THROW(LoadDataSetFile((dir / "missing.csv").string(), u"A", TFormatSettings()),
               EFOpenError);
}

// The columns hold the customer list in little more room than its text:
// at most twice the file's size.
TEST(CsvSource, CompactStorage) {
  std::string csv =
      "CustomerID,CompanyName,ContactName,City,Country,Balance:number,"
      "Since:date,Active:boolean\r\n";
  for (int i = 0; i < 20000; ++i) {
    csv += "C" + std::to_string(1000000 + i) + ",Back\\slash Müller AG,José Gómez,Zürich," +
           "Schweiz," + std::to_string(i * 7 % 100000) + ".25,2001-02-03," +
           (i % 3 ? "true" : "false") + "\r\n";
  }
  auto ds = Parse(csv);
  ASSERT_EQ(ds->RecordCount(), 20000);
  EXPECT_LE(ds->MemoryUsed(), 2 * static_cast<int64_t>(csv.size()));
  ds->Last();
  EXPECT_EQ(ds->Fields(2).AsString(), u"José Gómez");
  EXPECT_EQ(ds->Fields(5).AsFloat(), 19999 * 7 % 100000 + 0.25);
}

}  // namespace
}  // namespace rtfreport
