/*
 * Walks RTF text once, from left to right, and collects the text of table cells into rows.
 * RowTexts jumps over groups that hold no visible text, decodes escapes, and lets \cell and \row
 * close what has been gathered so far. TopGroupEnd leaves its scan to ReadBalance.
 */
#include "support/row_text.h"

#include <algorithm>
#include <cctype>

#include "support/rtf_balance.h"

namespace rtfreport::test {

namespace {

bool IsLetter(char c) {
  // isalpha is undefined for negative values, which bytes above 0x7F can be where char is signed.
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

std::string Trim(const std::string& s) {
  const size_t from = s.find_first_not_of(" \t");
  if (from == std::string::npos) return {};
  return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}

// At "{": whether the group is one whose text no reader shows.
bool SkippedGroup(const std::string& rtf, size_t at) {
  for (const char* word : {"{\\*", "{\\fonttbl", "{\\colortbl", "{\\stylesheet", "{\\info"})
    if (rtf.compare(at, std::string(word).size(), word) == 0) return true;
  return false;
}

// From the "{" at `at`: the offset after its group; npos when it never
// closes.
size_t AfterGroup(const std::string& rtf, size_t at) {
  int depth = 0;
  for (size_t i = at; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      // Steps over the escaped character, so "\{" and "\}" do not change the depth.
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string::npos;
}

}  // namespace

std::vector<std::string> RowTexts(const std::string& rtf) {
  std::vector<std::string> rows;
  std::string cell, row;
  bool cells = false, intbl = false;
  for (size_t i = 0; i < rtf.size();) {
    const char c = rtf[i];
    if (c == '{' && SkippedGroup(rtf, i)) {
      // A group that never closes gives npos, which is cut to the size and ends the loop.
      i = std::min(AfterGroup(rtf, i), rtf.size());
    } else if (c == '{' || c == '}' || c == '\r' || c == '\n') {
      ++i;
    } else if (c != '\\') {
      if (intbl) cell += c;
      ++i;
    } else if (i + 1 < rtf.size() && rtf[i + 1] == '\'') {
      // Two hex digits become one byte: "\'e9" adds 0xE9 and takes four characters.
      if (intbl) cell += static_cast<char>(std::stoi(rtf.substr(i + 2, 2), nullptr, 16));
      i += 4;
    } else if (i + 1 < rtf.size() && !IsLetter(rtf[i + 1])) {
      // A control symbol adds its own character, so "\{" gives "{".
      if (intbl) cell += rtf[i + 1];
      i += 2;
    } else {
      size_t end = i + 1;
      while (end < rtf.size() && IsLetter(rtf[end])) ++end;
      const std::string word = rtf.substr(i + 1, end - i - 1);
      // A number, perhaps negative, and one space after it belong to the control word: "\li-720 x"
      // leaves just "x" as text.
      if (end < rtf.size() && rtf[end] == '-') ++end;
      while (end < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[end]))) ++end;
      if (end < rtf.size() && rtf[end] == ' ') ++end;
      i = end;
      if (word == "cell") {
        // The first cell gets no separator, so cells "a" and "b" make "a|b"; an empty first cell
        // still counts, giving "|b".
        row += (cells ? "|" : "") + Trim(cell);
        cells = true;
        cell.clear();
      } else if (word == "row") {
        if (cells) rows.push_back(row);
        row.clear();
        cell.clear();
        cells = false;
      } else if (word == "intbl" || word == "pard") {
        // \pard resets the paragraph, so text after it is ignored until the next \intbl.
        intbl = word == "intbl";
      } else if (word == "par" || word == "line" || word == "tab") {
        cell += ' ';
      }
    }
  }
  return rows;
}

size_t TopGroupEnd(const std::string& rtf) {
  const RtfBalance b = ReadBalance(rtf);
  return b.closedAt < 0 ? std::string::npos : static_cast<size_t>(b.closedAt);
}

}  // namespace rtfreport::test
