// The compile pass judged by its command stream (the dump of small
// templates) and by its messages, every one of them.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>

namespace rtfreport {
namespace {

using test::PipeTemplate;

// Compiles small templates and checks the resulting command stream, the exceptions thrown and the
// list of missing names against exact expectations. A test of the stream passes a body to Dump,
// which sets the template and compiles it against the two datasets, and then compares the text
// whole, through Records for one record kind, or through BlockLinks for jumps. Options, variables
// and the template stay on the shared report between calls, so their order within a test matters.
// GoogleTest builds a new fixture for each test, so nothing set on the report carries over to the
// next one.
class CompilePass : public ::testing::Test {
 protected:
  // Each dataset gets a name and a single field but no records, since these tests look at names
  // and commands rather than output. The missing-name test relies on Customers having Name and not
  // having Nope.
  CompilePass() {
    customers.SetName(u"Customers");
    customers.AddField(u"Name", TFieldType::ftString);
    orders.SetName(u"orders");
    orders.AddField(u"Amount", TFieldType::ftFloat);
  }
  // The dump without its paragraph numbers (the templates here are one
  // paragraph; the tool's tests look at those).
  std::string Dump(const std::string& body) {
    // The template has to be set before CompileDump, and options a test wants applied have to be
    // set before Dump is called.
    report.SetTemplateBuffer(PipeTemplate(body));
    TDataSet* dataSets[] = {&customers, &orders};
    return std::regex_replace(report.CompileDump(dataSets), std::regex(" par=[0-9]+"), "");
  }
  // The lines of the dump whose record name is `name`, without offsets.
  std::vector<std::string> Records(const std::string& dump, const std::string& name) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < dump.size()) {
      size_t end = dump.find('\n', from);
      // A last line without a newline still counts: it runs to the end of the text, and from then
      // passes dump.size() and ends the loop.
      if (end == std::string::npos) end = dump.size();
      const std::string line = dump.substr(from, end - from);
      // A line starts with the record's offset, then a space, then its name. Without a space, npos
      // + 1 wraps to 0 and the comparison starts at the beginning of the line instead of throwing.
      const size_t space = line.find(' ');
      // The space after the name is part of the comparison, so asking for cmBranch does not also
      // return cmBranchEnd, nor cmScan return cmScanFooter.
      if (line.compare(space + 1, name.size() + 1, name + " ") == 0)
        out.push_back(line.substr(space + 1));
      from = end + 1;
    }
    return out;
  }

  VUdORO report;
  TMemoryDataSet customers;
  TMemoryDataSet orders;
};

TEST_F(CompilePass, ValuesKeepTheirKeywordAndResolveLater) {
  // The leading number is the record's offset: a text record takes 16 (16 to 32) and a value
  // record 54 (32 to 86). pos tells where the record's source ends, and a marker is two characters
  // wide in the template: from x at 22 to 42 at 29 are seven characters, the brace, two markers
  // and two digits. Values stay at nfield=-1 and defined=0 because compiling does not look them
  // up. The quotes of 's' are gone from field but kept in stestf, and the alias Customers is
  // upper-cased while the field name keeps its case.
  EXPECT_EQ(
      Dump("{\\b |x|}|42|+|'s'|+|Customers.Name|+|B:Amount|"),
      "0 cmStart pos=1\n"
      "16 cmText pos=17\n"
      "32 cmVariable pos=22 stestf=\"\\\\\\\\x\\\\\\\\\" alias=\"\" field=\"x\" sout=\"\" "
      "fmt=0/18/2 ftype=rcsimple nfield=-1 deftype=rcsimple defined=0\n"
      "86 cmText pos=23\n"
      "102 cmNumber pos=29 stestf=\"\\\\\\\\42\\\\\\\\\" alias=\"\" field=\"42\" sout=\"\" "
      "fmt=0/18/2 ftype=rcsimple nfield=-1 deftype=rcsimple defined=0\n"
      "156 cmText pos=30\n"
      "172 cmString pos=37 stestf=\"\\\\\\\\'s'\\\\\\\\\" alias=\"\" field=\"s\" sout=\"\" "
      "fmt=0/18/2 ftype=rcsimple nfield=-1 deftype=rcsimple defined=0\n"
      "226 cmText pos=38\n"
      "242 cmFieldColon pos=56 stestf=\"\\\\\\\\Customers.Name\\\\\\\\\" alias=\"CUSTOMERS\" "
      "field=\"Name\" sout=\"\" fmt=0/18/2 ftype=rcsimple nfield=-1 deftype=rcsimple defined=0\n"
      "296 cmText pos=57\n"
      "312 cmFieldColon pos=69 stestf=\"\\\\\\\\B:Amount\\\\\\\\\" alias=\"B\" field=\"Amount\" "
      "sout=\"\" fmt=0/18/2 ftype=rcsimple nfield=-1 deftype=rcsimple defined=0\n"
      "366 cmText pos=70\n"
      "382 cmEnd pos=70\n");
  // Without qoDotAsColon the dot form keeps its own command.
  VUdOROOptions options;
  // This replaces the whole option set with a default-constructed one. Dump then compiles again,
  // so the new options apply to this second template.
  report.SetOptions(options);
  EXPECT_EQ(Records(Dump("|Customers.Name|"), "cmFieldDot").size(), 1u);
}

TEST_F(CompilePass, IifCompilesWithItsThreeMarkers) {
  const std::string dump = Dump("|IIF(a, UPPER(b), 'c')|");
  // Records come in the order they are applied. A marker follows the argument it closes, so UPPER,
  // inside the second argument, stands before SYS_IIF_TRUE, and IIF itself comes last. enclosing
  // holds the function number of the call around: -62 is IIF, and 0 means there is none. argpos
  // counts the arguments of IIF from 0.
  EXPECT_EQ(Records(dump, "cmApply"),
            (std::vector<std::string>{
                "cmApply pos=38 fn=-66(SYS_IIF_TEST) args=1 iif=1 argpos=0 enclosing=-62",
                "cmApply pos=38 fn=-29(UPPER) args=1 iif=1 argpos=1 enclosing=-62",
                "cmApply pos=38 fn=-67(SYS_IIF_TRUE) args=1 iif=1 argpos=1 enclosing=-62",
                "cmApply pos=38 fn=-68(SYS_IIF_FALSE) args=1 iif=1 argpos=2 enclosing=-62",
                "cmApply pos=38 fn=-62(IIF) args=3 iif=0 argpos=0 enclosing=0",
            }));
  // An expression is rewritten into calls but keeps its text as typed.
  const std::string expr = Dump("|a-b*2|");
  // The start record keeps the source in field, while stestf and alias stay empty.
  EXPECT_NE(expr.find("cmExprStart pos=22 stestf=\"\" alias=\"\" field=\"a-b*2\""),
            std::string::npos);
  // The product binds tighter, so b*2 is applied first, and its enclosing=-17 names the
  // subtraction that takes its result. argpos is 0 even though b*2 is the second operand; in these
  // dumps it moves only inside IIF.
  EXPECT_EQ(Records(expr, "cmApply"),
            (std::vector<std::string>{
                "cmApply pos=22 fn=-13(SYS_MULT) args=2 iif=0 argpos=0 enclosing=-17",
                "cmApply pos=22 fn=-17(SYS_SUB) args=2 iif=0 argpos=0 enclosing=0",
            }));
}

TEST_F(CompilePass, BlocksAreNumberedInTemplateOrder) {
  // Where the records jump is the next test's.
  const std::string dump = std::regex_replace(
      Dump("|SCAN(ORDERS),Page|\\par |IF(a)|\\par x|ELSIF(b)|y|ELSE|z|ENDIF|\\par |ENDSCAN|\\par "),
      std::regex(" \xE2\x86\x92 [0-9]+"), "");
  // The position of an opening command takes in the \par behind it. From the scan at 39 to IF at
  // 53 are 14 characters: nine for the field with its markers and five for "\par " with its space.
  EXPECT_EQ(Records(dump, "cmScan"),
            (std::vector<std::string>{"cmScan pos=39 kw=\"\" trail=\"\" block=1"}));
  // ELSIF opens two blocks at the same position: 3 is the else part of the IF, and 4 is the
  // ELSIF's own branch inside it. The later ELSE therefore becomes block 5, the else part
  // belonging to 4, still within 3.
  EXPECT_EQ(Records(dump, "cmBranch"), (std::vector<std::string>{
                                           "cmBranch pos=53 kw=\"\" trail=\"\" block=2 else=0",
                                           "cmBranch pos=66 kw=\"\" trail=\"\" block=3 else=1",
                                           "cmBranch pos=66 kw=\"\" trail=\"\" block=4 else=0",
                                           "cmBranch pos=75 kw=\"\" trail=\"\" block=5 else=1",
                                       }));
  // ENDIF closes the ELSIF's own part and then the else part holding it.
  EXPECT_EQ(Records(dump, "cmBranchEnd"), (std::vector<std::string>{
                                              "cmBranchEnd pos=66 kw=\"\" trail=\"\" block=2",
                                              "cmBranchEnd pos=75 kw=\"\" trail=\"\" block=4",
                                              "cmBranchEnd pos=85 kw=\"\" trail=\"\" block=5",
                                              "cmBranchEnd pos=85 kw=\"\" trail=\"\" block=3",
                                          }));
  // The record carries the scan's number, 1, not that of the last block opened. Its position
  // leaves out the \par behind ENDSCAN: from 85 to 101 are five characters for the \par after
  // ENDIF and eleven for the field.
  EXPECT_EQ(Records(dump, "cmNextRecord"),
            (std::vector<std::string>{"cmNextRecord pos=101 block=1"}));
  // The condition blocks carry the number of the block around them.
  EXPECT_NE(dump.find("field=\"IF(a)\" sout=\"\" fmt=0/18/2 ftype=rcdata nfield=-20 deftype=rcdata "
                      "defined=1 print=0 cond=1 block=1"),
            std::string::npos);
  // The ELSIF condition is evaluated inside the else part, block 3, before its own branch, block
  // 4, begins. The IF condition above lies directly in the scan, hence block 1.
  EXPECT_NE(
      dump.find("field=\"ELSIF(b)\" sout=\"\" fmt=0/18/2 ftype=rcdata nfield=-63 deftype=rcdata "
                "defined=1 print=0 cond=1 block=3"),
      std::string::npos);
}

// The block records after linking, one line each for those that jump or
// carry a balance: "name block → name block" with the record jumped to,
// then what the record holds for leaving its block out or repeating it.
std::vector<std::string> BlockLinks(const std::string& dump) {
  // The groups are the offset, the record name, the block number, the offset jumped to, and the
  // extras empty, full and prep, which are matched only in that order. The arrow is spelled as its
  // three UTF-8 bytes. Other records with a block number, such as conditions, match too and are
  // filtered out below.
  static const std::regex line(
      R"((\d+) (cm\w+) .*block=(\d+)(?: \xE2\x86\x92 (\d+))?((?: empty="[^"]*")?(?: full=-?\d+)?(?: prep=1)?).*)");
  std::map<std::string, std::string> at;  // offset -> "name block"
  std::vector<std::smatch> blocks;
  std::vector<std::string> lines;
  for (size_t from = 0; from < dump.size();) {
    const size_t end = dump.find('\n', from);
    lines.push_back(dump.substr(from, end - from));
    from = end + 1;
  }
  std::vector<std::string> out;
  // A first pass collects the names of all matching records, because a block's start jumps forward
  // to a record that stands later in the dump. Resolving jumps in the same pass would not find
  // those targets.
  for (const std::string& l : lines) {
    std::smatch m;
    if (std::regex_match(l, m, line)) at[m[1]] = m[2].str() + " " + m[3].str();
  }
  for (const std::string& l : lines) {
    std::smatch m;
    // Records that neither jump nor carry extras are dropped. This is why a cmScanEntry shows up
    // as a target in the expected lists but has no entry of its own.
    if (!std::regex_match(l, m, line) || (!m[4].matched && m[5].length() == 0)) continue;
    std::string entry = m[2].str() + " " + m[3].str();
    // A target that is not a block record is printed as "?" and its raw offset, so a wrong jump
    // shows up in the failed comparison instead of as an empty name.
    if (m[4].matched) entry += " \xE2\x86\x92 " + (at.count(m[4]) ? at[m[4]] : "?" + m[4].str());
    out.push_back(entry + m[5].str());
  }
  return out;
}

// A block's start jumps to its own end (where a block left out goes on),
// a scan's footer and end to where a repetition starts again: its entry,
// or its start without one. Braces the body leaves open are written when
// the block is left out ("empty") or repeats ("full"); a scan whose body
// creates variables walks it when left out ("prep").
TEST_F(CompilePass, BlockRecordsJumpWithinTheirBlock) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> links;
  };
  // It is a std::string so that the literals in the table can be joined to it with +.
  const std::string arrow = " \xE2\x86\x92 ";
  // Links are listed in dump order. In the group case the scan body leaves two braces open, one of
  // them from the branch, so the scan has empty="{{" and full=2 while the branch has a single
  // brace. In the footer case the closing brace after SCANFOOTER balances the whole body, so there
  // is no empty, but it lies outside the repeated part, so full stays 1 on both the footer and the
  // end. In the accumulator case the outer scan gets prep=1 too, although SUM stands only in the
  // inner one.
  const Case cases[] = {
      {"nested scans with entry and footer",
       "|SCAN(ORDERS)|a|SCANENTRY|b|SCAN(CUSTOMERS)|c|ENDSCAN|d|SCANFOOTER|e|ENDSCAN|",
       {"cmScan 1" + arrow + "cmEndScan 1", "cmScan 2" + arrow + "cmEndScan 2",
        "cmEndScan 2" + arrow + "cmScan 2", "cmScanFooter 1" + arrow + "cmScanEntry 1",
        "cmEndScan 1" + arrow + "cmScanEntry 1"}},
      {"IF, ELSIF and ELSE parts",
       "|IF(a)|x|ELSIF(b)|y|ELSE|z|ENDIF|",
       {"cmBranch 1" + arrow + "cmBranchEnd 1", "cmBranch 2" + arrow + "cmBranchEnd 2",
        "cmBranch 3" + arrow + "cmBranchEnd 3", "cmBranch 4" + arrow + "cmBranchEnd 4"}},
      {"scans and branches inside each other",
       "|IF(a)||SCAN(ORDERS)||IF(b)|x|ENDIF||ENDSCAN||ENDIF|",
       {"cmBranch 1" + arrow + "cmBranchEnd 1", "cmScan 2" + arrow + "cmEndScan 2",
        "cmBranch 3" + arrow + "cmBranchEnd 3", "cmEndScan 2" + arrow + "cmScan 2"}},
      {"groups opened in the body (and its branch) and closed after it",
       "|SCAN(ORDERS)|{\\b |IF(a)|{\\i x|ENDIF||ENDSCAN|}",
       {"cmScan 1" + arrow + "cmEndScan 1 empty=\"{{\"",
        "cmBranch 2" + arrow + "cmBranchEnd 2 empty=\"{\"",
        "cmEndScan 1" + arrow + "cmScan 1 full=2"}},
      {"a footer ends what a repetition counts",
       "|SCAN(ORDERS)|{a|SCANFOOTER|}|ENDSCAN|",
       {"cmScan 1" + arrow + "cmEndScan 1", "cmScanFooter 1" + arrow + "cmScan 1 full=1",
        "cmEndScan 1" + arrow + "cmScan 1 full=1"}},
      {"an accumulator in a nested scan",
       "|SCAN(ORDERS)||SCAN(CUSTOMERS)||SUM(ORDERS.Amount, t)||ENDSCAN||ENDSCAN|",
       {"cmScan 1" + arrow + "cmEndScan 1 prep=1", "cmScan 2" + arrow + "cmEndScan 2 prep=1",
        "cmEndScan 2" + arrow + "cmScan 2", "cmEndScan 1" + arrow + "cmScan 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BlockLinks(Dump(c.body)), c.links);
  }
}

TEST_F(CompilePass, UnknownFunctionsStayAsTextOrBecomeMissedKeywords) {
  // With the options the report starts with, an unknown function at the top level of a field is no
  // error. As an argument, as in UPPER(NOPE(1)), it throws; see EveryMessage.
  EXPECT_EQ(Records(Dump("|NOSUCH(1)|"), "cmMissedKeyword").size(), 0u);
  // Starting from the current options adds one flag and leaves the others as they were, unlike
  // setting a fresh set.
  VUdOROOptions options = report.Options();
  options.Include(qoClearMissedFields);
  report.SetOptions(options);
  // The formatting group typed inside the field is kept in codes, apart from the keyword. The dump
  // doubles its backslash.
  EXPECT_EQ(Records(Dump("|{\\i}NOSUCH(1)|"), "cmMissedKeyword"),
            (std::vector<std::string>{"cmMissedKeyword pos=30 codes=\"{\\\\i}\""}));
}

struct ErrorCase {
  const char* body;
  // Compared with ClassName() of the caught exception, so an exception of a derived or sibling
  // class does not pass for the expected one.
  const char* cls;
  // The complete text, compared for equality and not as a fragment.
  const char* message;
};

TEST_F(CompilePass, EveryMessage) {
  // Messages quote the field without the spaces after its commas: "IF(a), b" comes back as
  // "IF(a),b". For branch keywords, an extra part after a comma is reported as wrong use of the
  // command, text directly behind the closing parenthesis as wrong use of the keyword. Closing
  // words are checked against the innermost open block, so ENDIF inside an open SCAN is refused
  // although an IF is open further out.
  const ErrorCase cases[] = {
      // Branches.
      {"|IF(a), b|", "EIllegalIFUse", "Illegal using of \"if\" command: IF(a),b"},
      {"|IF(a)||ELSE, b|", "EIllegalIFUse", "Illegal using of \"Else\" command: ELSE,b"},
      {"|IF(a)||ELSIF(b), c|", "EIllegalIFUse", "Illegal using of \"elsif\" command: ELSIF(b),c"},
      {"|IF(a)||ENDIF, b|", "EIllegalIFUse", "Illegal using of \"endif\" command: ENDIF,b"},
      {"|IF(a)x|", "EIllegalIFUse", "Illegal using of \"if\" keyword: IF(a)x"},
      {"|IF(a)||ELSIF(b)x|", "EIllegalIFUse", "Illegal using of \"elsif\" keyword: ELSIF(b)x"},
      {"|ELSE|", "EIllegalIFUse", "Error: \"else\" must be after \"if\": ELSE"},
      {"|ELSIF(a)|", "EIllegalIFUse", "Error: \"elseif\" must be after \"if\": ELSIF(a)"},
      {"|ENDIF|", "EIllegalIFUse", "Error: \"endif\" must be after \"if\": ENDIF"},
      {"|IF(a)||ELSE||ELSE|", "EIllegalIFUse", "Error: \"else\" is not expected: ELSE"},
      {"|IF(a)||ELSE||ELSIF(b)|", "EIllegalIFUse", "Error: \"elseif\" is not expected: ELSIF(b)"},
      {"|IF(a)||SCAN(A)||ENDIF|", "EIllegalIFUse", "Error: \"endif\" is not expected: ENDIF"},
      {"|IF(a)|", "EIllegalIFUse", "Endif expected, but end of document found"},
      {"|IF(a)||ELSIF(b)|", "EIllegalIFUse", "Endif expected, but end of document found"},
      // Scans.
      {"|SCANENTRY|", "EIllegalScanUse", "Error: Scanentry must be after scan: SCANENTRY"},
      {"|SCAN(A)||SCANENTRY||SCANENTRY|", "EIllegalScanUse",
       "Error: Scanentry already exists for scan block: SCANENTRY"},
      {"|SCAN(A)||SCANFOOTER||SCANENTRY|", "EIllegalScanUse",
       "Error: Scanentry not allowed after scanfooter: SCANENTRY"},
      {"|SCAN(A)||IF(a)||SCANENTRY|", "EIllegalScanUse",
       "Error: Scanentry is not expected: SCANENTRY"},
      {"|SCAN(A)x|", "EIllegalScanUse", "Illegal using of \"scan\" keyword: SCAN(A)x"},
      {"|SCAN(A),while(a),WHILE(b)|", "EIllegalScanUse",
       "More than one \"while\" function is not allowed in command SCAN(A),while(a),WHILE(b)"},
      {"|SCAN()|", "EIllegalScanUse",
       "Either \"scan\" with DataSet or \"while\" function must be present in command SCAN()"},
      {"|SCAN(A), x|", "EIllegalScanUse", "Cannot process expression x in scan command SCAN(A),x"},
      {"|SCAN(A), FFIX(UPPER(x), 2)|", "EIllegalScanUse",
       "Format function FFIX(UPPER(x),2) not allowed in scan command SCAN(A),FFIX(UPPER(x),2)"},
      {"|SCANFOOTER|", "EIllegalScanUse", "Error: Scanfooter must be after Scan: SCANFOOTER"},
      {"|SCAN(A)||SCANFOOTER||SCANFOOTER|", "EIllegalScanUse",
       "Error: Scanfooter already exists for scan block: SCANFOOTER"},
      {"|SCAN(A)||IF(a)||SCANFOOTER|", "EIllegalScanUse",
       "Error: Scanfooter is not expected: SCANFOOTER"},
      {"|ENDSCAN|", "EIllegalScanUse", "Error: Endscan must be after scan: ENDSCAN"},
      {"|SCAN(A)||IF(a)||ENDSCAN|", "EIllegalScanUse", "Error: Endscan is not expected: ENDSCAN"},
      {"|SCAN(A)|", "EIllegalScanUse",
       "Nesting error - endscan expected, but end of document found"},
      // Functions.
      {"|FFIX(VAR(x))|", "EIllegalFunctionUse",
       "Format function FFIX doesn't conform to it's expression: VAR(x)"},
      {"|UPPER(FFIX(x, 2))|", "EIllegalFunctionUse",
       "Illegal function use: expression FFIX(x,2) has format function FFIX, which is not allowed "
       "within another expression"},
      {"|UPPER(NOPE(1))|", "EIllegalFunctionUse", "Function not found: NOPE(1)"},
      {"|IIF(a,,b)|", "EIllegalFunctionUse",
       "Cannot use empty string as argument for another expression"},
      {"|UPPER(ENDSCAN)|", "EIllegalFunctionUse",
       "Cannot use ENDSCAN as argument for another expression"},
      {"|SCAN(A), NOPE(1)|", "EIllegalFunctionUse", "Function not found: NOPE(1)"},
      {"|SCAN(A), VAR(a, 1)|", "EIllegalFunctionUse",
       "Illegal function use: 1 - report variable expected as argument in expression VAR(a,1)"},
      {"|SCAN(A), VAR(FFIX(a, 2))|", "EIllegalFunctionUse",
       "Illegal function use: FFIX(a,2) - format function not allowed in scan command in "
       "expression VAR(FFIX(a,2))"},
      {"|SCAN(A), SUM(1, t)|", "EIllegalFunctionUse",
       "Illegal function use: 1 - datafield, variable or UDF expected as first argument in "
       "expression SUM(1,t)"},
      {"|SCAN(A), SUM(A.Name, 't')|", "EIllegalFunctionUse",
       "Illegal function use: 't' - report variable expected as second argument in expression "
       "SUM(A.Name,'t')"},
      {"|SCAN(A)||ENDSCAN, CTN(x, t, again)|", "EIllegalFunctionUse",
       "Illegal function use: again - symbol \")\" or keyword \"NORESET\" expected as third "
       "argument in expression CTN(x,t,again)"},
  };
  // The same report compiles every body in turn, so a failed compile must not disturb the next
  // one, and LastErrMsg has to hold the current message rather than an earlier one.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.body);
    try {
      Dump(c.body);
      // Reached only when Dump returns normally. ADD_FAILURE records the failure without leaving
      // the test, so the remaining cases still run.
      ADD_FAILURE() << "nothing thrown";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), c.cls);
      EXPECT_EQ(std::string(e.what()), c.message);
      // The error has to be readable from the report's own state as well as from the exception.
      EXPECT_FALSE(report.ExecuteSuccessful());
      EXPECT_EQ(ToUtf8(report.LastErrMsg()), c.message);
    }
  }
}

// A report needs the datasets its scans name; a dump or a check compiles
// over a placeholder instead.
TEST_F(CompilePass, AScanNeedsItsDataSetToRun) {
  TDataSet* dataSets[] = {&customers, &orders};
  // The two datasets are named Customers and orders; neither of these aliases finds one of them.
  for (const char* alias : {"Nope", "C"}) {
    report.SetTemplateBuffer(PipeTemplate(std::string("|SCAN(") + alias + ")||ENDSCAN|"));
    TMemoryStream out;
    EXPECT_THROW_MSG(report.ExecuteStream(dataSets, out), EIllegalScanUse,
                     std::string("Scan Alias not found: ") + alias);
    // The same template, still set on the report after the failed run, now compiles, and its scan
    // record is in the dump.
    EXPECT_NE(report.CompileDump(dataSets).find("cmScan"), std::string::npos);
  }
}

TEST_F(CompilePass, CheckListsWhatNothingProvides) {
  // A variable created on the report counts as provided, so known is missing from the expected
  // list.
  report.CreateVar(u"known", u"1");
  report.SetTemplateBuffer(PipeTemplate(
      "|known| |ghost| |Customers.Name| |Customers.Nope| |Z.Name| |NOSUCH(1)| |UPPER(ghost2)| "
      "|ghost| |SCAN(A), SUM(A.Name, total), VAR(made)||ENDSCAN||total + made|"));
  TDataSet* dataSets[] = {&customers, &orders};
  // The names come back as a list instead of an exception, in template order.
  const std::vector<TQvMissingName> missing = report.CheckTemplate(dataSets);
  std::vector<std::string> text;
  for (const TQvMissingName& m : missing)
    text.push_back(std::string(MissingKindName(m.Kind)) + " " + ToUtf8(m.Name) + " @" +
                   std::to_string(m.Position));
  // Positions are where the field begins: from 23 to 52 are ten characters for ghost with its
  // markers and a space, and nineteen for Customers.Name. A name inside a call gets the position
  // of the whole field, so ghost2 is at 96, where UPPER starts. The second ghost adds no entry.
  // Neither do total and made, which the scan's SUM and VAR create, nor the alias A, although no
  // dataset bears that name.
  EXPECT_EQ(text, (std::vector<std::string>{"variable ghost @23", "field CUSTOMERS:Nope @52",
                                            "dataset Z @71", "function NOSUCH(1) @82",
                                            "variable ghost2 @96"}));
  // Missing names are findings, not errors, so the check itself counts as successful.
  EXPECT_TRUE(report.ExecuteSuccessful());
}

}  // namespace
}  // namespace rtfreport
