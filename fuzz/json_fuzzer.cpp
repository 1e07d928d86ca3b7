// JSON loading: an array of objects typed by their values, or a document
// of "fields" and "rows" (rows as arrays or objects), with every value read
// as its column's type; malformed documents end in the loader's message.
// The whole input is the file; every loaded cell is read back as text.
#include <memory>
#include <string>

#include "fuzz_target.h"
#include <rtfreport/platform/dataset.h>
#include <rtfreport/sources/json_source.h>

using namespace rtfreport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 64 * 1024) return 0;
  static const TFormatSettings fs;
  try {
    std::unique_ptr<TMemoryDataSet> ds =
        ParseJsonDataSet(fuzz::Bytes(Data, Size), "fuzz.json", u"Fuzz", fs);
    for (ds->First(); !ds->Eof(); ds->Next())
      for (int32_t i = 0; i < ds->FieldCount(); ++i) ds->Fields(i).AsString();
  } catch (const Exception&) {
    // A document the loader refuses, with its message.
  }
  return 0;
}
