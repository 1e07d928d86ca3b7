// Real documents from word processors as templates without datasets: the
// report must be the document itself, except for the header tables, which
// come back rewritten (every font with the report's charset, colours
// normalised, style sheet entries, no document information).
//
// The expectation is computed here independently of the reader: the four
// tables are found by their first "{\fonttbl", "{\colortbl", "{\stylesheet"
// and "{\info" and by brace matching, replaced by markers, and compared
// entry by entry.
#include <algorithm>
#include <optional>
#include <regex>
#include <vector>

#include "support/pass_support.h"
#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/codepage.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;

// --- The independent oracle ---------------------------------------------------------

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Index after the group that opens at `at`.
size_t GroupEnd(const std::string& s, size_t at) {
  int depth = 0;
  for (size_t i = at; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '{') {
      ++depth;
    } else if (s[i] == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return s.size();
}

size_t FindTable(const std::string& s, const std::string& word) {
  const std::string open = "{\\" + word;
  for (size_t at = s.find(open); at != std::string::npos; at = s.find(open, at + 1))
    if (at + open.size() >= s.size() || !IsLetter(s[at + open.size()])) return at;
  return std::string::npos;
}

struct Split {
  std::string body;                         // the document with each table replaced by a marker
  std::string fonts, colors, styles, info;  // the tables' contents
};

// `isTemplate`: the document information is cut out without a marker, as
// the report leaves it out; in a report it is not looked for, so one left
// in would show as a difference of the bodies.
Split SplitTables(const std::string& doc, bool isTemplate) {
  struct Table {
    const char* word;
    const char* marker;
    std::string Split::*content;
  };
  const Table tables[] = {{"fonttbl", "@@F@@", &Split::fonts},
                          {"colortbl", "@@C@@", &Split::colors},
                          {"stylesheet", "@@S@@", &Split::styles},
                          {"info", "", &Split::info}};
  struct Found {
    size_t at, end;
    const Table* table;
  };
  std::vector<Found> found;
  for (const Table& t : tables) {
    if (!isTemplate && t.content == &Split::info) continue;
    const size_t at = FindTable(doc, t.word);
    if (at != std::string::npos) found.push_back({at, GroupEnd(doc, at), &t});
  }
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.at < b.at; });
  Split out;
  size_t from = 0;
  for (const Found& f : found) {
    if (f.at < from) continue;  // nested in a table found before
    out.body.append(doc, from, f.at - from);
    const size_t open = 2 + std::string(f.table->word).size();
    out.*(f.table->content) = doc.substr(f.at + open, f.end - f.at - open - 1);
    out.body += f.table->marker;
    from = f.end;
  }
  out.body.append(doc, from);
  return out;
}

std::string WithoutControlBytes(std::string s) {
  s.erase(
      std::remove_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }),
      s.end());
  return s;
}

std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= 32) --b;
  return s.substr(a, b - a);
}

// The groups of a table; with `loose`, ";"-terminated text outside groups
// counts as a group of its own.
std::vector<std::string> Entries(const std::string& table, bool loose) {
  std::vector<std::string> out;
  std::string pending;
  auto flush = [&] {
    if (!Trimmed(WithoutControlBytes(pending)).empty())
      out.push_back("{" + Trimmed(WithoutControlBytes(pending)) + "}");
    pending.clear();
  };
  for (size_t i = 0; i < table.size();) {
    const char c = table[i];
    if (c == '{') {
      if (loose) flush();
      const size_t end = GroupEnd(table, i);
      out.push_back(WithoutControlBytes(table.substr(i, end - i)));
      i = end;
      continue;
    }
    const size_t n = c == '\\' && i + 1 < table.size() ? 2 : 1;
    if (loose) pending.append(table, i, n);
    i += n;
    if (loose && c == ';') flush();
  }
  if (loose) flush();
  return out;
}

// Fonts of the template's charset (or of the default one, 1) take `charset`;
// fonts of a charset of their own (symbol fonts, other scripts) keep it.
std::vector<std::string> ExpectedFonts(const std::string& table, int templateCharset, int charset) {
  std::vector<std::string> fonts = Entries(table, true);
  const std::regex word("fcharset([0-9]+)");
  for (std::string& f : fonts) {
    std::smatch m;
    if (!std::regex_search(f, m, word)) continue;
    const int own = std::stoi(m[1]);
    if (own != templateCharset && own != 1) continue;
    f = std::regex_replace(f, word, "fcharset" + std::to_string(charset),
                           std::regex_constants::format_first_only);
  }
  return fonts;
}

// The font charset of the code page a template declares; 0 (ANSI) when it
// declares none the engine reads.
int DeclaredCharset(const std::string& doc) {
  std::smatch m;
  const std::string head = doc.substr(0, doc.find('{', 1));
  if (!std::regex_search(head, m, std::regex("\\\\ansicpg([0-9]+)"))) return 0;
  const int page = std::stoi(m[1]);
  return TCodePage::IsSupported(page) ? TCodePage(page).FontCharset() : 0;
}

// Colour entries in order: a colour as "r,g,b", the automatic colour as "auto".
std::vector<std::string> Colors(const std::string& table) {
  std::vector<std::string> out;
  const std::string t = WithoutControlBytes(table);
  size_t from = 0;
  while (from <= t.size()) {
    size_t semi = t.find(';', from);
    const bool last = semi == std::string::npos;
    if (last) semi = t.size();
    const std::string entry = t.substr(from, semi - from);
    std::smatch m;
    int rgb[3] = {0, 0, 0};
    bool any = false;
    const char* words[3] = {"\\\\red([0-9]+)", "\\\\green([0-9]+)", "\\\\blue([0-9]+)"};
    for (int k = 0; k < 3; ++k)
      if (std::regex_search(entry, m, std::regex(words[k]))) {
        rgb[k] = std::stoi(m[1]);
        any = true;
      }
    if (any)
      out.push_back(std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," +
                    std::to_string(rgb[2]));
    else if (!last)
      out.push_back("auto");
    from = semi + 1;
  }
  // A table holding only the automatic colour is written empty.
  if (out.size() == 1 && out[0] == "auto") out.clear();
  return out;
}

// Checks one report against its template.
void ExpectRewrittenHeaderOnly(const std::string& in, const std::string& out,
                               const std::string& name) {
  const Split a = SplitTables(in, true);
  const Split b = SplitTables(out, false);
  if (a.body != b.body) {
    size_t i = 0;
    while (i < a.body.size() && i < b.body.size() && a.body[i] == b.body[i]) ++i;
    ADD_FAILURE() << name << ": body differs at byte " << i
                  << " of the body\n  template: " << a.body.substr(i > 40 ? i - 40 : 0, 80)
                  << "\n  report:   " << b.body.substr(i > 40 ? i - 40 : 0, 80);
  }
  // The output is written in the page the template declares.
  const int charset = DeclaredCharset(in);
  EXPECT_EQ(Entries(b.fonts, false), ExpectedFonts(a.fonts, charset, charset)) << name;
  EXPECT_EQ(Colors(b.colors), Colors(a.colors)) << name;
  EXPECT_EQ(Entries(b.styles, false), Entries(a.styles, false)) << name;
}

// Runs `report` on `doc` into memory. False when the run raised one of the
// engine's exceptions (anything else fails the test).
bool RunInMemory(VUdORO& report, const std::string& doc, std::string& out,
                 const std::string& name) {
  report.SetTemplateBuffer(doc);
  TMemoryStream stream;
  try {
    report.ExecuteStream({}, stream);
  } catch (const Exception&) {
    EXPECT_FALSE(report.ExecuteSuccessful()) << name;
    return false;
  } catch (const std::exception& e) {
    ADD_FAILURE() << name << ": not an engine exception: " << e.what();
    return false;
  }
  out = stream.Bytes();
  return true;
}

TEST(Corpus, ReaderKeepsEveryDocumentButItsHeaderTables) {
  RTFREPORT_REQUIRE_SHARED();
  int withKeywords = 0;
  for (const fs::path& path : test::CorpusDocuments("rtf")) {
    const std::string name = path.filename().string();
    const std::string doc = test::ReadFile(path);
    // Pass 1 as the reader alone makes it: every keyword is cleaned and
    // written back as text. Stays valid whatever the compile pass does with
    // keywords.
    int keywords = 0;
    std::string out;
    try {
      out = test::ReadAndCopy(doc, DefaultReportOptions, &keywords);
    } catch (const std::exception& e) {
      FAIL() << name << ": " << e.what();
    }
    ExpectRewrittenHeaderOnly(doc, out, name);
    if (keywords > 0) ++withKeywords;
  }
  // Typed paths and sample keywords in a few documents are read as keywords.
  EXPECT_GT(withKeywords, 5);
}

TEST(Corpus, DocumentsWithoutKeywordsComeOutWhole) {
  RTFREPORT_REQUIRE_SHARED();
  for (const fs::path& path : test::CorpusDocuments("rtf")) {
    const std::string name = path.filename().string();
    const std::string doc = test::ReadFile(path);
    VUdORO report;
    std::string out;
    const bool ran = RunInMemory(report, doc, out, name);
    // A document with keywords may fail as the keyword rules say.
    if (test::HasTypedBackslash(doc)) continue;
    ASSERT_TRUE(ran) << name << ": " << ToUtf8(report.LastErrMsg());
    ExpectRewrittenHeaderOnly(doc, out, name);
  }
}

TEST(Corpus, MalformedDocumentsRunOrFailCleanly) {
  RTFREPORT_REQUIRE_SHARED();
  for (const fs::path& path : test::CorpusDocuments("rtf-malformed")) {
    const std::string name = path.filename().string();
    const std::string doc = test::ReadFile(path);
    std::string out;
    VUdORO report;
    RunInMemory(report, doc, out, name);
    // The reader alone either keeps the document or fails with one of ours.
    bool read = false;
    try {
      out = test::ReadAndCopy(doc);
      read = true;
    } catch (const Exception&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << name << ": not an engine exception: " << e.what();
    }
    if (read) ExpectRewrittenHeaderOnly(doc, out, name);
  }
}

}  // namespace
}  // namespace rtfreport
