// Reading a report's tables back in tests: the text of each row, cell by
// cell, and where the document's top group closes.
#pragma once

#include <string>
#include <vector>

namespace rtfreport::test {

// The rows of the RTF document `rtf`, in order: each its cells' text, with
// white space at either end trimmed, joined by "|" (control words dropped,
// header tables, destinations and text outside table paragraphs left out,
// "\'hh" read as Latin-1).
std::vector<std::string> RowTexts(const std::string& rtf);
// The offset of the "}" that closes the document's first group;
// std::string::npos when it never closes.
size_t TopGroupEnd(const std::string& rtf);

}  // namespace rtfreport::test
