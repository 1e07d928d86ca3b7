// Table rows as a scan sees them. A scan whose opener stands in the first
// cell of a row and whose closer stands in the last cell of a row repeats
// whole rows: from the row's start (its definition, or the paragraph reset
// of its first paragraph) to its end ("\row", with the braces that close
// the groups opened in it).
#pragma once

#include <cstdint>
#include <string_view>

#include <rtfreport/platform/codepage.h>

namespace rtfreport {

// Where the row being read began, as the template reader tracks it.
struct TQvRowStart {
  int32_t Serial = 0;     // rows counted from 1; 0 before the first
  int32_t Pnt = -1;       // template position of its first byte
  int32_t CmOffset = -1;  // offset of the first command record of the row
  int32_t Depth = 0;      // group depth there
  int32_t Cells = 0;      // cells ended since
};

// From template position `From` (1-based, in a cell of a row whose start
// lies `Depth` groups above): the position after the row's end when one
// cell end, and then the row end, follow with no keyword between but the
// closers (ENDSCAN, ENDIF) of blocks that may end with the row too; the
// braces after "\row" that bring the depth back to the row's are part of
// the end. -1 when the rest of the row is anything else (more cells, another
// keyword, groups that do not close, the template's end).
int32_t FindRowEnd(std::string_view Template, int32_t From, int32_t Depth, const TCodePage& Page);

}  // namespace rtfreport
