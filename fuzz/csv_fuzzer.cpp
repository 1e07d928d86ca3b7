// CSV loading: the header with its typed column names, quoted cells,
// doubled quotes and line breaks inside cells, typed cells (numbers, dates,
// booleans, base64 blobs), a byte order mark; read on one thread or split
// between two.
//
// The first byte chooses: 0 reads on one thread; anything else splits the
// reading near that many 256ths of the file, on two threads, and the
// result must then be the one a single thread gives (the loader promises
// the same dataset or the same error either way). The rest is the file.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_target.h"
#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/csv_source.h>

using namespace rtfreport;

namespace {

// Every cell's text, record by record, or the error's message.
std::string Outcome(std::string_view Bytes, size_t SplitNear) {
  static const TFormatSettings fs;
  std::string out;
  try {
    std::unique_ptr<TMemoryDataSet> ds =
        ParseCsvDataSetSplit(Bytes, "fuzz.csv", u"Fuzz", fs, SplitNear);
    for (ds->First(); !ds->Eof(); ds->Next()) {
      for (int32_t i = 0; i < ds->FieldCount(); ++i) {
        TField& field = ds->Fields(i);
        out +=
            ToUtf8(field.FieldName()) + '=' + (field.IsNull() ? "null" : ToUtf8(field.AsString()));
        out += '\x1f';
      }
      out += '\n';
    }
  } catch (const Exception& e) {
    out = std::string("error: ") + e.what();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 64 * 1024) return 0;
  const std::string_view csv = fuzz::Bytes(Data + 1, Size - 1);
  const std::string whole = Outcome(csv, std::string_view::npos);
  if (Data[0] != 0) {
    const std::string split = Outcome(csv, csv.size() * Data[0] / 256);
    if (split != whole) {
      std::fprintf(stderr, "split reading differs:\n%s\n---\n%s\n", whole.c_str(), split.c_str());
      std::abort();
    }
  }
  return 0;
}
