#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/platform/date_time.h>
#include <rtfreport/sources/base64.h>
#include <rtfreport/sources/cell_values.h>
#include <rtfreport/sources/csv_source.h>
#include <rtfreport/sources/data_source.h>
#include <rtfreport/sources/source_error.h>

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

// Cells that straddle the scanner's 64-byte blocks and the decoder's
// 16-byte ones: each shape is moved through every offset of a block by a
// plain cell in front of it, under each kind of line end. A short record
// after it checks the line count.
TEST(CsvSource, CellsAcrossBlockBoundaries) {
  struct Shape {
    std::string cells;
    std::vector<std::u16string> texts;
  } shapes[] = {
      {"\"a,b\"\"c\r\nd\",Zo\xC3\xAB", {u"a,b\"c\r\nd", u"Zoë"}},
      {"\"\",\"\"\"\"", {u"", u"\""}},
      {"\"x\ny\nz\",", {u"x\ny\nz", u""}},
      {"\xF0\x9F\x98\x80\xC3\xA9\xE2\x82\xAC,\xFF\xE2\x82",
       {u"\U0001F600é€", u"\uFFFD\uFFFD\uFFFD"}},
      {"0123456789abcdefghij,\"0123456789abcdefghij\"",
       {u"0123456789abcdefghij", u"0123456789abcdefghij"}},
  };
  for (const char* end : {"\n", "\r\n", "\r"}) {
    for (const auto& shape : shapes) {
      const int64_t breaks = std::count(shape.cells.begin(), shape.cells.end(), '\n');
      for (size_t shift = 0; shift < 80; ++shift) {
        const std::string front(shift, 'p');
        const std::string csv =
            "P,A,B" + std::string(end) + front + "," + shape.cells + end + "q,\"r\",";
        SCOPED_TRACE(testing::Message() << "shift " << shift << " end " << (end[0] == '\r')
                                        << (end[1] == '\n') << ": " << shape.cells);
        auto ds = Parse(csv);
        const std::u16string p = FromUtf8(front);
        EXPECT_EQ(Cells(*ds), (std::vector<std::vector<std::u16string>>{
                                  {p, shape.texts[0], shape.texts[1]}, {u"q", u"r", u""}}));
        EXPECT_THROW_MSG(Parse(csv + end + "s,t"), EDataSourceError,
                         "t.csv:" + std::to_string(4 + breaks) + ":3: expected 3 cells, found 2");
      }
    }
  }
}

// Numbers of the common shape take a quicker way than the general reader;
// both must give the double from_chars gives, to the bit.
TEST(CsvSource, NumbersReadExactly) {
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "+0",
                                    "0.0",
                                    "-0.0",
                                    ".5",
                                    "-.5",
                                    "+.25",
                                    "8356.10",
                                    "00012.50",
                                    "1",
                                    "-1",
                                    "0.1",
                                    "0.2",
                                    "0.3",
                                    "123456789012345678",
                                    "1234567890123456789",
                                    "9007199254740992",
                                    "9007199254740993",
                                    "9007199254740991.5",
                                    "900719925474099.25",
                                    "0.000000000000000000001",
                                    "0.0000000000000000000001",
                                    "0.00000000000000000000001",
                                    "4503599627370497.5",
                                    "1.7976931348623157",
                                    "2.2250738585072014",
                                    "99999.99",
                                    "12345678901234567890",
                                    "1.",
                                    "1e3",
                                    "-1.5E-3",
                                    "0.30000000000000004"};
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Up to 19 digits with the point anywhere, sometimes signed.
    std::string digits = std::to_string(random() % 10000000000000000000ull);
    digits.resize(1 + random() % digits.size());
    const size_t point = random() % (digits.size() + 1);
    std::string text = (random() % 4 == 0 ? "-" : "") + digits.substr(0, point);
    if (point < digits.size()) text += "." + digits.substr(point);
    texts.push_back(text);
  }
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    double expected = 0;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), expected);
    ASSERT_TRUE(ec == std::errc() && end == text.data() + text.size());
    double value = 0;
    ASSERT_TRUE(ParseNumber(text, value));
    uint64_t bits = 0, expectedBits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::memcpy(&expectedBits, &expected, sizeof bits);
    EXPECT_EQ(bits, expectedBits) << value << " vs " << expected;
  }
  // And through a whole file, where cells are views into it.
  std::string csv = "N:number\n";
  for (size_t i = 0; i < 300; ++i) csv += texts[i] + "\n";
  auto ds = Parse(csv);
  for (size_t i = 0; i < 300; ++i, ds->Next()) {
    double value = 0;
    ParseNumber(texts[i], value);
    EXPECT_EQ(std::signbit(ds->Fields(0).AsFloat()), std::signbit(value)) << texts[i];
    EXPECT_EQ(ds->Fields(0).AsFloat(), value) << texts[i];
  }
}

// Dates in a file are read on a path of their own; it must agree with the
// platform's date encoding on every day of years that test the leap rules,
// and refuse what it refuses.
TEST(CsvSource, DatesAgreeWithTheCalendar) {
  std::string csv = "D:date\n";
  std::vector<double> expected;
  std::vector<std::string> refused;
  for (int year : {1, 4, 100, 400, 1899, 1900, 2000, 2023, 2024, 2100, 9999}) {
    for (int month = 0; month <= 13; ++month) {
      for (int day = 0; day <= 32; ++day) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
        double value = 0;
        if (TryEncodeDate(year, month, day, value)) {
          csv += std::string(text) + "\n";
          expected.push_back(value);
        } else if (day % 3 == 0 || day >= 28 || month == 0 || month == 13) {
          refused.push_back(text);
        }
      }
    }
  }
  auto ds = Parse(csv);
  ASSERT_EQ(ds->RecordCount(), static_cast<int64_t>(expected.size()));
  for (double value : expected) {
    EXPECT_EQ(ds->Fields(0).AsDateTime(), value);
    ds->Next();
  }
  for (const auto& text : refused) {
    EXPECT_THROW_MSG(Parse("D:date\n2001-01-01\n" + text + "\n"), EDataSourceError,
                     "t.csv:3:1: \"" + text + "\" is not a date (YYYY-MM-DD)");
  }
}

// The file is read in one pass, but a fault in the shape of the file is
// still reported before a bad value that comes earlier.
TEST(CsvSource, ShapeFaultsWinOverEarlierBadValues) {
  struct Row {
    const char* csv;
    const char* message;
  } rows[] = {
      {"a:integer,b\nx,1\n2,3\n4\n", "t.csv:4:2: expected 2 cells, found 1"},
      {"a:integer,b\nx,1,5\n", "t.csv:2:3: expected 2 cells, found 3"},
      {"a:integer,b\nx,1\n\"4\"5,1\n", "t.csv:3:1: unexpected text after a closing quote"},
      {"a:integer,b\nx,1\n2,\"3\n", "t.csv:3:2: quoted cell is not closed"},
      {"a:integer,b\n1,1\nx,1\ny,2\n", "t.csv:3:1: \"x\" is not an integer"},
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

  // Storage is sized from the first records; records that differ from
  // them later must not leave it much bigger than what it holds (UTF-16
  // units, an end offset per text and a double per number), either way.
  for (bool longFirst : {false, true}) {
    std::string skewed = "A,B:number\n";
    int64_t units = 0;
    for (int i = 0; i < 6000; ++i) {
      const std::string text = (i < 2000) == longFirst ? std::string(60, 'x') : "x";
      skewed += text + "," + std::to_string(i) + "\n";
      units += static_cast<int64_t>(text.size());
    }
    auto skewedSet = Parse(skewed);
    ASSERT_EQ(skewedSet->RecordCount(), 6000);
    const int64_t held = 2 * units + 6000 * (4 + 8);
    EXPECT_LE(skewedSet->MemoryUsed(), held + held / 4 + 1024) << longFirst;
    skewedSet->Last();
    EXPECT_EQ(skewedSet->Fields(0).AsString().size(), longFirst ? 1u : 60u);
  }
}

constexpr size_t kOneThread = std::string::npos;

// What a load gives, one line per record with every cell spelled out
// (doubles by their bits, nulls marked), or the error it raised.
template <typename Load>
std::vector<std::string> Outcome(Load load) {
  std::vector<std::string> rows;
  std::unique_ptr<TMemoryDataSet> ds;
  try {
    ds = load();
  } catch (const Exception& e) {
    return {std::string(e.ClassName()) + ": " + e.what()};
  }
  std::string head;
  for (int32_t i = 0; i < ds->FieldCount(); ++i) {
    head += ToUtf8(ds->Fields(i).FieldName()) + ":" +
            std::to_string(static_cast<int>(ds->Fields(i).DataType())) + "|";
  }
  rows.push_back(head);
  for (ds->First(); !ds->Eof(); ds->Next()) {
    std::string row;
    for (int32_t i = 0; i < ds->FieldCount(); ++i) {
      const TField& f = ds->Fields(i);
      if (f.IsNull()) {
        row += "<null>|";
        continue;
      }
      switch (FieldKindOf(f.DataType())) {
        case TFieldKind::fkFloat: {
          uint64_t bits = 0;
          const double value = f.AsFloat();
          std::memcpy(&bits, &value, sizeof bits);
          row += std::to_string(bits);
          break;
        }
        case TFieldKind::fkInteger:
          row += std::to_string(f.AsInteger());
          break;
        case TFieldKind::fkBoolean:
          row += f.AsBoolean() ? "T" : "F";
          break;
        case TFieldKind::fkBytes:
          row += "#" + f.AsBytes();
          break;
        default:
          row += "'" + ToUtf8(f.AsString());
          break;
      }
      row += "|";
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> Outcome(const std::string& csv, size_t splitNear, bool* joined = nullptr) {
  return Outcome([&] {
    return ParseCsvDataSetSplit(csv, "t.csv", u"T", TFormatSettings(), splitNear, joined);
  });
}

// The first difference between two outcomes, or empty when they agree.
std::string Difference(const std::vector<std::string>& expected,
                       const std::vector<std::string>& got) {
  for (size_t i = 0; i < std::max(expected.size(), got.size()); ++i) {
    const std::string e = i < expected.size() ? expected[i] : "<none>";
    const std::string g = i < got.size() ? got[i] : "<none>";
    if (e != g) return "line " + std::to_string(i) + ": expected [" + e + "] got [" + g + "]";
  }
  return "";
}

// `count` records from `record(i)`, after `header`.
template <typename Record>
std::string Records(const std::string& header, int count, Record record) {
  std::string csv = header;
  for (int i = 0; i < count; ++i) csv += record(i);
  return csv;
}

// Mostly quoted cells with line breaks and "" pairs, so that many split
// points fall inside quotes; nulls every few records across more than one
// word of the null bitmaps; UTF-8 text; CRLF.
std::string QuotedNotes(int count, std::vector<int> badValuesAt, int shortRecordAt) {
  return Records("Id:integer,Note,Amount:number,Zo\xC3\xAB\r\n", count, [=](int i) {
    std::string note = i % 3 == 0   ? "\"line\r\nbreak \"\"q\"\"\n\""
                       : i % 3 == 1 ? "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
                                    : "";
    const bool bad = std::find(badValuesAt.begin(), badValuesAt.end(), i) != badValuesAt.end();
    std::string amount = bad          ? "abc" + std::to_string(i)
                         : i % 4 == 0 ? ""
                                      : std::to_string(i) + ".1";
    if (i == shortRecordAt) return std::to_string(i) + "," + note + "\r\n";
    return std::to_string(i) + "," + note + "," + amount + ",\"" + std::to_string(i) + "\"\r\n";
  });
}

// Every kind of line end, also inside quotes; typed columns with nulls.
std::string MixedLineEnds(int count) {
  const char* const ends[] = {"\n", "\r", "\r\n"};
  return Records("T,B:boolean,D:date,X:blob\n", count, [&](int i) {
    std::string text =
        i % 5 == 0 ? std::string("\"a") + ends[i % 3] + "b\"" : "t" + std::to_string(i);
    return text + "," +
           (i % 3 == 0 ? ""
            : i % 2    ? "yes"
                       : "false") +
           "," + (i % 7 == 0 ? "" : "2024-02-" + std::to_string(10 + i % 19)) + "," +
           (i % 2 ? "AQID" : "") + ends[(i / 3) % 3];
  });
}

// For every point the second half could start near, in files that show one
// way the halves meet, the two-thread load gives exactly what the one-
// thread load gives: records, values and nulls, or the same error.
TEST(CsvSourceInTwoHalves, EverySplitPointGivesTheOneThreadLoad) {
  std::string blankLines = Records("A\n", 40, [](int i) {
    return i % 4 == 0 ? "\n" : i % 4 == 1 ? "\r\n\r\n" : "x" + std::to_string(i) + "\r\n";
  });
  const struct {
    const char* what;
    std::string csv;
  } fixtures[] = {
      {"quoted cells", QuotedNotes(90, {}, -1)},
      {"bad value early, short record late", QuotedNotes(90, {3}, 85)},
      {"short record early, bad value late", QuotedNotes(90, {85}, 3)},
      {"bad values early and late", QuotedNotes(90, {4, 85}, -1)},
      {"bad value late only", QuotedNotes(90, {70}, -1)},
      {"mixed line ends", MixedLineEnds(120)},
      {"empty lines are records", blankLines + "\n\r\n"},
      {"quote left open at the end", QuotedNotes(60, {2}, -1) + "61,\"open\r\n"},
      {"text after a closing quote late", QuotedNotes(60, {2}, -1) + "61,\"x\"y,1,2\r\n"},
      {"byte order mark", "\xEF\xBB\xBF" + MixedLineEnds(30)},
  };
  for (const auto& fixture : fixtures) {
    SCOPED_TRACE(fixture.what);
    const auto expected = Outcome(fixture.csv, kOneThread);
    int joined = 0;
    for (size_t near = 0; near <= fixture.csv.size(); ++near) {
      bool wasJoined = false;
      const std::string difference = Difference(expected, Outcome(fixture.csv, near, &wasJoined));
      ASSERT_EQ(difference, "") << "split near " << near;
      joined += wasJoined;
    }
    // The second thread's work was used, not only thrown away.
    EXPECT_GT(joined, 0);
  }
}

// The error a one-thread load gives names its line; in the second half the
// lines are counted on from the first. Fixtures put the fault in the very
// first record of the second half, split right before it.
TEST(CsvSourceInTwoHalves, FaultsInTheSecondHalfKeepTheirPlace) {
  const std::string head = "A:integer,B\n1,\"x\ny\"\r\n2,z\n";  // lines 1 to 4
  struct Row {
    std::string second;
    const char* message;
  } rows[] = {
      {"q,1\n", "t.csv:5:1: \"q\" is not an integer"},
      {"3,1,2\n", "t.csv:5:3: expected 2 cells, found 3"},
      {"3,\"\"\"a\"b\n", "t.csv:5:2: unexpected text after a closing quote"},
      {"\"3\n\n", "t.csv:5:1: quoted cell is not closed"},
      {"3,4\n5\n", "t.csv:6:2: expected 2 cells, found 1"},
      {"3,4\n\n5,6\n", "t.csv:6:2: expected 2 cells, found 1"},  // an empty line is a record
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.second);
    const std::string csv = head + r.second;
    bool joined = false;
    // Near the line end that closes the head.
    EXPECT_THROW_MSG(
        ParseCsvDataSetSplit(csv, "t.csv", u"T", TFormatSettings(), head.size() - 1, &joined),
        EDataSourceError, r.message);
    EXPECT_TRUE(joined);
  }
}

// Files above the size where loads take two threads (when there are two
// cores): the same records and errors as one thread gives.
TEST(CsvSourceInTwoHalves, LargeFilesLoadAlike) {
  const auto large = [](std::vector<int> badValuesAt, int shortRecordAt) {
    return QuotedNotes(50000, std::move(badValuesAt), shortRecordAt);
  };
  const struct {
    const char* what;
    std::string csv;
  } files[] = {
      {"clean", large({}, -1)},
      {"bad value early, short record late", large({10}, 49990)},
      {"bad value late", large({49990}, -1)},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.what);
    ASSERT_GT(file.csv.size(), size_t{1} << 20);
    const auto expected = Outcome(file.csv, kOneThread);
    EXPECT_EQ(Difference(expected, Outcome([&] { return Parse(file.csv); })), "");
    bool joined = false;
    EXPECT_EQ(Difference(expected, Outcome(file.csv, file.csv.size() / 2, &joined)), "");
    EXPECT_TRUE(joined);
  }
  auto ds = Parse(files[0].csv);
  EXPECT_LE(ds->MemoryUsed(), 2 * static_cast<int64_t>(files[0].csv.size()));
}

}  // namespace
}  // namespace rtfreport
