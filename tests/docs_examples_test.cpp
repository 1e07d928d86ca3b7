// The code of docs/embedding.md is quoted from the programs under
// examples/, which the install test builds and runs: each ```cpp block
// names its file and region (the lines between two "// [region]" marks)
// and must equal it, indentation taken off.
//
// The examples of docs/template-language.md are run: each ```template
// block is made into a small RTF document, run through the engine against
// the datasets and variables the document describes in its ```data and
// ```variables blocks, and the report's text must equal the ```output block
// that follows (or the failure the ```error block states). So the document
// cannot say what the engine does not do.
//
// RTFREPORT_REFREEZE=1 writes the engine's results into the document's
// output and error blocks instead of comparing; read the diff before
// committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/test_support.h"
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/codepage.h>
#include <rtfreport/platform/ustring.h>
#include <rtfreport/rtfreport.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;

// One fenced block of the document: its info string split at blanks
// (the first word is its kind), its text, and where it starts.
struct TFence {
  std::vector<std::string> Info;
  std::string Text;
  size_t Line = 0;   // 1-based line of the opening fence
  size_t First = 0;  // index of its first content line
  size_t Count = 0;  // number of content lines
  std::string Kind() const { return Info.empty() ? std::string() : Info[0]; }
  // The value of "key=value" in the info string, or `fallback`.
  std::string Attr(const std::string& key, const std::string& fallback = {}) const {
    for (size_t i = 1; i < Info.size(); ++i)
      if (Info[i].starts_with(key + "=")) return Info[i].substr(key.size() + 1);
    return fallback;
  }
  bool Flag(const std::string& word) const {
    for (size_t i = 1; i < Info.size(); ++i)
      if (Info[i] == word) return true;
    return false;
  }
};

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<TFence> Fences(const std::vector<std::string>& lines) {
  std::vector<TFence> fences;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("```") || lines[i].size() == 3) continue;
    TFence f;
    f.Info = SplitWords(lines[i].substr(3));
    f.Line = i + 1;
    f.First = i + 1;
    size_t j = i + 1;
    while (j < lines.size() && lines[j] != "```") f.Text += lines[j++] + "\n";
    f.Count = j - f.First;
    fences.push_back(f);
    i = j;
  }
  return fences;
}

// The template as a designer sees it, made into RTF: one paragraph a line,
// a typed backslash as RTF writes it ("\\"), letters beyond ASCII as \u
// escapes. A block marked "rtf" holds RTF already (line breaks ignored).
std::string TemplateRtf(const TFence& f) {
  std::string body;
  if (f.Flag("rtf")) {
    for (const std::string& line : Lines(f.Text)) body += line;
  } else {
    for (const std::string& line : Lines(f.Text)) {
      for (char16_t c : FromUtf8(line)) {
        if (c == u'\\' || c == u'{' || c == u'}') {
          body += '\\';
          body += static_cast<char>(c);
        } else if (c < 0x80) {
          body += static_cast<char>(c);
        } else {
          body += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
      }
      // A blank after \par, as word processors write it: the engine
      // reads a line break there as no delimiter.
      body += "\\par \n";
    }
  }
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\n" + body +
         "}";
}

// The text a reader sees in a report: a line per paragraph, a tab for
// \tab, the result of a hyperlink field, "[picture]" for a picture; the
// header tables and other destinations left out.
class TReportText {
 public:
  explicit TReportText(const std::string& rtf) : FRtf(rtf) {}
  std::string Text() {
    Group(false);
    return ToUtf8(FOut);
  }

 private:
  // Reads to the end of the group opened before (or of the document).
  void Group(bool skip) {
    int uc = FUc;
    while (FAt < FRtf.size()) {
      const char c = FRtf[FAt];
      if (c == '}') {
        ++FAt;
        FUc = uc;
        return;
      }
      if (c == '{') {
        ++FAt;
        const int saved = FUc;
        Group(skip || Destination());
        FUc = saved;
        continue;
      }
      if (c == '\\') {
        Control(skip);
        continue;
      }
      ++FAt;
      if (c == '\n' || c == '\r') continue;
      Emit(CodePage1252().ToUnicode(static_cast<uint8_t>(c)), skip);
    }
  }

  // At the start of a group: whether it is one whose text is not shown,
  // writing "[picture]" for a picture.
  bool Destination() {
    static const char* const kHidden[] = {"\\*",          "\\fonttbl", "\\colortbl",
                                          "\\stylesheet", "\\info",    "\\fldinst",
                                          "\\pict",       "\\header",  "\\footer"};
    size_t at = FAt;
    while (at < FRtf.size() && (FRtf[at] == ' ' || FRtf[at] == '\n')) ++at;
    for (const char* word : kHidden) {
      const std::string w = word;
      if (FRtf.compare(at, w.size(), w) != 0) continue;
      const char next = at + w.size() < FRtf.size() ? FRtf[at + w.size()] : ' ';
      if (w != "\\*" && std::isalpha(static_cast<unsigned char>(next))) continue;
      if (w == "\\pict") FOut += u"[picture]";
      return true;
    }
    return false;
  }

  void Control(bool skip) {
    ++FAt;  // the backslash
    if (FAt >= FRtf.size()) return;
    const char c = FRtf[FAt];
    if (c == '\\' || c == '{' || c == '}') {
      ++FAt;
      if (!skip) FOut += static_cast<char16_t>(c);
      return;
    }
    if (c == '\'') {
      const int byte = std::stoi(FRtf.substr(FAt + 1, 2), nullptr, 16);
      FAt += 3;
      Emit(CodePage1252().ToUnicode(static_cast<uint8_t>(byte)), skip);
      return;
    }
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++FAt;
      if (c == '~' && !skip) FOut += u'\u00A0';
      return;
    }
    std::string word;
    while (FAt < FRtf.size() && std::isalpha(static_cast<unsigned char>(FRtf[FAt])))
      word += FRtf[FAt++];
    std::string param;
    if (FAt < FRtf.size() && FRtf[FAt] == '-') param += FRtf[FAt++];
    while (FAt < FRtf.size() && std::isdigit(static_cast<unsigned char>(FRtf[FAt])))
      param += FRtf[FAt++];
    if (FAt < FRtf.size() && FRtf[FAt] == ' ') ++FAt;
    if (word == "bin") {
      FAt += static_cast<size_t>(std::stol(param));
      return;
    }
    if (word == "uc") FUc = std::stoi(param);
    if (skip) return;
    if (word == "par" || word == "line" || word == "row") FOut += u'\n';
    if (word == "page") FOut += u"\n[page]\n";
    if (word == "tab" || word == "cell") FOut += u'\t';
    if (word == "u") {
      FOut += static_cast<char16_t>(std::stoi(param));
      FSkip = FUc;
    }
  }

  void Emit(char16_t c, bool skip) {
    if (FSkip > 0) {
      --FSkip;
      return;
    }
    if (!skip) FOut += c;
  }

  const std::string& FRtf;
  size_t FAt = 0;
  int FUc = 1;
  int FSkip = 0;
  std::u16string FOut;
};

fs::path DocPath() {
  return fs::path(RTFREPORT_SOURCE_DIR) / "docs" / "template-language.md";
}

// The document's data: datasets in the order given (the first is A) and
// the variables, as the tool's -v takes them.
struct TDocData {
  std::vector<TFence> DataSets;
  std::vector<std::string> Variables;
};

front::Value VariableValue(const std::string& type, const std::string& text) {
  if (type.empty() || type == "string") return text;
  if (type == "number") return std::stod(text);
  if (type == "boolean") return text == "true";
  if (type == "date") {
    front::Date d;
    d.Year = std::stoi(text.substr(0, 4));
    d.Month = std::stoi(text.substr(5, 2));
    d.Day = std::stoi(text.substr(8, 2));
    return d;
  }
  ADD_FAILURE() << "unknown variable type " << type;
  return text;
}

// What running one example gives: the report's text, or the failure as
// "CLASS: MESSAGE".
struct TResult {
  bool Failed = false;
  std::string Text;
};

TResult RunExample(const TFence& tpl, const TDocData& data, const test::ScratchDir& dir) {
  front::Report report = front::Report::FromBytes(TemplateRtf(tpl));
  report.Locale(tpl.Attr("locale", "en_US"));
  for (const TFence& set : data.DataSets) {
    const std::string name = set.Attr("name");
    const fs::path file = dir / (name + ".csv");
    if (!fs::exists(file)) test::WriteFile(file, set.Text);
    std::string source = file.string();
    if (!set.Attr("master").empty())
      source += "?master=" + set.Attr("master") + "&link=" + set.Attr("link");
    report.AddData(name, source);
  }
  VUdORO& engine = report.Engine();
  // Before the variables: a boolean variable is stored as these texts.
  if (!tpl.Attr("true").empty()) engine.SetTrueValue(FromUtf8(tpl.Attr("true")));
  if (!tpl.Attr("false").empty()) engine.SetFalseValue(FromUtf8(tpl.Attr("false")));
  for (const std::string& line : data.Variables) {
    const size_t eq = line.find('=');
    std::string name = line.substr(0, eq), type;
    if (const size_t colon = name.find(':'); colon != std::string::npos) {
      type = name.substr(colon + 1);
      name = name.substr(0, colon);
    }
    report.Set(name, VariableValue(type, line.substr(eq + 1)));
  }
  if (const std::string option = tpl.Attr("option"); !option.empty()) {
    const int bit = VUdOROOptionFromName(FromUtf8(option));
    EXPECT_GE(bit, 0) << "no option " << option;
    if (bit >= 0) {
      VUdOROOptions options = engine.Options();
      options.Include(static_cast<VUdOROOption>(bit));
      engine.SetOptions(options);
    }
  }
  try {
    return {false, TReportText(report.Render()).Text()};
  } catch (const front::Error& e) {
    return {true, e.Kind() + ": " + e.Message() + "\n"};
  }
}

struct TExample {
  TFence Template;
  TFence Expected;  // an ```output or ```error block
};

struct TDoc {
  std::vector<std::string> Lines;
  TDocData Data;
  std::vector<TExample> Examples;
};

TDoc ReadDoc() {
  TDoc doc;
  doc.Lines = Lines(test::ReadFile(DocPath()));
  const std::vector<TFence> fences = Fences(doc.Lines);
  for (size_t i = 0; i < fences.size(); ++i) {
    const TFence& f = fences[i];
    if (f.Kind() == "data") {
      doc.Data.DataSets.push_back(f);
    } else if (f.Kind() == "variables") {
      for (const std::string& line : Lines(f.Text))
        if (!line.empty()) doc.Data.Variables.push_back(line);
    } else if (f.Kind() == "template") {
      const bool paired = i + 1 < fences.size() &&
                          (fences[i + 1].Kind() == "output" || fences[i + 1].Kind() == "error");
      EXPECT_TRUE(paired) << "line " << f.Line << ": a template without an output block";
      if (paired) doc.Examples.push_back({f, fences[++i]});
    }
  }
  return doc;
}

TEST(DocsExamples, EveryExampleGivesWhatTheDocumentSays) {
  TDoc doc = ReadDoc();
  ASSERT_FALSE(doc.Data.DataSets.empty()) << "no ```data block in " << DocPath();
  ASSERT_GE(doc.Examples.size(), 30u);
  test::ScratchDir dir;
  const bool refreeze = std::getenv("RTFREPORT_REFREEZE") != nullptr;
  // Refreezing replaces blocks from the last to the first, so the line
  // numbers of the ones before stay right.
  for (auto it = doc.Examples.rbegin(); it != doc.Examples.rend(); ++it) {
    const TResult got = RunExample(it->Template, doc.Data, dir);
    const std::string where = "docs/template-language.md, the example at line " +
                              std::to_string(it->Template.Line) + ":\n" + it->Template.Text;
    EXPECT_EQ(got.Failed, it->Expected.Kind() == "error")
        << where << (got.Failed ? "fails: " : "does not fail: ") << got.Text;
    if (refreeze) {
      const std::vector<std::string> replacement = Lines(got.Text);
      doc.Lines.erase(
          doc.Lines.begin() + static_cast<long>(it->Expected.First),
          doc.Lines.begin() + static_cast<long>(it->Expected.First + it->Expected.Count));
      doc.Lines.insert(doc.Lines.begin() + static_cast<long>(it->Expected.First),
                       replacement.begin(), replacement.end());
      continue;
    }
    EXPECT_EQ(got.Text, it->Expected.Text) << where;
  }
  if (refreeze) {
    std::string text;
    for (const std::string& line : doc.Lines) text += line + "\n";
    test::WriteFile(DocPath(), text);
  }
}

// Every built-in function has an example that calls it, and so has every
// format function: a function the document forgets fails here.
TEST(DocsExamples, EveryFunctionHasAnExample) {
  const TDoc doc = ReadDoc();
  std::string templates;
  for (const TExample& e : doc.Examples) templates += ToUtf8(UpperCase(FromUtf8(e.Template.Text)));
  int named = 0;
  for (const TQVBaseFunctionIDs& row : BuiltInFunctions()) {
    const std::string name = ToUtf8(row.name);
    if (name.empty()) continue;  // brackets round a sub-expression
    ++named;
    EXPECT_NE(templates.find(name + "("), std::string::npos)
        << name << " is called by no example of docs/template-language.md";
  }
  EXPECT_EQ(named, 67);
  for (const TQvBaseFormatIDs& row : FormatTable) {
    if (row.id == 0) continue;  // NOFORMAT
    const std::string name = ToUtf8(row.name);
    EXPECT_NE(templates.find(name + "("), std::string::npos)
        << name << " is used by no example of docs/template-language.md";
  }
}

// The lines of `file` between the two "// [name]" marks, with the
// indentation they share taken off.
std::string Region(const fs::path& file, const std::string& name) {
  const std::vector<std::string> lines = Lines(test::ReadFile(file));
  std::vector<size_t> marks;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t at = lines[i].find_first_not_of(' ');
    if (at != std::string::npos && lines[i].substr(at) == "// [" + name + "]") marks.push_back(i);
  }
  EXPECT_EQ(marks.size(), 2u) << file << " marks the region " << name << " " << marks.size()
                              << " times";
  if (marks.size() != 2) return {};
  size_t indent = std::string::npos;
  for (size_t i = marks[0] + 1; i < marks[1]; ++i)
    if (lines[i].find_first_not_of(' ') != std::string::npos)
      indent = std::min(indent, lines[i].find_first_not_of(' '));
  std::string text;
  for (size_t i = marks[0] + 1; i < marks[1]; ++i)
    text += (lines[i].size() > indent ? lines[i].substr(indent) : std::string()) + "\n";
  return text;
}

TEST(DocsExamples, EmbeddingQuotesThePrograms) {
  const fs::path doc = fs::path(RTFREPORT_SOURCE_DIR) / "docs" / "embedding.md";
  int quoted = 0;
  for (const TFence& f : Fences(Lines(test::ReadFile(doc)))) {
    if (f.Kind() != "cpp") continue;
    const std::string file = f.Attr("file"), region = f.Attr("region");
    ASSERT_FALSE(file.empty() || region.empty())
        << "docs/embedding.md, line " << f.Line << ": a cpp block names no file and region";
    EXPECT_EQ(f.Text, Region(fs::path(RTFREPORT_SOURCE_DIR) / file, region))
        << "docs/embedding.md, line " << f.Line << ": the quote of " << file << " [" << region
        << "] differs from the program";
    ++quoted;
  }
  EXPECT_GE(quoted, 10);
}

// The command stream shown in docs/architecture.md (a ```dump block) is
// what `rtfreport --dump` prints for the template in the ```rtf block right
// before it. RTFREPORT_REFREEZE=1 writes the tool's dump into the document.
TEST(DocsExamples, ArchitectureDumpIsTheToolsDump) {
  const fs::path doc = fs::path(RTFREPORT_SOURCE_DIR) / "docs" / "architecture.md";
  std::vector<std::string> lines = Lines(test::ReadFile(doc));
  const std::vector<TFence> fences = Fences(lines);
  size_t at = fences.size();
  for (size_t i = 0; i + 1 < fences.size(); ++i)
    if (fences[i].Kind() == "rtf" && fences[i + 1].Kind() == "dump") at = i;
  ASSERT_LT(at, fences.size()) << "no ```rtf block followed by a ```dump block in " << doc;
  const TFence &tpl = fences[at], &dump = fences[at + 1];

  test::ScratchDir dir;
  test::WriteFile(dir / "template.rtf", tpl.Text);
  const test::ToolRun run = test::RunTool({"--dump", (dir / "template.rtf").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(run.out.find("cmEndScan"), std::string::npos) << run.out;
  if (std::getenv("RTFREPORT_REFREEZE") != nullptr) {
    const std::vector<std::string> replacement = Lines(run.out);
    lines.erase(lines.begin() + static_cast<long>(dump.First),
                lines.begin() + static_cast<long>(dump.First + dump.Count));
    lines.insert(lines.begin() + static_cast<long>(dump.First), replacement.begin(),
                 replacement.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    test::WriteFile(doc, text);
    return;
  }
  EXPECT_EQ(run.out, dump.Text) << "docs/architecture.md, the dump at line " << dump.Line
                                << " (RTFREPORT_REFREEZE=1 build/tests/docs_examples_test "
                                   "writes the tool's)";
}

}  // namespace
}  // namespace rtfreport
