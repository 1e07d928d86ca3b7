#include <algorithm>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include <rtfreport/sources/csv_source.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/cell_values.h>
#include <rtfreport/sources/csv_scanner.h>
#include <rtfreport/sources/file_bytes.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {

namespace {

struct CsvColumn {
  std::u16string name;
  TFieldType type = TFieldType::ftString;
  TCellReading reading = TCellReading::crText;
};

// A fault at a place in the data, its line counted from where the scanner
// that found it started.
struct CsvFault {
  int64_t line;
  int64_t column;
  std::u16string reason;
};

// Records read ahead to size the storage.
constexpr int64_t kSampleRecords = 1000;

// From this size on, the records are read in two halves at once when a
// second core is free. Two threads overtake one at about 300 KB of typical
// data (csv_load_bench); below that, starting a thread and the second
// half's own storage cost about what the second core saves. Twice that
// keeps a clear gain for the risk that the other core is busy.
constexpr size_t kSplitFrom = size_t{512} << 10;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The cores this process may run on.
unsigned UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

// Reads records into a dataset in bulk, over a whole file or a stretch of
// it. A value that cannot be read is kept aside (BadValue) and reported
// only after the rest of the file has been checked for its shape, so that
// a syntax fault or a record of the wrong length wins wherever it is, as
// when shapes were checked in a pass of their own.
class CsvRecordReader {
 public:
  CsvRecordReader(std::string_view bytes, const std::vector<CsvColumn>& columns)
      : FBytes(bytes), FColumns(columns) {}

  // Sizes the storage for the records before `end`.
  void ReserveFromSample(CsvScanner sample, TMemoryDataSet& dataSet, size_t end) const;
  // Reads records until only line ends remain, until the next record would
  // start at or after `stop`, or until `token` asks to stop. Throws
  // CsvFault.
  void FillRecords(CsvScanner& scanner, TMemoryDataSet& dataSet, size_t stop,
                   std::stop_token token);
  const std::optional<CsvFault>& BadValue() const { return FBadValue; }

 private:
  [[noreturn]] void Fail(int64_t line, int64_t column, std::u16string_view reason) const {
    throw CsvFault{line, column, std::u16string(reason)};
  }

  std::string_view FBytes;
  const std::vector<CsvColumn>& FColumns;
  std::string FScratch;
  std::string FBlobScratch;
  std::optional<CsvFault> FBadValue;
};

// Sizes the storage from the first records, scaled to the rest of the
// stretch, so that it rarely grows while filling and holds little unused
// room after. Faults are left to the filling pass, which reports them in
// order.
void CsvRecordReader::ReserveFromSample(CsvScanner sample, TMemoryDataSet& dataSet,
                                        size_t end) const {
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
        if (cell.raw.size() > kMaxCellBytes) return;  // refused by the filling pass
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
  const size_t stretch = std::max(std::min(end, FBytes.size()), from) - from;
  const double scale = sample.AtEnd() ? 1.0 : 1.02 * static_cast<double>(stretch) / sampled;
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

void CsvRecordReader::FillRecords(CsvScanner& scanner, TMemoryDataSet& dataSet, size_t stop,
                                  std::stop_token token) {
  const int64_t expected = static_cast<int64_t>(FColumns.size());
  const CsvColumn* columns = FColumns.data();
  const char* const dataEnd = FBytes.data() + FBytes.size();
  CsvCell cell;
  std::u16string reason;
  bool storing = !FBadValue;
  int64_t found = 0;
  try {
    while (scanner.Position() < stop && !scanner.AtEnd() && !token.stop_requested()) {
      const int64_t line = scanner.Line();
      found = 0;
      do {
        scanner.Next(cell);
        if (cell.raw.size() > kMaxCellBytes) Fail(cell.line, found + 1, kCellTooLong);
        if (storing && found < expected) {
          std::string_view text = CsvScanner::Text(cell, FScratch);
          if (columns[found].reading == TCellReading::crText) {
            // A cell is a view into the file unless it had "" pairs: then
            // it lies in the scratch text, which cannot be read past.
            if (!cell.escaped && static_cast<size_t>(dataEnd - (text.data() + text.size())) >=
                                     TMemoryDataSet::kReadAhead) {
              dataSet.AddStringUtf8ReadAhead(static_cast<int32_t>(found), text);
            } else {
              dataSet.AddStringUtf8(static_cast<int32_t>(found), text);
            }
          } else if (!AddCellText(dataSet, static_cast<int32_t>(found), columns[found].reading,
                                  text, FBlobScratch, reason)) {
            storing = false;
            FBadValue = CsvFault{cell.line, found + 1, reason};
          }
        }
        ++found;
      } while (!cell.last);
      if (found != expected) {
        Fail(line, std::min(found, expected) + 1,
             u"expected " + IntToStr(expected) + u" cells, found " + IntToStr(found));
      }
    }
  } catch (const CsvSyntaxError& e) {
    Fail(e.line, found + 1, e.reason);
  }
}

// What the second thread made of the second half.
struct CsvSecondHalf {
  std::unique_ptr<TMemoryDataSet> dataSet;
  std::optional<CsvFault> fault;     // of syntax or shape: ended the reading
  std::optional<CsvFault> badValue;  // the first value that could not be read
  bool done = false;                 // read to the end without an exception
};

// One load: the file name for messages, the columns, and the choice of
// reading the records in one or in two halves.
class CsvLoader {
 public:
  CsvLoader(std::string_view bytes, const std::string& path) : FBytes(bytes), FPath(path) {}

  // `splitNear` (an offset in the bytes, or npos for one thread) is where
  // the second half may start: at the first line end from there on.
  std::unique_ptr<TMemoryDataSet> Load(std::u16string name, const TFormatSettings& fs,
                                       size_t splitNear);
  // Set when a load uses the second half's records or its fault.
  void SetJoinedFlag(bool* joined) { FJoined = joined; }

 private:
  void ReadHeader(CsvScanner& scanner);
  std::unique_ptr<TMemoryDataSet> NewDataSet() const;
  size_t SplitPoint(size_t from, size_t splitNear) const;
  void ReadSecondHalf(size_t split, CsvSecondHalf& half, std::stop_token token) const;
  // Reads the records from the scanner on, in two halves when `split` is
  // not npos; the dataset holds them all as bulk cells after.
  void FillRecords(CsvScanner& scanner, TMemoryDataSet& dataSet, size_t split);
  [[noreturn]] void Fail(const CsvFault& fault, int64_t lineOffset = 0) const {
    throw DataSourceError(FPath, fault.line + lineOffset, fault.column, fault.reason);
  }

  std::string_view FBytes;
  const std::string& FPath;
  std::vector<CsvColumn> FColumns;
  TFormatSettings FFormatSettings;
  std::u16string FName;
  bool* FJoined = nullptr;
};

// header -> cell { "," cell } ; cell -> name [ ":" type ]
void CsvLoader::ReadHeader(CsvScanner& scanner) {
  if (scanner.AtEnd()) Fail({1, 1, u"the header row is missing"});
  CsvCell cell;
  std::string scratch;
  do {
    const auto number = static_cast<int64_t>(FColumns.size()) + 1;
    try {
      scanner.Next(cell);
    } catch (const CsvSyntaxError& e) {
      Fail({e.line, number, e.reason});
    }
    std::string_view text = CsvScanner::Text(cell, scratch);
    CsvColumn column;
    size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
      std::string_view typeName = TrimBlanks(text.substr(colon + 1));
      if (!FieldTypeFromName(typeName, column.type)) {
        Fail({cell.line, number, u"unknown type " + QuoteCell(typeName)});
      }
      text = text.substr(0, colon);
    }
    text = TrimBlanks(text);
    if (text.empty()) Fail({cell.line, number, u"the column has no name"});
    column.name = FromUtf8(text);
    column.reading = CellReadingOf(column.type);
    FColumns.push_back(std::move(column));
  } while (!cell.last);
}

std::unique_ptr<TMemoryDataSet> CsvLoader::NewDataSet() const {
  auto dataSet = std::make_unique<TMemoryDataSet>();
  dataSet->SetName(FName);
  dataSet->SetFormatSettings(FFormatSettings);
  for (const auto& column : FColumns) dataSet->AddField(column.name, column.type);
  return dataSet;
}

// Just after the first line end at or after `splitNear` (a CRLF counts as
// one): where a record starts unless that line end lies inside quotes,
// which only reading up to it can tell. npos when there is no such point
// with records after it, or when the data is so large that a column might
// outgrow its limit: only the one-thread load reports that as it always has.
size_t CsvLoader::SplitPoint(size_t from, size_t splitNear) const {
  const size_t size = FBytes.size();
  if (splitNear >= size || size > UINT32_MAX) return std::string_view::npos;
  size_t split = FBytes.find_first_of("\r\n", std::max(from, splitNear));
  if (split == std::string_view::npos) return split;
  split += FBytes[split] == '\r' && split + 1 < size && FBytes[split + 1] == '\n' ? 2 : 1;
  const size_t next = FBytes.find_first_not_of("\r\n", split);
  return next == std::string_view::npos ? next : split;
}

// Reads the bytes from `split` on as if a file of records without a header
// started there; lines count from 1. Every outcome lands in `half`.
void CsvLoader::ReadSecondHalf(size_t split, CsvSecondHalf& half, std::stop_token token) const {
  try {
    const std::string_view rest = FBytes.substr(split);
    CsvScanner scanner(rest);
    CsvRecordReader reader(rest, FColumns);
    reader.ReserveFromSample(scanner, *half.dataSet, rest.size());
    reader.FillRecords(scanner, *half.dataSet, std::string_view::npos, token);
    half.badValue = reader.BadValue();
    half.done = !token.stop_requested();
  } catch (const CsvFault& fault) {
    half.fault = fault;
    half.done = true;
  } catch (...) {
    // Out of memory, say: the first thread reads this half again itself,
    // and meets whatever the one-thread load meets.
  }
}

// The first thread reads the first half exactly as a one-thread load would,
// up to the split point. Only when it arrives there at the start of a
// record does the second thread's work stand for the rest; then the one-
// thread load would have gone on from the same state, so its outcome is
// the first shape fault of the second half, else the first bad value of
// either half.
void CsvLoader::FillRecords(CsvScanner& scanner, TMemoryDataSet& dataSet, size_t split) {
  CsvRecordReader reader(FBytes, FColumns);
  try {
    if (split == std::string_view::npos) {
      reader.ReserveFromSample(scanner, dataSet, split);
    } else {
      CsvSecondHalf half;
      half.dataSet = NewDataSet();
      // Joined on every way out, asked to stop first.
      std::jthread second(
          [this, split, &half](std::stop_token token) { ReadSecondHalf(split, half, token); });
      // The second half's values stay where the second thread puts them.
      reader.ReserveFromSample(scanner, dataSet, split);
      reader.FillRecords(scanner, dataSet, split, {});
      if (scanner.Position() == split) {
        second.join();
        if (half.done) {
          if (FJoined != nullptr) *FJoined = true;
          const int64_t lineOffset = scanner.Line() - 1;
          if (half.fault) Fail(*half.fault, lineOffset);
          if (reader.BadValue()) Fail(*reader.BadValue());
          if (half.badValue) Fail(*half.badValue, lineOffset);
          dataSet.AppendBulk(*half.dataSet);
          return;
        }
      }
    }
    reader.FillRecords(scanner, dataSet, std::string_view::npos, {});
  } catch (const CsvFault& fault) {
    Fail(fault);
  }
  if (reader.BadValue()) Fail(*reader.BadValue());
}

std::unique_ptr<TMemoryDataSet> CsvLoader::Load(std::u16string name, const TFormatSettings& fs,
                                                size_t splitNear) {
  CsvScanner scanner(FBytes);
  ReadHeader(scanner);
  FName = std::move(name);
  FFormatSettings = fs;
  auto dataSet = NewDataSet();
  FillRecords(scanner, *dataSet, SplitPoint(scanner.Position(), splitNear));
  dataSet->EndBulkRecords();
  dataSet->First();
  return dataSet;
}

}  // namespace

std::unique_ptr<TMemoryDataSet> ParseCsvDataSetSplit(std::string_view bytes,
                                                     const std::string& path, std::u16string name,
                                                     const TFormatSettings& fs, size_t splitNear,
                                                     bool* joined) {
  if (joined != nullptr) *joined = false;
  CsvLoader loader(WithoutBom(bytes), path);
  loader.SetJoinedFlag(joined);
  return loader.Load(std::move(name), fs, splitNear);
}

std::unique_ptr<TMemoryDataSet> ParseCsvDataSet(std::string_view bytes, const std::string& path,
                                                std::u16string name, const TFormatSettings& fs) {
  bytes = WithoutBom(bytes);
  const bool split = bytes.size() >= kSplitFrom && UsableCores() >= 2;
  return CsvLoader(bytes, path)
      .Load(std::move(name), fs, split ? bytes.size() / 2 : std::string_view::npos);
}

std::unique_ptr<TMemoryDataSet> LoadCsvDataSet(const std::string& path, std::u16string name,
                                               const TFormatSettings& fs) {
  const TFileBytes bytes(path);
  return ParseCsvDataSet(bytes.View(), path, std::move(name), fs);
}

}  // namespace rtfreport
