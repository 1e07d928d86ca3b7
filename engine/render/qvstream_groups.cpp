// Whole groups of a fragment: finding their end, and reading the font
// table, colour table and style sheet into the merge tables.
#include <algorithm>

#include <rtfreport/engine/core/run_context.h>
#include <rtfreport/engine/render/merge_text.h>
#include <rtfreport/engine/render/qvstream.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/rtf_lexer.h>

namespace rtfreport {

namespace {

constexpr std::string_view kColorTableWord = "\\colortbl";

// An entry of the report's colour table that is the automatic colour: a
// ";" with nothing but spaces and line breaks before it.
bool IsAutomaticColor(std::string_view Entry) {
  return !Entry.empty() && Entry.back() == ';' &&
         Entry.find_first_not_of(" \t\r\n") == Entry.size() - 1;
}

constexpr std::string_view kFontTableWord = "\\fonttbl";
constexpr std::string_view kStyleSheetWord = "\\stylesheet";

// The entries of a table group, after its word: its sub-groups, each from
// its "{" to the "}" that closes it, and with `Loose`, text between them cut
// into ";"-terminated entries that are wrapped in braces (fonts written
// without groups, as the Cocoa text system writes them).
template <typename Fn>
void ForEachEntry(std::string_view Group, std::string_view Word, bool Loose, Fn&& Add) {
  const size_t word = Group.find(Word);
  size_t i = word == std::string_view::npos ? 1 : word + Word.size();
  std::string loose;
  auto flushLoose = [&] {
    const size_t first = loose.find_first_not_of(" \r\n\t");
    if (first != std::string::npos && loose.find('\\') != std::string::npos)
      Add("{" + loose.substr(first) + "}");
    loose.clear();
  };
  while (i + 1 < Group.size()) {
    const char c = Group[i];
    if (c == '{') {
      const size_t end = RtfGroupEnd(TRtfLexer(Group), i);
      if (end == std::string_view::npos) return;
      flushLoose();
      Add(std::string(Group.substr(i, end - i)));
      i = end;
      continue;
    }
    if (Loose) loose += c;
    if (c == ';') flushLoose();
    ++i;
  }
}

}  // namespace

size_t TQvStream::GroupEnd(size_t From) const {
  return RtfGroupEnd(TRtfLexer(FStream, FDoubleByte ? &FOwner.CodePage() : nullptr), From);
}

bool TQvStream::ReadGroup(size_t From, std::string_view& Group) {
  const size_t end = GroupEnd(From);
  if (end == std::string_view::npos) {
    FPos = FStream.size();  // the merge ends here
    return false;
  }
  Group = FStream.substr(From, end - From);
  FPos = end;
  return true;
}

void TQvStream::ReadFontTable(size_t From) {
  std::string_view group;
  if (!ReadGroup(From, group) || group.size() <= 16) return;
  ForEachEntry(group, kFontTableWord, true,
               [this](const std::string& entry) { AddFragmentFont(entry); });
  const int32_t def = FFontTable.Replace(FDefFont.empty() ? 0 : ByteStrToInt(FDefFont));
  FNewDefFont.clear();
  AppendInt(FNewDefFont, def);
}

void TQvStream::ReadColorTable(size_t From) {
  std::string_view group;
  if (!ReadGroup(From, group) || group.size() <= 11) return;
  size_t at = group.find(kColorTableWord);
  at = at == std::string_view::npos ? 10 : at + kColorTableWord.size();
  int32_t number = 0;
  for (size_t semi = group.find(';', at); semi != std::string_view::npos;
       semi = group.find(';', at)) {
    std::string_view entry = group.substr(at, semi + 1 - at);
    at = semi + 1;
    // Line breaks and spaces are no part of a colour ("{\colortbl ;" as
    // WordPad writes it).
    entry.remove_prefix(std::min(entry.find_first_not_of(" \t\r\n"), entry.size()));
    // The automatic colour is the report's: \cf0, \highlight0, \chcbpat0
    // must stay automatic, not name an empty entry further down the table,
    // which readers show as a colour of their choosing.
    if (entry == ";") {
      if (FColorTable.Count() == 0) FColorTable.Add(entry);
      if (IsAutomaticColor(FColorTable.GetString(0))) {
        FColorTable.AddRepl(number++, 0);
        continue;
      }
    }
    FColorTable.AddNew(number++, entry);
  }
}

void TQvStream::ReadStyleSheet(size_t From) {
  std::string_view group;
  if (!ReadGroup(From, group) || group.size() <= 17) return;
  ForEachEntry(group, kStyleSheetWord, false,
               [this](const std::string& entry) { FStyleTable.AddNew(entry); });
  FStyleTable.CorrectNewStyles();
}

}  // namespace rtfreport
