/*
 * Runs the tool with lists of arguments and compares its exit status, standard output and error
 * text. Status 0 means success, even with warnings; 1 a template or report that failed; 2 a
 * command line or data source that cannot be used. Every fixture test starts from a fresh scratch
 * folder with a small template, which many of them overwrite with their own. In the templates four
 * backslashes in a C++ literal are two in the file, which RTF reads as the one backslash that
 * opens or closes a keyword. The current directory belongs to the whole process, so a test that
 * changes it has to put it back.
 */
#include "cli/cli.h"

#include <cstdio>

#include "support/cli_run.h"
#include "support/test_support.h"

namespace rtfreport {
namespace {

using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// It holds no keyword, so a report made from it must equal it byte for byte.
const std::string kTemplate = "{\\rtf1\\ansi Hello\\par}";

using Result = test::ToolRun;
using test::RunTool;

// GoogleTest builds a new fixture for each test, so a template rewritten by one test is not seen
// by the next. The output path is just a name: no file stands there until a run writes it.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    tpl = (dir / "t.rtf").string();
    out = (dir / "out.doc").string();
    WriteFile(tpl, kTemplate);
  }
  ScratchDir dir;
  std::string tpl, out;
};

TEST_F(Cli, HelpVersionAndSuccess) {
  Result r = RunTool({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: rtfreport"), std::string::npos);
  r = RunTool({"--version"});
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 can match at the start alone, which makes it a prefix test; the version
  // number after the name is left open.
  EXPECT_EQ(r.out.rfind("rtfreport ", 0), 0u);

  r = RunTool({"-o", out, tpl});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(out), kTemplate);

  // With "-" as output the report goes to standard output, and the exact comparison shows that
  // nothing else is mixed into it.
  r = RunTool({"-o", "-", tpl});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kTemplate);
}

// The template lies in a different folder from the current one, so the test tells a report written
// to the current directory from one written beside its template.
TEST_F(Cli, DefaultOutputIsTheTemplatesNameInTheCurrentDirectory) {
  ScratchDir cwd;
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(cwd.path());
  Result r = RunTool({tpl});
  // Put back before the checks, so the directory is restored whatever they find.
  std::filesystem::current_path(old);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(cwd / "t.doc"), kTemplate);
}

// A template that is not RTF and one that cannot be read both count as failures of the report,
// status 1, not as wrong usage. The class name of the exception stands in the message.
TEST_F(Cli, EngineFailuresExitWithOneAndTheClassName) {
  WriteFile(dir / "bad.rtf", "plain text");
  Result r = RunTool({"-o", out, (dir / "bad.rtf").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rtfreport: EBadRtfFormat: Template is not RTF file.\n");

  std::string missing = (dir / "missing.rtf").string();
  r = RunTool({"-o", out, missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rtfreport: EIOError: Can't read file " + missing + "\n");
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
  WriteFile(dir / "t.doc", "not a template");
  struct Case {
    std::vector<std::string> args;
    // A piece of the expected message; it may stand anywhere after the "rtfreport: " prefix.
    std::string message;
  } cases[] = {
      {{}, "no template given"},
      {{"--bogus", "x"}, "unknown option --bogus"},
      {{"a.rtf", "b.rtf"}, "one template expected"},
      {{"-o"}, "-o expects a value"},
      {{"-d", "nosource", "x.rtf"}, "-d expects NAME=SOURCE"},
      {{"-v", "=1", "x.rtf"}, "-v expects NAME=VALUE"},
      {{"-v", "n:weird=1", "x.rtf"}, "unknown type 'weird'"},
      {{"-v", "n:number=abc", "-o", "o.doc", "x.rtf"}, "'abc' is not a number"},
      {{"-v", "n:date=2024-13-01", "-o", "o.doc", "x.rtf"}, "is not a date"},
      {{"-v", "n:boolean=maybe", "-o", "o.doc", "x.rtf"}, "is not a boolean"},
      {{"--lang", "x", "t.rtf"}, "--lang expects a whole number"},
      {{"--option", "qoNothing", "-o", "o.doc", "x.rtf"}, "unknown report option 'qoNothing'"},
      {{"--codepage", "999", "-o", "o.doc", "x.rtf"}, "--codepage"},
      {{"--locale", "xx_NOWHERE", "-o", "o.doc", "x.rtf"}, "--locale"},
      {{"--open", "-o", "-", "x.rtf"}, "--open cannot open"},
      {{"--unicode=yes", "x.rtf"}, "--unicode takes no value"},
      {{"--dump", "--check", "x.rtf"}, "--dump and --check cannot be used together"},
      {{"--check", "-o", "o.doc", "x.rtf"}, "--check writes no report: -o"},
      {{"--dump", "--open", "x.rtf"}, "--dump writes no report: --open"},
      {{"--eval", "1", "x.rtf"}, "--eval takes no template"},
      {{"--eval"}, "--eval expects a value"},
  };
  // The names in the cases are relative and resolve in the scratch folder, where a.rtf, b.rtf and
  // x.rtf do not exist. A template that cannot be read would give status 1, so status 2 shows that
  // the arguments are refused before the template is read.
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const Case& c : cases) {
    Result r = RunTool(c.args);
    EXPECT_EQ(r.status, 2) << c.message << ": " << r.err;
    EXPECT_EQ(r.err.rfind("rtfreport: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Writing the report over its own template is refused.
  Result r = RunTool({"-o", "t.rtf", "t.rtf"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is the template itself"), std::string::npos) << r.err;
  // The refusal has to come before the output is opened, or the template would be lost.
  EXPECT_EQ(ReadFile(dir / "t.rtf"), kTemplate);
  // The checks above are EXPECTs, which do not leave the test, so this line is reached even when
  // one of them fails.
  std::filesystem::current_path(old);
}

// The template uses none of these values, so the first run shows that every form of variable and a
// typed CSV column are accepted; the later runs show what is refused.
TEST_F(Cli, DataFilesAndVariables) {
  WriteFile(dir / "c.csv", "Name,Amount:number\nAnn,1.5\n");
  Result r = RunTool({"-d", "C=" + (dir / "c.csv").string(), "-v", "title=Report", "-v",
                      "n:number=2.5", "-v", "d:date=2024-02-29", "-v",
                      "t:datetime=2024-02-29T10:20:30", "-v", "b:boolean=yes", "-o", out, tpl});
  EXPECT_EQ(r.status, 0) << r.err;

  WriteFile(dir / "bad.csv", "Name,Amount:number\nAnn,abc\n");
  r = RunTool({"-d", "C=" + (dir / "bad.csv").string(), "-o", out, tpl});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("bad.csv:2:"), std::string::npos) << r.err;

  r = RunTool({"-d", "C=" + (dir / "none.csv").string(), "-o", out, tpl});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("none.csv"), std::string::npos) << r.err;

  r = RunTool({"-d", "C=" + (dir / "c.txt").string(), "-o", out, tpl});
  EXPECT_EQ(r.status, 2);

  // A variable given twice is an error; the second value does not replace the first.
  r = RunTool({"-v", "x=1", "-v", "x=2", "-o", out, tpl});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Can't add report variable x - variable already exists"), std::string::npos)
      << r.err;
}

// Fields are read from the first record: 1.5 * 2 gives 3, where Bob's record would give 4. The
// type of the result follows in parentheses.
TEST_F(Cli, EvalPrintsOneValueWithoutTemplate) {
  WriteFile(dir / "c.csv", "Name,Amount:number\nAnn,1.5\nBob,2\n");
  Result r = RunTool({"--locale", "en_US", "-d", "C=" + (dir / "c.csv").string(), "-v",
                      "n:number=2", "--eval", "C.Amount * n"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 (Number)\n");
  // The value of a long option may also follow an equals sign in the same argument.
  r = RunTool({"-d", "C=" + (dir / "c.csv").string(), "--eval=UPPER(C.Name)"});
  EXPECT_EQ(r.out, "ANN (String)\n");
  // Evaluation errors are report failures.
  r = RunTool({"--eval", "NOSUCH(1)"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("rtfreport: ", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
}

// The variable is not given a value, and the dump still succeeds: it lists the compiled commands
// without running them.
TEST_F(Cli, DumpListsTheCommandsAndWritesNothing) {
  WriteFile(tpl, "{\\rtf1\\ansi Dear \\\\name\\\\,\\par}");
  Result r = RunTool({"--dump", tpl});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // One line per command, from cmStart to cmEnd, the variable among them.
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.rfind("0 cmStart", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" cmVariable "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cmEnd"), r.out.npos);
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_FALSE(std::filesystem::exists(dir / "t.doc"));
}

// The template pairs a variable and a field that are provided with one of each that are not.
// Warnings must name the latter two and leave the status at 0.
TEST_F(Cli, CheckWarnsAboutNamesNobodyProvides) {
  WriteFile(dir / "c.csv", "Name\nAnn\n");
  WriteFile(tpl,
            "{\\rtf1\\ansi Hello \\\\name\\\\ \\\\C.Name\\\\\\par\n"
            "Bye \\\\nobody\\\\ \\\\C.Nothing\\\\\\par}");
  // A report made by mistake would go to the current directory under the template's name, so the
  // run is placed where the last check of t.doc looks.
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  Result r = RunTool({"--check", "-v", "name=x", "-d", "C=" + (dir / "c.csv").string(), "t.rtf"});
  std::filesystem::current_path(old);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("rtfreport: warning: variable nobody is not provided"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("rtfreport: warning: field "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Nothing"), std::string::npos) << r.err;
  // The variable that was given must not be warned about.
  EXPECT_EQ(r.err.find("name is not"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "t.doc"));

  // A name given on the command line drops out of the list.
  r = RunTool(
      {"--check", "-v", "name=x", "-v", "nobody=y", "-d", "C=" + (dir / "c.csv").string(), tpl});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("field"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("variable nobody"), std::string::npos) << r.err;
}

// Check, dump and an ordinary run must report a compile error alike: the same first line, then the
// place, and nothing on standard output.
TEST_F(Cli, CompileErrorsSayWhereTheKeywordStands) {
  WriteFile(tpl, "{\\rtf1\\ansi First\\par Second \\\\ENDSCAN\\\\ here\\par}");
  for (const char* mode : {"--check", "--dump", ""}) {
    std::vector<std::string> args = {tpl};
    // The empty string stands for an ordinary run, which gets an output path so that no report can
    // land in the current directory.
    if (*mode)
      args.insert(args.begin(), mode);
    else
      args.insert(args.begin(), {"-o", out});
    Result r = RunTool(args);
    EXPECT_EQ(r.status, 1) << mode;
    EXPECT_EQ(r.err.rfind("rtfreport: EIllegalScanUse: Error: Endscan must be after scan: ", 0), 0u)
        << r.err;
    // The second line places the keyword for the designer.
    const size_t nl = r.err.find('\n');
    // This has to be an ASSERT: npos + 1 wraps to 0, and the check below would then look at the
    // first line again.
    ASSERT_NE(nl, std::string::npos);
    // One \par stands before the keyword, which puts it in paragraph 2.
    EXPECT_EQ(r.err.substr(nl + 1).rfind("paragraph 2: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "") << mode;
  }
}

// Values carry the language of the locale they are written in, unless
// --lang says otherwise.
TEST_F(Cli, ValuesCarryTheLanguageOfTheLocale) {
  WriteFile(tpl, "{\\rtf1 \\\\x\\\\}");
  struct Case {
    std::vector<std::string> args;
    // The control word expected before the value. Its closing space is part of it: without the
    // space, \lang1031 followed by the value 1 would read as \lang10311.
    const char* lang;
  } cases[] = {
      {{"--locale", "de_DE"}, "\\lang1031 "},
      {{"--locale", "fr-FR"}, "\\lang1036 "},
      {{"--locale", "de_DE", "--lang", "1033"}, "\\lang1033 "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // These go in after the options of the case; the report to standard output can then be
    // compared as a whole.
    for (const char* a : {"-v", "x=1", "-o", "-"}) args.push_back(a);
    args.push_back(tpl);
    const Result r = RunTool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("{\\rtf1 ") + c.lang + "1}") << c.args[1];
  }
}

// A block left open is reported where it opens; a block keyword that does
// not fit the block open there names that block too.
TEST_F(Cli, NestingErrorsPointAtTheBlocksConcerned) {
  // The expected lines are the whole error text. The third case has two places, as ENDSCAN meets
  // an IF still open inside the scan: one for the keyword and one for the block it cannot close.
  struct Case {
    const char* tpl;
    const char* lines;
  } cases[] = {
      {"{\\rtf1 A\\par Then \\\\SCAN(A)\\\\ x\\par more\\par}",
       "rtfreport: EIllegalScanUse: Nesting error - endscan expected, but end of document found\n"
       "paragraph 2: Then \\SCAN(A)\\ x\n"},
      {"{\\rtf1 \\\\IF(TRUE)\\\\\\par b\\par}",
       "rtfreport: EIllegalIFUse: Endif expected, but end of document found\n"
       "paragraph 1: \\IF(TRUE)\\\n"},
      {"{\\rtf1 \\\\SCAN(A)\\\\ x\\par Here \\\\IF(TRUE)\\\\ y \\\\ENDSCAN\\\\}",
       "rtfreport: EIllegalScanUse: Error: Endscan is not expected: ENDSCAN\n"
       "paragraph 2: Here \\IF(TRUE)\\ y \\ENDSCAN\\\n"
       "inside the open IF, paragraph 2: Here \\IF(TRUE)\\ y \\ENDSCAN\\\n"},
  };
  // With dataset A given, an unknown scan alias cannot be the reason for a failure; what remains
  // is the nesting.
  WriteFile(dir / "a.csv", "N\n1\n");
  for (const Case& c : cases) {
    WriteFile(tpl, c.tpl);
    const Result r = RunTool({"-d", "A=" + (dir / "a.csv").string(), "-o", out, tpl});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.lines);
  }
}

// Without data a template is still compiled: a scan runs over a
// placeholder. --check names what will not come out as meant.
TEST_F(Cli, CheckAndDumpWorkWithoutData) {
  // Each problem gives one warning. The backslash after "UPPER(x" closes that keyword, though its
  // parenthesis is open, which leaves the one before "temp" without a partner in its paragraph.
  WriteFile(tpl,
            "{\\rtf1 \\\\SCAN(C)\\\\ \\\\C.Name\\\\ \\\\ENDSCAN\\\\\\par "
            "\\\\UPPER(x\\\\ and C:\\\\temp\\par}");
  Result r = RunTool({"--check", tpl});
  EXPECT_EQ(r.status, 0) << r.err;
  // Compared as a whole, so the field C.Name inside the scan must add no warning of its own beside
  // the one for its dataset.
  EXPECT_EQ(r.err,
            "rtfreport: warning: dataset C is not given (paragraph 1: \\SCAN(C)\\ \\C.Name\\ "
            "\\ENDSCAN\\)\n"
            "rtfreport: warning: keyword UPPER(x cannot be read and stays in the report as typed "
            "(paragraph 2: \\UPPER(x\\ and C:\\temp)\n"
            "rtfreport: warning: a backslash before \"temp\" opens no keyword (no closing "
            "backslash in its paragraph) and stays as text (paragraph 2: \\UPPER(x\\ and "
            "C:\\temp); to print a backslash, type \\\"\\\"\\\n");
  r = RunTool({"--dump", tpl});
  EXPECT_EQ(r.status, 0) << r.err;
  // Positions count characters of the file from 1 and point behind the keyword: seven characters
  // up to the space after \rtf1 and eleven for SCAN(C) with its doubled backslashes make 18, so
  // the scan is at 19.
  EXPECT_NE(r.out.find(" cmScan pos=19 par=1 "), std::string::npos) << r.out;
  // The template has 75 characters, so the end is at 76. Two \par before it make this paragraph 3.
  EXPECT_NE(r.out.find(" cmEnd pos=76 par=3\n"), std::string::npos) << r.out;
  // A report still needs its data.
  r = RunTool({"-o", out, tpl});
  // The placeholder serves check and dump; an ordinary run refuses the scan, with status 1 because
  // the command line itself is well formed.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("rtfreport: EIllegalScanUse: Scan Alias not found: C\n", 0), 0u) << r.err;
}

// Given data, --check fails where the run would fail before any record is
// read, with the run's message: a scan over a dataset nobody gives, an
// FDTM picture that names no variable (unquoted, it is a variable's name).
// A template the run makes fine passes the check.
TEST_F(Cli, CheckFailsWhereTheRunFails) {
  WriteFile(dir / "c.csv", "Name,Born\nAnn,2001-02-03\n");
  struct Case {
    const char* tpl;
    const char* error;  // the first line both print; empty: both succeed
  } cases[] = {
      {"{\\rtf1 \\\\SCAN(Orderz)\\\\x\\\\ENDSCAN\\\\\\par}",
       "rtfreport: EIllegalScanUse: Scan Alias not found: Orderz"},
      {"{\\rtf1 \\\\FDTM(C.Born, dd.mm.yyyy)\\\\\\par}",
       "rtfreport: EIOError: Get variable: report variable not found: dd.mm.yyyy"},
      {"{\\rtf1 \\\\SCAN(C)\\\\\\\\FDTM(C.Born, pic)\\\\\\\\ENDSCAN\\\\\\par}",
       "rtfreport: EIOError: Get variable: report variable not found: pic"},
      {"{\\rtf1 \\\\SCAN(C)\\\\\\\\FDTM(d, 'dd.mm.yyyy')\\\\\\\\ENDSCAN\\\\\\par}", ""},
      // Types known before a record is read: constants, the fields given.
      {"{\\rtf1 \\\\'Total: ' + 5\\\\\\par}",
       "rtfreport: Exception: Operator/operand type mismatch. Operation \"+\", expression "
       "'Total: '+5"},
      {"{\\rtf1 \\\\SCAN(C)\\\\\\\\C.Name * 2\\\\\\\\ENDSCAN\\\\\\par}",
       "rtfreport: Exception: Operator/operand type mismatch. Operation \"*\", expression "
       "C.Name*2"},
      {"{\\rtf1 \\\\SCAN(C)\\\\\\\\IF(C.Name = 1 + 2)\\\\x\\\\ENDIF\\\\\\\\ENDSCAN\\\\\\par}",
       "rtfreport: Exception: Operator/operand type mismatch. Operation \"=\", expression "
       "IF(C.Name=1+2)"},
      {"{\\rtf1 \\\\SCAN(C)\\\\\\\\UPPER(5)\\\\\\\\ENDSCAN\\\\\\par}",
       "rtfreport: Exception: Operand of string type expected. Function \"UPPER\", expression "
       "UPPER(5)"},
  };
  for (const Case& c : cases) {
    WriteFile(tpl, c.tpl);
    const std::string data = "C=" + (dir / "c.csv").string();
    // Run and check get the same variable and data, so any difference between them comes from the
    // mode. The variable d serves the one case that must succeed.
    const Result run = RunTool({"-v", "d:date=2024-03-01", "-d", data, "-o", out, tpl});
    const Result check = RunTool({"--check", "-v", "d:date=2024-03-01", "-d", data, tpl});
    // For an empty error text find gives npos and substr the whole, still empty string, so the
    // successful case goes through the same comparison.
    const std::string first = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(first, c.error) << c.tpl;
    // In the successful case this also demands that the check prints no warning.
    EXPECT_EQ(check.err.substr(0, check.err.find('\n')), first) << c.tpl;
    EXPECT_EQ(check.status, run.status) << c.tpl;
    // An empty expected error starts with the terminating zero, which selects status 0.
    EXPECT_EQ(run.status, *c.error ? 1 : 0) << c.tpl;
  }
}

// Expressions that fail because of what surrounds them say so: a backslash
// typed in running text, a decimal comma. An expression typed wrong keeps
// its own message.
TEST_F(Cli, MessagesForAStrayBackslashAndADecimalComma) {
  // The first body has a stray backslash after "5" that pairs with the one meant to open O.Id, so
  // " each; " is taken for the keyword. The second has a decimal comma. The third lacks an
  // operator between two fields, which neither hint covers, so it keeps the plain message.
  WriteFile(dir / "o.csv", "Id,Freight\n1,2.5\n");
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {"Intro\\par Costs 5\\\\ each; \\\\O.Id\\\\",
       "rtfreport: EIllegalFunctionUse: The backslash before \" each; \" in paragraph 2 opens a "
       "keyword, and \"each;\" is no expression; to print a backslash, type \\\"\\\"\\ (Cannot "
       "process an expression: each; error after each)\nparagraph 2: Costs 5\\ each; \\O.Id\\\n"},
      {"\\\\O.Freight * 1,19\\\\",
       "rtfreport: EIllegalFunctionUse: Cannot process an expression: O.Freight*1,19 error after "
       "O:Freight1 - the decimal separator in expressions is \".\": write 1.19, not 1,19\n"
       "paragraph 1: \\O.Freight * 1,19\\\n"},
      {"\\\\O.Freight O.Id\\\\",
       "rtfreport: EIllegalFunctionUse: Cannot process an expression: O.FreightO.Id error after "
       "O:FreightO\nparagraph 1: \\O.Freight O.Id\\\n"},
  };
  for (const Case& c : cases) {
    WriteFile(tpl, std::string("{\\rtf1\\ansi ") + c.body + "\\par}");
    const Result r = RunTool({"-d", "O=" + (dir / "o.csv").string(), "-o", out, tpl});
    EXPECT_EQ(r.status, 1) << c.body;
    // The whole text is compared, so a hint added where it does not belong fails the test as much
    // as one that is missing.
    EXPECT_EQ(r.err, c.error) << c.body;
  }
}

// The scan opens in the first cell and closes in the second, so each record repeats one \cell and
// no \row. Three records would give three cell ends plus the two outside the scan: five in a row
// defined with three cells.
TEST_F(Cli, CheckWarnsOfAScanThatBreaksATableRow) {
  WriteFile(tpl,
            "{\\rtf1 \\trowd\\cellx1\\cellx2\\cellx3\\pard\\intbl \\\\SCAN(C)\\\\a\\cell "
            "\\\\ENDSCAN\\\\\\cell c\\cell\\row}");
  const Result r = RunTool({"--check", tpl});
  EXPECT_EQ(r.status, 0) << r.err;
  // ENDSCAN is placed in paragraph 2 though the template has no \par: the end of a cell ends a
  // paragraph too. The text is searched for rather than compared as a whole, since dataset C is
  // not given either.
  EXPECT_NE(r.err.find("rtfreport: warning: the scan closed by ENDSCAN (paragraph 2: "
                       "\\ENDSCAN\\) repeats cell ends of a table row but not the row's end, "
                       "which breaks the row; to repeat whole rows, put SCAN in a row's first "
                       "cell and ENDSCAN in a row's last cell\n"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace rtfreport
