// The names of a batch's reports, made from the -o pattern and each
// record of the batch's dataset:
//   {FIELD}, {DATASET.FIELD}  the record's field, in a form that is the same
//                             whatever the locale (numbers with ".", dates
//                             YYYY-MM-DD, date-times YYYY-MM-DD_hh-mm-ss)
//   {#}                       the record's number in the dataset, from 1
//   {{, }}                    a brace
// A value never leaves its place in the path: the characters / \ : * ? " < >
// | and control characters become "_", so do dots that would begin a file
// or folder name, and an empty value (or a null) is "_". Everything else of
// the pattern (folders, the extension) stands as typed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rtfreport/platform/dataset.h>

namespace rtfreport::cli {

class TBatchNames {
 public:
  // `records` is the batch's dataset: its fields are looked up now (names
  // without regard to case). EUsageError "-o: ..." for a field it lacks, a
  // field of bytes, another dataset's field, a brace left open or a "}"
  // alone.
  TBatchNames(std::string_view pattern, TDataSet& records);

  // The name for the record `records` stands on, whose number is `number`.
  std::string NameOf(int64_t number) const;

 private:
  struct Part {
    enum class Kind { Text, Field, Number } kind;
    std::string text;  // Text
    TField* field;     // Field
  };

  std::vector<Part> FParts;
};

// A value of a name as it may stand in a path (see above); `atStart` says
// whether it begins a file or folder name.
std::string SafeNamePart(std::u16string_view value, bool atStart);

}  // namespace rtfreport::cli
