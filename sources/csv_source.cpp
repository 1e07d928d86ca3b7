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
  int64_t bytes = 0;  // all its cells together, to reserve the text arena once
};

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
  int64_t CountRecords(CsvScanner& scanner);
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
    FColumns.push_back(std::move(column));
  } while (!cell.last);
}

// First pass: checks the shape of every record and sizes the columns, so
// the second pass fills storage that never has to grow.
int64_t CsvLoader::CountRecords(CsvScanner& scanner) {
  const int64_t expected = static_cast<int64_t>(FColumns.size());
  int64_t records = 0;
  CsvCell cell;
  while (!scanner.AtEnd()) {
    const int64_t line = scanner.Line();
    int64_t found = 0;
    do {
      FCellNumber = found + 1;
      scanner.Next(cell);
      if (found < expected) FColumns[found].bytes += static_cast<int64_t>(cell.raw.size());
      ++found;
    } while (!cell.last);
    if (found != expected) {
      Fail(line, std::min(found, expected) + 1,
           u"expected " + IntToStr(expected) + u" cells, found " + IntToStr(found));
    }
    ++records;
  }
  return records;
}

void CsvLoader::FillRecords(CsvScanner& scanner, TMemoryDataSet& dataSet) {
  CsvCell cell;
  std::u16string reason;
  while (!scanner.AtEnd()) {
    dataSet.Append();
    for (int32_t col = 0; col < static_cast<int32_t>(FColumns.size()); ++col) {
      FCellNumber = col + 1;
      scanner.Next(cell);
      std::string_view text = CsvScanner::Text(cell, FScratch);
      if (!StoreCellText(dataSet, col, FColumns[col].type, text, FBlobScratch, reason)) {
        Fail(cell.line, col + 1, reason);
      }
    }
  }
}

std::unique_ptr<TMemoryDataSet> CsvLoader::Load(std::u16string name, const TFormatSettings& fs) {
  try {
    CsvScanner scanner(FBytes);
    ReadHeader(scanner);
    CsvScanner body = scanner;
    const int64_t records = CountRecords(scanner);

    auto dataSet = std::make_unique<TMemoryDataSet>();
    dataSet->SetName(std::move(name));
    dataSet->SetFormatSettings(fs);
    for (auto& column : FColumns) dataSet->AddField(column.name, column.type);
    dataSet->Reserve(records);
    for (int32_t col = 0; col < static_cast<int32_t>(FColumns.size()); ++col) {
      // UTF-16 never needs more code units than UTF-8 has bytes.
      if (FieldKindOf(FColumns[col].type) == TFieldKind::fkText) {
        dataSet->ReserveData(col, FColumns[col].bytes);
      }
    }
    FillRecords(body, *dataSet);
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
  std::string bytes = ReadFileBytes(path);
  return ParseCsvDataSet(bytes, path, std::move(name), fs);
}

}  // namespace rtfreport
