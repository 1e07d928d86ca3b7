// The header and footer groups of a template ({\header ...}, {\footerf ...}
// and their kin) as a scan with the option section repeats them: each
// record after the first starts a section of its own, whose headers and
// footers are those of the section the scan stands in, written again with
// the record's values. And what --check says of a header that stays the
// same on every page of a scan that pages.
//
// The groups are found at the top level of the document (where Word,
// WordPad and Writer write them); a group of that name deeper inside
// another group is no section's header and is not repeated.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <rtfreport/engine/core/command_stream.h>
#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/template/missing_name.h>
#include <rtfreport/engine/template/qvscans.h>

namespace rtfreport {

// A stretch of template: 1-based positions, `To` the byte after it.
struct TQvTemplateRange {
  int32_t From = 0;
  int32_t To = 0;
};

// One header or footer group: its braces included, and its kind (the
// control word after the opening brace: "header", "footerl", ...).
struct TQvHeaderGroup {
  TQvTemplateRange Range;
  std::string_view Kind;
};

// Every header and footer group of `Template`, in template order. Binary
// picture data (\binN) and escaped braces are passed over.
std::vector<TQvHeaderGroup> HeaderFooterGroups(std::string_view Template);

// The groups in force at template position `Pos`: of each kind, the last
// that begins before it (a section that defines none keeps the one before),
// in template order.
std::vector<TQvTemplateRange> GroupsInForce(const std::vector<TQvHeaderGroup>& Groups, int32_t Pos);

// The fields printed in a header or footer whose dataset a scan with the
// option page (and not section) walks: such a header is written once and
// shows one record on every page. One finding per field record, at its
// keyword.
std::vector<TQvMissingName> FieldsOfPagingScansInHeaders(TQvCommandStream& Stream,
                                                         std::string_view Template,
                                                         const TQvScans& Scans,
                                                         const TQvRunContext& Settings);

}  // namespace rtfreport
