// The last step of compiling: every block record learns where it sends
// execution and what its block balances with. A block's start names its
// end, so a block left out is passed over in one jump; a scan's footer and
// end name the command a repetition starts again at; a start carries the
// braces its block writes when left out and, for a scan, the groups one
// repetition leaves open. Measured here once, none of this is looked for
// while a report runs, and a run never writes into the stream.
#pragma once

#include <string_view>

namespace rtfreport {

class TQvCommandStream;

// Links the blocks of `Stream`, a whole compiled stream (cmEnd written)
// of the template `Template`.
void LinkBlocks(TQvCommandStream& Stream, std::string_view Template);

}  // namespace rtfreport
