// FRTF in whole reports: fragments from variables and from memo fields of
// CSV, JSON and in-memory datasets, inside and outside table cells, and
// every document of the shared corpus merged as a fragment. (Memo fields
// of database sources are not covered here.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/csv_source.h>
#include <rtfreport/sources/json_source.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;

// A template with fonts, colours and styles of its own.
const std::string kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman"
    "\\fcharset0 Times New Roman;}}{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
    "{\\stylesheet{\\s0\\ql Normal;}{\\s1\\b\\fs28 Heading;}}\n";

// The header tables of a report and what its body uses.
struct Outline {
  std::set<int> fonts, styles, usedFonts, usedColors, usedStyles;
  int colors = 0;
  int depth = 0;          // braces left open at the end
  bool negative = false;  // a "}" closed more than was open
};

// The group starting at `at` ("{"), to its closing brace; a "\" escapes the
// byte after it and \bin data is stepped over.
size_t GroupEnd(const std::string& s, size_t at) {
  int depth = 0;
  for (size_t i = at; i < s.size(); ++i) {
    if (s[i] == '\\') {
      if (s.compare(i + 1, 3, "bin") == 0 && i + 4 < s.size() && isdigit(s[i + 4])) {
        size_t e = i + 4;
        long n = 0;
        while (e < s.size() && isdigit(s[e])) n = n * 10 + (s[e++] - '0');
        if (e < s.size() && s[e] == ' ') ++e;
        i = e + n - 1;
      } else {
        ++i;
      }
    } else if (s[i] == '{') {
      ++depth;
    } else if (s[i] == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string::npos;
}

// Each control word with a number in `s`: word, number.
template <typename Fn>
void ForEachWord(const std::string& s, size_t from, size_t to, Fn&& fn) {
  for (size_t i = from; i < to; ++i) {
    if (s[i] != '\\') continue;
    size_t e = i + 1;
    while (e < to && isalpha(static_cast<unsigned char>(s[e]))) ++e;
    if (e == i + 1) {
      ++i;
      continue;
    }
    const std::string word = s.substr(i + 1, e - i - 1);
    size_t d = e;
    if (d < to && s[d] == '-') ++d;
    while (d < to && isdigit(s[d])) ++d;
    if (word == "bin" && d > e) {
      i = d + (d < to && s[d] == ' ') + std::stol(s.substr(e, d - e)) - 1;
      continue;
    }
    if (d > e) fn(word, std::stoi(s.substr(e, d - e)), i);
    i = d - 1;
  }
}

Outline Describe(const std::string& rtf) {
  Outline o;
  size_t bodyFrom = 0;
  for (const char* table : {"{\\fonttbl", "{\\colortbl", "{\\stylesheet"}) {
    const size_t at = rtf.find(table);
    if (at == std::string::npos) continue;
    const size_t end = GroupEnd(rtf, at);
    if (end == std::string::npos) continue;
    bodyFrom = std::max(bodyFrom, end);
    const std::string t = rtf.substr(at, end - at);
    if (t[2] == 'c') {
      for (char c : t) o.colors += c == ';';
      continue;
    }
    // An entry's number is its first numbered word after its "{".
    for (size_t i = 1; i < t.size(); ++i) {
      if (t[i] != '{') continue;
      std::string head = t.substr(i + 1, 12);
      for (const char* w : {"\\f", "\\s", "\\*\\cs", "\\cs", "\\*\\ts", "\\ts", "\\ds"}) {
        const size_t n = std::string(w).size();
        if (head.compare(0, n, w) == 0 && n < head.size() && isdigit(head[n])) {
          (t[2] == 'f' ? o.fonts : o.styles).insert(std::stoi(head.substr(n)));
          break;
        }
      }
      if (t[2] == 's' && head.compare(0, 2, "\\s") != 0 && head.compare(0, 2, "\\*") != 0 &&
          head.compare(0, 3, "\\cs") != 0 && head.compare(0, 3, "\\ts") != 0 &&
          head.compare(0, 3, "\\ds") != 0)
        o.styles.insert(0);
    }
  }
  ForEachWord(rtf, bodyFrom, rtf.size(), [&](const std::string& w, int n, size_t) {
    if (w == "f" || w == "pnf") o.usedFonts.insert(n);
    if (w == "cf" || w == "cb" || w == "highlight" || w == "chcbpat" || w == "chcfpat" ||
        w == "cbpat" || w == "cfpat" || w == "ulc" || w == "brdrcf")
      o.usedColors.insert(n);
    if (w == "s" || w == "cs") o.usedStyles.insert(n);
  });
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      if (rtf.compare(i + 1, 3, "bin") == 0) {
        size_t e = i + 4;
        long n = 0;
        while (e < rtf.size() && isdigit(rtf[e])) n = n * 10 + (rtf[e++] - '0');
        if (e < rtf.size() && rtf[e] == ' ') ++e;
        i = e + n - 1;
      } else {
        ++i;
      }
    } else if (rtf[i] == '{') {
      ++o.depth;
    } else if (rtf[i] == '}' && --o.depth < 0) {
      o.negative = true;
    }
  }
  return o;
}

// Balanced, and every number the body uses is defined in the header,
// bar one that `source` (the fragment) used without defining it: such a
// number is written unchanged.
void ExpectSound(const std::string& rtf, const std::string& what, const Outline* source = nullptr) {
  const Outline o = Describe(rtf);
  EXPECT_EQ(o.depth, 0) << what;
  EXPECT_FALSE(o.negative) << what;
  const Outline none;
  const Outline& src = source != nullptr ? *source : none;
  for (int f : o.usedFonts)
    EXPECT_TRUE(o.fonts.count(f) || (src.usedFonts.count(f) && !src.fonts.count(f)))
        << what << ": \\f" << f << " undefined";
  for (int c : o.usedColors)
    EXPECT_TRUE(c < o.colors || (src.usedColors.count(c) && c >= src.colors))
        << what << ": colour " << c << " undefined";
  for (int s : o.usedStyles)
    EXPECT_TRUE(o.styles.count(s) || (src.usedStyles.count(s) && !src.styles.count(s)))
        << what << ": style " << s << " undefined";
}

std::string JsonString(const std::u16string& text) {
  std::string out = "\"";
  for (char c : ToUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::unique_ptr<TMemoryDataSet> JsonMemos(const std::vector<std::u16string>& memos) {
  std::string json = "{\"fields\": [{\"name\": \"Memo\", \"type\": \"memo\"}], \"rows\": [";
  for (size_t i = 0; i < memos.size(); ++i) json += (i ? ", [" : "[") + JsonString(memos[i]) + "]";
  return ParseJsonDataSet(json + "]}", "memo.json", u"D", TFormatSettings());
}

std::string RunReport(VUdORO& report, const std::string& tpl, TDataSet* data) {
  report.SetTemplateBuffer(tpl);
  TMemoryStream out;
  std::vector<TDataSet*> sets;
  if (data != nullptr) sets.push_back(data);
  report.ExecuteStream(sets, out);
  return out.Bytes();
}

const std::string kNote =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}{\\f1\\froman Times New Roman;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0\\ql Normal;}{\\s7\\i\\sbasedon0 "
    "Note;}}{\\*\\generator Test;}\\pard\\s7\\f0\\cf1 Red note\\par}";

TEST(FrtfMerge, AVariableMergesOutsideATableWithTheTemplatesTablesExtended) {
  VUdORO report;
  report.CreateVar(u"memo", FromUtf8(kNote));
  const std::string out =
      RunReport(report, kHead + "\\pard Before \\\\FRTF(memo)\\\\ after\\par}", nullptr);
  ExpectSound(out, "variable");
  EXPECT_NE(out.find("{\\f2\\fmodern Courier New;}"), std::string::npos) << out;
  EXPECT_NE(out.find("\\red255\\green0\\blue0;}"), std::string::npos) << out;
  EXPECT_NE(out.find("{\\s2\\i\\sbasedon0 Note;}"), std::string::npos) << out;
  EXPECT_NE(out.find("Before {\\pard\\s2\\f2\\cf3 Red note\r\r\r\r} after\\par}"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("generator"), std::string::npos);

  VUdOROOptions keep = DefaultReportOptions;
  keep.Include(qoKeepFrtfPar);
  report.SetOptions(keep);
  const std::string kept =
      RunReport(report, kHead + "\\pard \\\\FRTF(memo)\\\\ after\\par}", nullptr);
  EXPECT_NE(kept.find("Red note\\par} after"), std::string::npos) << kept;
}

TEST(FrtfMerge, AMemoInATableCellStaysInTheCell) {
  auto data =
      JsonMemos({FromUtf8("{\\rtf1\\trowd\\cellx100\\pard\\intbl A\\cell\\row\\pard "
                          "B\\par}")});
  VUdORO report;
  const std::string out = RunReport(
      report,
      kHead + "\\trowd\\cellx3000\\pard\\intbl \\\\FRTF(D.Memo)\\\\\\cell\\row\\pard after\\par}",
      data.get());
  ExpectSound(out, "cell");
  EXPECT_NE(out.find("{\\pard\\intbl\rA\\line\\pard\\intbl B\r\r\r\r}\\cell\\row"),
            std::string::npos)
      << out;
}

// One note per record, from every kind of memo source: equal fonts and
// colours are added to the report once.
TEST(FrtfMerge, NotesOfEveryRecordShareTheirTableEntries) {
  const std::u16string note = FromUtf8(kNote);
  std::string csv = "Memo:memo\n";
  for (int i = 0; i < 3; ++i) {
    csv += "\"";
    for (char c : kNote) csv += c == '"' ? std::string("\"\"") : std::string(1, c);
    csv += "\"\n";
  }
  auto fromCsv = ParseCsvDataSet(csv, "memo.csv", u"D", TFormatSettings());
  auto fromJson = JsonMemos({note, note, note});
  TMemoryDataSet inMemory;
  inMemory.SetName(u"D");
  inMemory.AddField(u"Memo", TFieldType::ftMemo);
  for (int i = 0; i < 3; ++i) {
    inMemory.Append();
    inMemory.SetString(0, note);
  }
  inMemory.First();
  for (TDataSet* data : std::vector<TDataSet*>{fromCsv.get(), fromJson.get(), &inMemory}) {
    VUdORO report;
    const std::string out = RunReport(
        report, kHead + "\\\\SCAN(D)\\\\\\pard \\\\FRTF(D.Memo)\\\\\\par \\\\ENDSCAN\\\\}", data);
    ExpectSound(out, "scan");
    size_t notes = 0;
    for (size_t at = out.find("Red note"); at != std::string::npos;
         at = out.find("Red note", at + 1))
      ++notes;
    EXPECT_EQ(notes, 3u);
    EXPECT_EQ(out.find("Courier"), out.rfind("Courier")) << out;
    EXPECT_NE(out.find("{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red255\\green0"
                       "\\blue0;}"),
              std::string::npos)
        << out;
  }
}

// --- The shared corpus ---------------------------------------------------------------

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Var outside and JSON memo inside a cell, or the other way round.
const std::string kCorpusTemplates[2] = {
    kHead +
        "\\pard Outside: \\\\FRTF(memo)\\\\ end\\par\\trowd\\cellx5000\\pard\\intbl "
        "\\\\FRTF(D.Memo)\\\\\\cell\\row\\pard After\\par}",
    kHead +
        "\\pard Outside: \\\\FRTF(D.Memo)\\\\ end\\par\\trowd\\cellx5000\\pard\\intbl "
        "\\\\FRTF(memo)\\\\\\cell\\row\\pard After\\par}",
};

std::string MergeDocument(const std::string& doc, int which) {
  const std::u16string text = TCodePage(1252).Decode(doc);
  auto data = JsonMemos({text});
  VUdORO report;
  report.CreateVar(u"memo", text);
  return RunReport(report, kCorpusTemplates[which], data.get());
}

TEST(FrtfMerge, EveryCorpusDocumentMergesSoundly) {
  RTFREPORT_REQUIRE_SHARED();
  int merged = 0;
  for (const fs::path& path : test::CorpusDocuments("rtf")) {
    const std::string doc = test::ReadFile(path);
    for (int which : {0, 1}) {
      std::string out;
      try {
        out = MergeDocument(doc, which);
      } catch (const Exception& e) {
        ADD_FAILURE() << path.filename() << ": " << ToUtf8(e.Message());
        continue;
      }
      const Outline own = Describe(doc);
      ExpectSound(out, path.filename().string() + " #" + std::to_string(which), &own);
      ++merged;
    }
  }
  EXPECT_GT(merged, 0);
}

TEST(FrtfMerge, MalformedDocumentsNeverCrashTheMerge) {
  RTFREPORT_REQUIRE_SHARED();
  for (const fs::path& path : test::CorpusDocuments("rtf-malformed")) {
    const std::string doc = test::ReadFile(path);
    for (int which : {0, 1}) {
      try {
        const std::string out = MergeDocument(doc, which);
        const Outline o = Describe(out);
        EXPECT_FALSE(o.negative) << path.filename();
      } catch (const Exception&) {
        // A failure reported as such is fine; a crash or a hang is not.
      }
    }
  }
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The words (letters only, 3 or more, in lower case) of a text.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::string w;
  for (char c : text + " ") {
    if (isalpha(static_cast<unsigned char>(c))) {
      w += static_cast<char>(tolower(static_cast<unsigned char>(c)));  // small caps show upper
    } else {
      if (w.size() >= 3) words.insert(w);
      w.clear();
    }
  }
  return words;
}

// LibreOffice reads the fragment's words in the report: for ten documents,
// the words of the document's own PDF text are found in the report's.
TEST(FrtfMerge, LibreOfficeShowsTheFragmentsWords) {
  RTFREPORT_REQUIRE_SHARED();
  if (!OnPath("soffice") || !OnPath("pdftotext"))
    GTEST_SKIP() << "soffice or pdftotext is not installed: not checked";
  test::ScratchDir dir;
  fs::create_directory(dir / "pdf");
  const auto docs = test::CorpusDocuments("rtf");
  std::vector<std::string> names;
  std::string files;
  const size_t step = std::max<size_t>(1, docs.size() / 10);
  for (size_t i = 0; i < docs.size() && names.size() < 10; i += step) {
    const std::string doc = test::ReadFile(docs[i]);
    const std::string name = docs[i].stem().string();
    test::WriteFile(dir / (name + ".rtf"), doc);
    test::WriteFile(dir / (name + "-merged.rtf"), MergeDocument(doc, 0));
    files += " " + Quote((dir / (name + ".rtf")).string()) + " " +
             Quote((dir / (name + "-merged.rtf")).string());
    names.push_back(name);
  }
  const std::string profile = "file://" + (dir / "profile").string();
  const std::string convert = "timeout 600 soffice -env:UserInstallation=" + Quote(profile) +
                              " --headless --norestore --convert-to pdf --outdir " +
                              Quote((dir / "pdf").string()) + files + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  auto text = [&](const std::string& name) {
    const fs::path pdf = dir / "pdf" / (name + ".pdf");
    const fs::path txt = dir / "pdf" / (name + ".txt");
    if (!fs::exists(pdf)) return std::string();
    std::system(
        ("pdftotext -enc UTF-8 " + Quote(pdf.string()) + " " + Quote(txt.string())).c_str());
    return test::ReadFile(txt);
  };
  int compared = 0;
  for (const std::string& name : names) {
    const std::set<std::string> own = Words(text(name));
    if (own.empty()) continue;  // LibreOffice shows no text of it
    const std::set<std::string> merged = Words(text(name + "-merged"));
    // Headers and footers are dropped with the document's header groups:
    // their words may be missing, no other.
    const std::string doc = test::ReadFile(dir / (name + ".rtf"));
    std::string margins;
    for (const char* group : {"{\\header", "{\\footer"}) {
      for (size_t at = doc.find(group); at != std::string::npos; at = doc.find(group, at + 1)) {
        const size_t end = GroupEnd(doc, at);
        if (end != std::string::npos) margins += doc.substr(at, end - at) + " ";
      }
    }
    const std::set<std::string> marginWords = Words(margins);
    std::string missing;
    for (const std::string& w : own)
      if (!merged.count(w) && !marginWords.count(w)) missing += " " + w;
    ++compared;
    EXPECT_EQ(missing, "") << name << " lacks words in LibreOffice's text";
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace rtfreport
