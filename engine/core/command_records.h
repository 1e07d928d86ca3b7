// The payloads of the command records, as the compile pass writes them and
// the execution pass reads them back (layout: command_ids.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rtfreport/engine/core/conscom.h>

namespace rtfreport {

enum TQvRcTypes : uint8_t { rcdata = 0, rcsimple = 1, rcnottext = 2 };

// The value part of value, field and expression-start records.
struct TQvRowContent {
  std::u16string stestf;  // the keyword as typed, both delimiters included
  std::u16string Dalias;  // upper-case dataset alias of a field reference
  std::u16string Field;   // variable name, constant text, field name or call text
  std::u16string sout;    // control words written around the value
  int32_t NField = -1;    // resolved field index, or the outer function id
  TQvFieldFormat fmt;
  TQvRcTypes ftype = rcsimple;
  TQvRcTypes DefinedType = rcsimple;
  bool Defined = false;
};

// The same payload read without copying its texts: views into the stream's
// string pool, valid until the stream is closed or reopened. The execution
// pass reads every printed value this way.
struct TQvRowContentView {
  std::u16string_view stestf;
  std::u16string_view Dalias;
  std::u16string_view Field;
  std::u16string_view sout;
  int32_t NField = -1;
  TQvFieldFormat fmt;
  TQvRcTypes ftype = rcsimple;
  TQvRcTypes DefinedType = rcsimple;
  bool Defined = false;
};

// Payload of the scan and branch records. The texts are views into the
// stream's string pool: valid until the stream is closed or reopened.
struct TQvBlockCommand {
  std::u16string_view KeywordCodes;
  std::u16string_view TrailingCodes;
  int16_t BlockNumber = 0;
  // Where execution goes on, -1 for nowhere: a block's start names its own
  // end (where a left-out block resumes), a scan's footer and end name the
  // command a repetition starts again at.
  int32_t Jump = -1;
  // The braces the block writes when it is left out and whether a left-out
  // scan must walk its body to prepare the accumulators in it (start
  // records); the net groups one repetition of a scan leaves open (the
  // footer and end records, which repeat it).
  // (A pool index: looked up only when a block is left out, not at every
  // repetition.)
  int32_t EmptyBalance = -1;
  int32_t FullBalance = 0;
  bool PrepareWhenLeftOut = false;
  bool ElsePart = false;  // cmBranch only
};

// What the link pass stores into a block record.
struct TQvBlockLink {
  int32_t Jump = -1;
  std::u16string EmptyBalance;
  int32_t FullBalance = 0;
  bool PrepareWhenLeftOut = false;
};

struct TQvExprStartCommand {
  TQvRowContent Content;
  bool Print = false;
  bool Condition = false;
  int16_t BlockNumber = 0;
};

struct TQvApplyCommand {
  int32_t FunctionId = 0;
  int32_t ArgCount = 0;
  int32_t IifNumber = 0;
  int32_t ArgPosition = 0;
  int32_t EnclosingFunction = 0;
};

}  // namespace rtfreport
