/*
 * Finds the header and footer groups of an RTF template in one scan that tracks brace depth, then
 * answers two questions from that list. GroupsInForce picks the ranges that apply at a position
 * and relies on the list being in template order. FieldsOfPagingScansInHeaders compares the
 * positions of compiled field records with the ranges, so the command stream must come from the
 * same template text. Positions in ranges are 1-based, indexes inside the scan 0-based.
 */
#include <algorithm>

#include <rtfreport/engine/core/command_cursor.h>
#include <rtfreport/engine/template/section_headers.h>
#include <rtfreport/platform/ascii_case.h>

namespace rtfreport {

namespace {

constexpr std::string_view kHeaderWords[] = {"header", "headerl", "headerr", "headerf",
                                             "footer", "footerl", "footerr", "footerf"};

// A control word at `i` (its backslash): its name and the index after the
// word, its parameter and its delimiting space.
struct TWord {
  std::string_view Name;
  int64_t Param = -1;
  size_t End = 0;
};

// A minus sign is passed over and dropped, so Param is a magnitude, and it stays -1 when no digit
// follows. "\bin12 " gives Name "bin", Param 12 and End just after the single space, where the
// data begins.
TWord ReadWord(std::string_view t, size_t i) {
  TWord w;
  size_t j = i + 1;
  while (j < t.size() && IsAsciiLetter(static_cast<unsigned char>(t[j]))) ++j;
  w.Name = t.substr(i + 1, j - i - 1);
  if (j < t.size() && t[j] == '-') ++j;
  const size_t digits = j;
  int64_t value = 0;
  while (j < t.size() && IsAsciiDigit(static_cast<unsigned char>(t[j]))) {
    // Digits stop counting once the value reaches INT32_MAX, but the loop still passes over them.
    // The result can be about ten times that limit, which int64_t holds.
    if (value < INT32_MAX) value = value * 10 + (t[j] - '0');
    ++j;
  }
  if (j > digits) w.Param = value;
  if (j < t.size() && t[j] == ' ') ++j;
  w.End = j;
  return w;
}

// Returns the view from kHeaderWords, not its argument, so a group's Kind does not point into the
// template. Empty when the whole word matches none.
std::string_view HeaderKind(std::string_view name) {
  for (std::string_view kind : kHeaderWords)
    if (name == kind) return kind;
  return {};
}

}  // namespace

std::vector<TQvHeaderGroup> HeaderFooterGroups(std::string_view Template) {
  std::vector<TQvHeaderGroup> groups;
  int32_t depth = 0;
  size_t open = std::string_view::npos;  // the brace of the group being read
  std::string_view kind;
  for (size_t i = 0; i < Template.size();) {
    const char c = Template[i];
    if (c == '\\') {
      if (i + 1 < Template.size() && IsAsciiLetter(static_cast<unsigned char>(Template[i + 1]))) {
        const TWord w = ReadWord(Template, i);
        i = w.End;
        // Binary data may hold any byte, braces too.
        if (w.Name == "bin" && w.Param > 0)
          i = std::min(Template.size(), i + static_cast<size_t>(w.Param));
        continue;
      }
      // Taking both bytes keeps an escaped brace out of the depth count. After a backslash at the
      // very end `i` lies beyond the size, which ends the loop.
      i += 2;  // a control symbol: \\, \{, \}, \', \*, ...
      continue;
    }
    if (c == '{') {
      ++depth;
      // The document's own group is depth 1, so its direct children open at depth 2. Deeper groups
      // touch neither `open` nor `kind`, which therefore hold until the header closes.
      if (depth == 2 && i + 1 < Template.size() && Template[i + 1] == '\\') {
        kind = HeaderKind(ReadWord(Template, i + 1).Name);
        if (!kind.empty()) open = i;
      }
    } else if (c == '}') {
      if (depth == 2 && open != std::string_view::npos) {
        // Braces at indexes 10 and 25 give From 11 and To 27: the closing brace is position 26,
        // and To is the one after it.
        groups.push_back({{static_cast<int32_t>(open) + 1, static_cast<int32_t>(i) + 2}, kind});
        open = std::string_view::npos;
      }
      --depth;
    }
    ++i;
  }
  return groups;
}

std::vector<TQvTemplateRange> GroupsInForce(const std::vector<TQvHeaderGroup>& Groups,
                                            int32_t Pos) {
  std::vector<TQvTemplateRange> ranges;
  for (std::string_view kind : kHeaderWords) {
    const TQvHeaderGroup* last = nullptr;
    for (const TQvHeaderGroup& g : Groups)
      if (g.Kind == kind && g.Range.From < Pos) last = &g;
    if (last != nullptr) ranges.push_back(last->Range);
  }
  // The ranges were collected by kind. With headers at 10 and 500, a footer at 200 and Pos 600,
  // they arrive as 500, 200 and must be swapped.
  std::sort(ranges.begin(), ranges.end(),
            [](const TQvTemplateRange& a, const TQvTemplateRange& b) { return a.From < b.From; });
  return ranges;
}

std::vector<TQvMissingName> FieldsOfPagingScansInHeaders(TQvCommandStream& Stream,
                                                         std::string_view Template,
                                                         const TQvScans& Scans,
                                                         const TQvRunContext& Settings) {
  std::vector<TQvMissingName> found;
  std::vector<const TDataSet*> paged;
  for (int32_t n = 1; n <= Scans.ScCount(); ++n) {
    const TQvScanInfo* scan = Scans.ScanInfo(n);
    if (scan != nullptr && scan->QvLngId() == qvlngScan && scan->NewPage() && !scan->NewSection() &&
        scan->DataSet() != nullptr)
      paged.push_back(scan->DataSet());
  }
  if (paged.empty()) return found;
  const std::vector<TQvHeaderGroup> groups = HeaderFooterGroups(Template);
  if (groups.empty()) return found;
  auto inHeader = [&](int32_t pos) {
    return std::any_of(groups.begin(), groups.end(), [&](const TQvHeaderGroup& g) {
      return pos >= g.Range.From && pos < g.Range.To;
    });
  };
  TQvCommandCursor cursor(Stream);
  TQvRowContent row;
  int32_t blockPos = -1;  // the keyword of the expression block being walked
  for (int32_t id = cursor.ReadCommandHeader(); id != cmEnd; id = cursor.ReadCommandHeader()) {
    if (id == cmExprStart) {
      blockPos = cursor.LastPosition();
    } else if (id == cmExprEnd) {
      blockPos = -1;
    } else if (id == cmFieldDot || id == cmFieldColon) {
      // Inside an expression block the block's start is both the place reported and the place
      // tested against the headers; elsewhere the field's own position serves.
      const int32_t place = blockPos >= 0 ? blockPos : cursor.LastPosition();
      cursor.ReadRowContent(row);
      const TDataSet* ds = Settings.DataSetAt(Settings.AliasIndex(row.Dalias));
      if (ds != nullptr && inHeader(place) &&
          std::find(paged.begin(), paged.end(), ds) != paged.end())
        found.push_back({TQvMissingKind::mkPagedHeader,
                         row.Dalias + (id == cmFieldColon ? u":" : u".") + row.Field, place});
      // ReadRowContent has already consumed this record's content, so SkipCommand must not run for
      // it as well.
      continue;
    }
    cursor.SkipCommand();
  }
  return found;
}

}  // namespace rtfreport
