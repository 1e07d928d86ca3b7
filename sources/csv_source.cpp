#include "sources/csv_source.h"

#include <algorithm>
#include <vector>

#include "platform/ustring.h"
#include "sources/cell_values.h"
#include "sources/csv_scanner.h"
#include "sources/file_bytes.h"
#include "sources/source_error.h"

namespace rtfreport {

namespace {

struct CsvColumn {
  std::u16string name;
  TFieldType type = TFieldType::ftString;
  TCellReading reading = TCellReading::crText;
};

// Records read ahead to size the storage.
constexpr int64_t kSampleRecords = 1000;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// One load: the scanner, the file name for messages and the columns.
class CsvLoader {
 public:
  CsvLoader(std::string_view bytes, const std::string& path) : FBytes(bytes), FPath(path) {}

  std::unique_ptr<TMemoryDataSet> Load(std::u16string name, const TFormatSettings& fs);

 private:
  void ReadHeader(CsvScanner& scanner);
  void ReserveFromSample(CsvScanner sample, TMemoryDataSet& dataSet) const;
  void FillRecords(CsvScanner& scanner, TMemoryDataSet& dataSet);
  [[noreturn]] void Fail(int64_t line, int64_t column, std::u16string_view reason) const {
    throw DataSourceError(FPath, line, column, reason);
  }

  std::string_view FBytes;
  const std::string& FPath;
  std::vector<CsvColumn> FColumns;
  std::string FScratch;
  std::string FBlobScratch;
  int64_t FCellNumber = 0;  // of the cell being scanned, for syntax errors
};

// header -> cell { "," cell } ; cell -> name [ ":" type ]
void CsvLoader::ReadHeader(CsvScanner& scanner) {
  if (scanner.AtEnd()) Fail(1, 1, u"the header row is missing");
  CsvCell cell;
  do {
    const int64_t number = FCellNumber = static_cast<int64_t>(FColumns.size()) + 1;
    scanner.Next(cell);
    std::string_view text = CsvScanner::Text(cell, FScratch);
    CsvColumn column;
    size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
      std::string_view typeName = TrimBlanks(text.substr(colon + 1));
      if (!FieldTypeFromName(typeName, column.type)) {
        Fail(cell.line, number, u"unknown type " + QuoteCell(typeName));
      }
      text = text.substr(0, colon);
    }
    text = TrimBlanks(text);
    if (text.empty()) Fail(cell.line, number, u"the column has no name");
    column.name = FromUtf8(text);
    column.reading = CellReadingOf(column.type);
    FColumns.push_back(std::move(column));
  } while (!cell.last);
}

// Sizes the storage from the first records, scaled to the whole file, so
// that it rarely grows while filling and holds little unused room after.
// Faults are left to the filling pass, which reports them in order.
void CsvLoader::ReserveFromSample(CsvScanner sample, TMemoryDataSet& dataSet) const {
  const int64_t expected = static_cast<int64_t>(FColumns.size());
  const size_t from = sample.Position();
  std::vector<int64_t> bytes(FColumns.size());
  int64_t records = 0;
  try {
    CsvCell cell;
    while (records < kSampleRecords && !sample.AtEnd()) {
      int64_t col = 0;
      do {
        sample.Next(cell);
        if (col < expected) bytes[col] += static_cast<int64_t>(cell.raw.size());
        ++col;
      } while (!cell.last);
      ++records;
    }
  } catch (const CsvSyntaxError&) {
  }
  const size_t sampled = sample.Position() - from;
  if (records == 0 || sampled == 0) return;
  // A little over the proportion, so that a sample of shorter records than
  // the rest does not make every column grow at the very end.
  const double scale =
      sample.AtEnd() ? 1.0 : 1.02 * static_cast<double>(FBytes.size() - from) / sampled;
  auto scaled = [scale](int64_t n) { return static_cast<int64_t>(n * scale) + 1; };
  dataSet.Reserve(scaled(records));
  for (int32_t col = 0; col < static_cast<int32_t>(FColumns.size()); ++col) {
    // UTF-16 never needs more code units than UTF-8 has bytes; decoding
    // with read-ahead wants a little room past the last text.
    if (FColumns[col].reading == TCellReading::crText) {
      dataSet.ReserveData(col, scaled(bytes[col]) + TMemoryDataSet::kReadAhead);
    }
  }
}

// One pass over the records, storing as it goes. A value that cannot be
// read is reported only after the rest of the file has been checked for
// its shape, so that a syntax fault or a record of the wrong length wins
// wherever it is, as when shapes were checked in a pass of their own.
void CsvLoader::FillRecords(CsvScanner& scanner, TMemoryDataSet& dataSet) {
  const int64_t expected = static_cast<int64_t>(FColumns.size());
  const CsvColumn* columns = FColumns.data();
  const char* const dataEnd = FBytes.data() + FBytes.size();
  CsvCell cell;
  std::u16string reason;
  bool storing = true;
  int64_t badLine = 0, badColumn = 0;
  while (!scanner.AtEnd()) {
    const int64_t line = scanner.Line();
    int64_t found = 0;
    do {
      FCellNumber = found + 1;
      scanner.Next(cell);
      if (storing && found < expected) {
        std::string_view text = CsvScanner::Text(cell, FScratch);
        if (columns[found].reading == TCellReading::crText) {
          // A cell is a view into the file unless it had "" pairs: then it
          // lies in the scratch text, which cannot be read past.
          if (!cell.escaped && static_cast<size_t>(dataEnd - (text.data() + text.size())) >=
                                   TMemoryDataSet::kReadAhead) {
            dataSet.AddStringUtf8ReadAhead(static_cast<int32_t>(found), text);
          } else {
            dataSet.AddStringUtf8(static_cast<int32_t>(found), text);
          }
        } else if (!AddCellText(dataSet, static_cast<int32_t>(found), columns[found].reading, text,
                                FBlobScratch, reason)) {
          storing = false;
          badLine = cell.line;
          badColumn = found + 1;
        }
      }
      ++found;
    } while (!cell.last);
    if (found != expected) {
      Fail(line, std::min(found, expected) + 1,
           u"expected " + IntToStr(expected) + u" cells, found " + IntToStr(found));
    }
  }
  if (!storing) Fail(badLine, badColumn, reason);
  dataSet.EndBulkRecords();
}

std::unique_ptr<TMemoryDataSet> CsvLoader::Load(std::u16string name, const TFormatSettings& fs) {
  try {
    CsvScanner scanner(FBytes);
    ReadHeader(scanner);

    auto dataSet = std::make_unique<TMemoryDataSet>();
    dataSet->SetName(std::move(name));
    dataSet->SetFormatSettings(fs);
    for (auto& column : FColumns) dataSet->AddField(column.name, column.type);
    ReserveFromSample(scanner, *dataSet);
    FillRecords(scanner, *dataSet);
    dataSet->First();
    return dataSet;
  } catch (const CsvSyntaxError& e) {
    Fail(e.line, FCellNumber, e.reason);
  }
}

}  // namespace

std::unique_ptr<TMemoryDataSet> ParseCsvDataSet(std::string_view bytes, const std::string& path,
                                                std::u16string name, const TFormatSettings& fs) {
  return CsvLoader(WithoutBom(bytes), path).Load(std::move(name), fs);
}

std::unique_ptr<TMemoryDataSet> LoadCsvDataSet(const std::string& path, std::u16string name,
                                               const TFormatSettings& fs) {
  const TFileBytes bytes(path);
  return ParseCsvDataSet(bytes.View(), path, std::move(name), fs);
}

}  // namespace rtfreport
