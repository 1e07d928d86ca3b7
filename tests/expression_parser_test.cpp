// The expression parser: operand and operator tokens, the rewrite of infix
// expressions into SYS_ calls, call parsing and function lookup.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include <rtfreport/engine/expr/builtin_table.h>
#include <rtfreport/engine/expr/expression_parser.h>
#include <rtfreport/engine/expr/expression_tokens.h>
#include <rtfreport/engine/expr/keyword_codes.h>
#include <rtfreport/engine/expr/operator_table.h>
#include <rtfreport/engine/expr/qvfunc.h>
#include <rtfreport/engine/expr/split_top_level.h>
#include <rtfreport/engine/report/vudoro.h>

namespace rtfreport {
namespace {

class ExpressionParserTest : public ::testing::Test {
 protected:
  VUdORO report;
  // Built from the report, which is why the report is declared first: members are initialized in
  // the order of their declaration.
  TQvExprParser parser{report};
};

// One call of ReadOperand: the text and flag that go in, then the code, token and rest that must
// come out.
struct OperandCase {
  const char* text;
  // Chooses how a dotted field is returned: Orders.Amount becomes kcFieldColon with the token
  // Orders:Amount when true, and stays kcFieldDot with its dot when false. A field written with a
  // colon is kcFieldColon either way.
  bool dotAsColon;
  int32_t code;
  const char* token;
  // What is left behind the token. For kcText and kcExpression the token is empty and the whole
  // trimmed text stays here, so nothing is consumed: -x gives kcExpression with the rest -x.
  const char* rest;
};

// The reader takes the longest beginning that forms an operand and leaves the remainder to its
// caller: 1.5e+3x gives the number 1.5e+3 and the rest x. An operand that is begun but not
// completed, such as 1e+, 'abc or F((a), is kcText rather than an exception. Booleans come back in
// capitals whatever their spelling, while other tokens keep their case.
TEST_F(ExpressionParserTest, ReadOperandClassifiesTheFirstToken) {
  const OperandCase cases[] = {
      {"", true, kcText, "", ""},
      {"   ", true, kcText, "", ""},
      {")a", true, kcText, "", ")a"},
      {":=5", true, kcText, "", ":=5"},
      {"Total*1.2+1", true, kcVariable, "Total", "*1.2+1"},
      {"  x  ", true, kcVariable, "x", ""},
      {"x:=5", true, kcVariable, "x", ":=5"},
      {"a'x'", true, kcVariable, "a", "'x'"},
      {"A'B'", true, kcVariable, "A", "'B'"},
      {"_x1", true, kcVariable, "_x1", ""},
      {"\xC3\x84rger+1", true, kcVariable, "\xC3\x84rger", "+1"},
      {"a +b", true, kcText, "", "a +b"},  // a blank before the stop: no plain name
      // Numbers: the sign belongs to the number only at the very start.
      {"-5", true, kcNumber, "-5", ""},
      {"7", true, kcNumber, "7", ""},
      {"5-3", true, kcNumber, "5", "-3"},
      {"1.25*2", true, kcNumber, "1.25", "*2"},
      {"1.5.3", true, kcNumber, "1.5", ".3"},
      {"1.5e+3x", true, kcNumber, "1.5e+3", "x"},
      {"2E-05", true, kcNumber, "2E-05", ""},
      {"1e5+3", true, kcNumber, "1e5", "+3"},
      {"..5", true, kcNumber, "..5", ""},  // lenient: fails when converted
      {"+E5", true, kcNumber, "+E5", ""},
      {"1e", true, kcText, "", "1e"},
      {"1e+", true, kcText, "", "1e+"},
      {"1..5", true, kcText, "", "1..5"},
      {".", true, kcText, "", "."},
      {"-x", true, kcExpression, "", "-x"},
      {"+", true, kcExpression, "", "+"},
      {"(a+b)*2", true, kcExpression, "", "(a+b)*2"},
      {"!x", true, kcExpression, "", "!x"},
      // Dates: the shape only, months and days unchecked.
      {"{2013-01-31}", true, kcDate, "{2013-01-31}", ""},
      {"{2013-13-45}+1", true, kcDate, "{2013-13-45}", "+1"},
      {"{2013-1-31}", true, kcText, "", "{2013-1-31}"},
      // Booleans: only the beginning is looked at.
      {"TrueValue", true, kcBoolean, "TRUE", "Value"},
      {"false", true, kcBoolean, "FALSE", ""},
      {"fAlSe&&x", true, kcBoolean, "FALSE", "&&x"},
      // Quoted strings of every kind; no escape for the quote itself.
      {"'abc'+x", true, kcString, "'abc'", "+x"},
      {"\"a'b\"", true, kcString, "\"a'b\"", ""},
      {"`a`", true, kcString, "`a`", ""},
      {"~a~b", true, kcString, "~a~", "b"},
      {"\xC2\xAB"
       "a\xC2\xBB",
       true, kcString,
       "\xC2\xAB"
       "a\xC2\xBB",
       ""},
      {"\xC2\xBB"
       "a\xC2\xBB",
       true, kcString,
       "\xC2\xBB"
       "a\xC2\xBB",
       ""},
      {"\xE2\x80\x9C"
       "a\xE2\x80\x9D",
       true, kcString,
       "\xE2\x80\x9C"
       "a\xE2\x80\x9D",
       ""},
      {"\xE2\x80\x9D"
       "a\xE2\x80\x9D",
       true, kcString,
       "\xE2\x80\x9D"
       "a\xE2\x80\x9D",
       ""},
      {"'it''s'", true, kcString, "'it'", "'s'"},
      {"'abc", true, kcText, "", "'abc"},
      // Calls: brackets inside quoted strings do not count.
      {"upper(Name)", true, kcCall, "upper(Name)", ""},
      {"F(a,')')+1", true, kcCall, "F(a,')')", "+1"},
      {"F((a),b)", true, kcCall, "F((a),b)", ""},
      {"F((a)", true, kcText, "", "F((a)"},
      {"F(", true, kcText, "", "F("},
      // Fields.
      {"Orders.Amount", false, kcFieldDot, "Orders.Amount", ""},
      {"Orders.Amount", true, kcFieldColon, "Orders:Amount", ""},
      {"Orders:Amount>0", false, kcFieldColon, "Orders:Amount", ">0"},
      {"Customers.Company Name", false, kcFieldDot, "Customers.Company Name", ""},
      {"Customers.Company Name", true, kcFieldColon, "Customers:Company Name", ""},
      {"Customers:(3)", false, kcFieldColon, "Customers:(3)", ""},
      {"Customers.(3)+1", true, kcFieldColon, "Customers:(3)", "+1"},
      {"Customers:(x)", true, kcText, "", "Customers:(x)"},
      {"Customers:()", true, kcText, "", "Customers:()"},
      {"Customers:", true, kcText, "", "Customers:"},
      {"x.=1", true, kcVariable, "x", ".=1"},
  };
  for (const OperandCase& c : cases) {
    // The token starts out filled so that the rows expecting an empty one prove that ReadOperand
    // clears it, rather than leaving an earlier value behind.
    std::u16string text = FromUtf8(c.text), token = u"junk", rest;
    const int32_t code = parser.ReadOperand(text, token, c.dotAsColon, rest);
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(ToUtf8(token), c.token) << c.text;
    EXPECT_EQ(ToUtf8(rest), c.rest) << c.text;
    EXPECT_EQ(text, Trim(FromUtf8(c.text))) << "trimmed in place: " << c.text;
  }
}

// The unary flag tells the reader where it stands: the same - is returned as u- where an operand
// is due and as - after one. Pairs have to be tried first, or <=1 would be read as < with =1 left
// over. A single &, | or : is no operator.
TEST_F(ExpressionParserTest, ReadOperationReadsPairsBeforeSingles) {
  struct Case {
    const char* text;
    bool unary;
    bool ok;
    const char* token;
    const char* rest;
  } cases[] = {
      {":=5", false, true, ":=", "5"}, {"&&b", false, true, "&&", "b"},
      {"||b", false, true, "||", "b"}, {"<=1", false, true, "<=", "1"},
      {">=1", false, true, ">=", "1"}, {"=>1", false, true, "=>", "1"},
      {"<>1", false, true, "<>", "1"}, {"!=1", false, true, "!=", "1"},
      {"<1", false, true, "<", "1"},   {"!x", true, true, "!", "x"},
      {"-x", true, true, "u-", "x"},   {"-x", false, true, "-", "x"},
      {"+x", true, true, "u+", "x"},   {"  %2", false, true, "%", "2"},
      {"(", true, true, "(", ""},      {"&x", false, false, "", ""},
      {"|x", false, false, "", ""},    {":x", false, false, "", ""},
      {"", false, false, "", ""},      {"x", false, false, "", ""},
  };
  for (const Case& c : cases) {
    std::u16string text = FromUtf8(c.text), token, rest;
    ASSERT_EQ(parser.ReadOperation(text, token, c.unary, rest), c.ok) << c.text;
    // When no operator is found only the return value is checked; token and rest are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(ToUtf8(token), c.token) << c.text;
    EXPECT_EQ(ToUtf8(rest), c.rest) << c.text;
  }
}

// Each operator becomes a call with its right operand first, so 5-3 is SYS_SUB(3,5), and code that
// carries out these calls must read the arguments in that order. For Total*1.2+1 the product is
// built first as SYS_MULT(1.2,Total) and then becomes the second argument of SYS_ADD.
TEST_F(ExpressionParserTest, RewriteExpressionGivesNestedSysCalls) {
  struct Case {
    const char* text;
    // Passed on to the reading of operands, so the same comparison yields Orders:Amount or
    // Orders.Amount inside the call.
    bool dotAsColon;
    const char* call;
  } cases[] = {
      {"Total*1.2+1", true, "SYS_ADD(1,SYS_MULT(1.2,Total))"},
      {"-(a+b)", true, "SYS_UMINUS(SYS_ADD(b,a))"},
      {"x:=UPPER(Name)", true, "SYS_LET(UPPER(Name),x)"},
      {"!(a>=b)&&c", true, "SYS_AND(c,SYS_NOT(SYS_GTEQ(b,a)))"},
      {"Orders.Amount>0", true, "SYS_GT(0,Orders:Amount)"},
      {"Orders.Amount>0", false, "SYS_GT(0,Orders.Amount)"},
      {"x-(a*b+c)*d", true, "SYS_SUB(SYS_MULT(d,SYS_ADD(c,SYS_MULT(b,a))),x)"},
      {"!!x", true, "SYS_NOT(SYS_NOT(x))"},
      {"-(-x)", true, "SYS_UMINUS(SYS_UMINUS(x))"},
      {"a<=-1", true, "SYS_LTEQ(SYS_UMINUS(1),a)"},
      {"a<-1", true, "SYS_LT(SYS_UMINUS(1),a)"},
      {"a=>b", true, "SYS_GTEQ(b,a)"},
      {"a>=b", true, "SYS_GTEQ(b,a)"},
      {"a<>b", true, "SYS_NOTEQ(b,a)"},
      {"a!=b", true, "SYS_NOTEQ(b,a)"},
      {"a-b*2", true, "SYS_SUB(SYS_MULT(2,b),a)"},
      {"a-b-c", true, "SYS_SUB(c,SYS_SUB(b,a))"},
      {"a||b&&c", true, "SYS_AND(c,SYS_OR(b,a))"},
      {"a=b||c<d", true, "SYS_OR(SYS_LT(d,c),SYS_EQ(b,a))"},
      {"-a*b", true, "SYS_MULT(b,SYS_UMINUS(a))"},
      {"a*-b", true, "SYS_MULT(SYS_UMINUS(b),a)"},
      {"+a", true, "SYS_UPLUS(a)"},
      {"a%2=0", true, "SYS_EQ(0,SYS_PERCENT(2,a))"},
      {"x:=a+1", true, "SYS_LET(SYS_ADD(1,a),x)"},
      {"5-3", true, "SYS_SUB(3,5)"},
      {"-5*2", true, "SYS_MULT(2,-5)"},
      {"1.5e+3/2E-05", true, "SYS_DIV(2E-05,1.5e+3)"},
      {"{2013-01-31}+1", true, "SYS_ADD(1,{2013-01-31})"},
      {"'a'+\"b\"+`c`", true, "SYS_ADD(`c`,SYS_ADD(\"b\",'a'))"},
      {"'a(b'+x", true, "SYS_ADD(x,'a(b')"},
      {"TRUE&&x", true, "SYS_AND(x,TRUE)"},
      {"IIF(a>0,'x','y')+1", true, "SYS_ADD(1,IIF(a>0,'x','y'))"},
      {"Customers:(3)*2", true, "SYS_MULT(2,Customers:(3))"},
      {"(a+b)", true, "SYS_ADD(b,a)"},
  };
  // The rows also fix the precedence. Equal operators group from the left: a-b-c is
  // SYS_SUB(c,SYS_SUB(b,a)). && and || rank equally, so a||b&&c applies || first, unlike in C++.
  // Comparisons bind tighter than both, and := binds loosest. A sign is part of a number only at
  // the very start: -5*2 keeps -5, but a<-1 wraps the 1 in SYS_UMINUS. Arguments of a call, as in
  // IIF(a>0,'x','y'), are copied without being rewritten.
  for (const auto& c : cases) {
    std::u16string text = FromUtf8(c.text), call;
    parser.RewriteExpression(text, c.dotAsColon, call);
    EXPECT_EQ(ToUtf8(call), c.call) << c.text;
  }
}

// Many messages name the operand read last, which is why a double space appears where there was
// none yet, as in --x. Signs can't be stacked directly, although -(-x) is accepted above, and a
// sign may follow * or < but not &&. A lone operand in brackets is an error too: (x) contains no
// operation to turn into a call.
TEST_F(ExpressionParserTest, RewriteExpressionReportsMalformedText) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"--x", "Cannot process an expression: --x error after  \"-\" not expected"},
      {"a+*b", "Cannot process an expression: a+*b error after a \"*\" not expected"},
      {"a&&-b", "Cannot process an expression: a&&-b error after a \"-\" not expected"},
      {"a!b", "Cannot process an expression: a!b error after a \"!\" not expected"},
      {"'s'(b)", "Cannot process an expression: 's'(b) error after 's' \"(\" not expected"},
      // Blanks are the template reader's to remove: a name followed by one
      // is no operand.
      {"a + 1", "Cannot process an expression: a + 1"},
      {"(*a)", "Cannot process an expression: (*a) error after  \"*\" not expected"},
      {"(a)(b)", "Cannot process an expression: (a)(b) error after a \"(\" not expected"},
      {"a+", "Unexpected end of expression: a+"},
      {"-", "Unexpected end of expression: -"},
      {"(a+b", "Cannot process an expression: (a+b \")\" expected"},
      {"((a)", "Cannot process an expression: ((a) \")\" expected"},
      {"(x)", "Operation or function name missed in expression: (x), operand: x"},
      {"((x))", "Operation or function name missed in expression: ((x)), operand: x"},
      {"a'x'", "Cannot process an expression: a'x' error after a operation expected"},
      {"(a)b", "Cannot process an expression: (a)b error after a operation expected"},
      {"a)+1",
       "Cannot process an expression: a)+1 - number of \")\" is more than number of \"(\" "
       "brackets"},
      {"*a", "Cannot process an expression: *a"},
      {"&&a", "Cannot process an expression: &&a"},
      {"a&b", "Cannot process an expression: a&b error after a"},
      {"a+#", "Cannot process an expression: a+# error after a"},
  };
  for (const auto& c : cases) {
    std::u16string text = FromUtf8(c.text), call;
    EXPECT_THROW_MSG(parser.RewriteExpression(text, true, call), EIllegalFunctionUse, c.message);
  }
}

// ParseCall returns false, without throwing, for text that is no call of a known function: no
// closing bracket at the end, no brackets, or an unknown name. The function name is matched
// without regard to case or surrounding blanks, but arguments are handed over untouched, so the
// second one of MID keeps its leading blank. Blank brackets mean no arguments, not one empty
// argument.
TEST_F(ExpressionParserTest, ParseCallFindsTheFunctionAndItsArguments) {
  struct Case {
    const char* text;
    bool ok;
    int32_t id;
    std::vector<std::u16string> args;
  } cases[] = {
      {"upper(Name)", true, fnUPPER, {u"Name"}},
      {" Upper (Name)", true, fnUPPER, {u"Name"}},
      {"NOW()", true, fnNOW, {}},
      {"NOW(  )", true, fnNOW, {}},
      {"MID('a,b', 1,(2))", true, fnMID, {u"'a,b'", u" 1", u"(2)"}},
      {"(a+b)", true, fnBrackets, {u"a+b"}},
      {"SYS_ADD(1,2)", true, fnSYS_ADD, {u"1", u"2"}},
      {"F(a", false, 0, {}},
      {"UPPER", false, 0, {}},
      {"UPPER(", false, 0, {}},
      {"NOSUCH(a)", false, 0, {}},
      {"", false, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> args;
    int32_t id = 0;
    ASSERT_EQ(parser.ParseCall(FromUtf8(c.text), args, id), c.ok) << c.text;
    // A rejected text promises nothing about id or args, so they are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(id, c.id) << c.text;
    EXPECT_EQ(args, c.args) << c.text;
  }
}

// Once the text has the form of a known call, mistakes are thrown instead of returned as false.
// UPPER( is merely no call, whereas UPPER((a) ends in a bracket, is taken as a call and then fails
// on its balance.
TEST_F(ExpressionParserTest, ParseCallChecksBracketsAndArgumentCounts) {
  std::vector<std::u16string> args;
  int32_t id = 0;
  EXPECT_THROW_MSG(parser.ParseCall(u"MID(a)", args, id), EIllegalFunctionUse,
                   "Illegal function use: MID(a) - number of arguments is less than minimum "
                   "required");
  EXPECT_THROW_MSG(parser.ParseCall(u"TRIM(a,b)", args, id), EIllegalFunctionUse,
                   "Illegal function use: TRIM(a,b) - number of arguments is more than maximum "
                   "allowed");
  EXPECT_THROW_MSG(parser.ParseCall(u"NOW(x)", args, id), EIllegalFunctionUse,
                   "Illegal function use: NOW(x) - number of arguments is more than maximum "
                   "allowed");
  EXPECT_THROW_MSG(parser.ParseCall(u"UPPER((a)", args, id), EIllegalFunctionUse,
                   "Brackets balance violation in function UPPER((a)");
  EXPECT_THROW_MSG(parser.ParseCall(u"UPPER(a))", args, id), EIllegalFunctionUse,
                   "Brackets balance violation in function UPPER(a))");
}

// The sign of an id tells the two kinds of function apart: built-in ids are negative, and a
// user-defined function has its index in the list, from 0 up. User-defined names are looked up
// first, so they can replace a built-in.
TEST_F(ExpressionParserTest, FunctionLookupPrefersUserDefinedFunctions) {
  int32_t id = 0;
  ASSERT_TRUE(parser.FindFunctionId(u" trim ", id));
  EXPECT_EQ(id, fnTRIM);
  EXPECT_EQ(parser.FunctionArgMin(fnVAR), 1);
  EXPECT_EQ(parser.FunctionArgMax(fnVAR), 10000);
  EXPECT_EQ(parser.FunctionResultType(fnSET), udfrNil);
  EXPECT_EQ(parser.FunctionResultType(fnTRIM), udfrTQvReportVariable);
  // One past the last built-in id, -68: the answer is udfrNil rather than an exception.
  EXPECT_EQ(parser.FunctionResultType(-69), udfrNil);
  EXPECT_EQ(parser.FunctionArgMax(0), 0);  // no UDFList

  TQvUDFList udfs;
  TQvUDF& other = udfs.Functions().Add();
  other.SetName(u"Other");
  TQvUDF& trim = udfs.Functions().Add();
  trim.SetName(u"Trim");
  // Two arguments are allowed here, while the built-in TRIM rejects a second one, so the later
  // parse of TRIM(x,y) succeeds only if the limits come from the replacement.
  trim.SetArgMaxCount(2);
  trim.SetResultType(udfrTMemoryStream);
  report.SetUDFList(&udfs);
  ASSERT_TRUE(parser.FindFunctionId(u"TRIM", id));
  // Trim was added second, hence index 1. Adding another function before it would shift this id
  // and the ones checked below.
  EXPECT_EQ(id, 1);
  EXPECT_EQ(parser.FunctionArgMax(1), 2);
  EXPECT_EQ(parser.FunctionResultType(1), udfrTMemoryStream);
  std::vector<std::u16string> args;
  ASSERT_TRUE(parser.ParseCall(u"TRIM(x,y)", args, id));
  EXPECT_EQ(id, 1);
  ASSERT_TRUE(parser.FindFunctionId(u"UPPER", id));  // built-ins stay reachable
  EXPECT_EQ(id, fnUPPER);
  // The report outlives this local list, so it must let go of the pointer before the list is
  // destroyed.
  report.SetUDFList(nullptr);
}

// Ids follow from the position, row k having the id -(k + 1): the first row is -1 and the last of
// the 68 is -68. A new row therefore belongs at the end, with the count here raised; inserted
// elsewhere, it would shift the ids of the rows behind it.
TEST(BuiltInTable, RowsAreInIdOrderWithUniqueNames) {
  const auto rows = BuiltInFunctions();
  ASSERT_EQ(rows.size(), 68u);
  for (size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].id, -static_cast<int32_t>(k) - 1);
    EXPECT_LE(rows[k].argmin, rows[k].argmax) << ToUtf8(rows[k].name);
    // Looking a name up must lead back to its own row. If two rows shared a name, the lookup could
    // return only one of their ids, and the other row would fail.
    EXPECT_EQ(FindBuiltIn(rows[k].name), rows[k].id) << "name not unique: " << ToUtf8(rows[k].name);
  }
  // The empty name is what lets ParseCall treat (a+b) as a call: nothing stands before the
  // bracket, and that matches this row.
  EXPECT_EQ(std::u16string(BuiltInRow(fnBrackets)->name), u"");
  // Both ids lie just outside the valid range of -68 to -1, one at each end, and give a null
  // pointer.
  EXPECT_EQ(BuiltInRow(0), nullptr);
  EXPECT_EQ(BuiltInRow(-69), nullptr);
}

TEST(OperatorTable, SymbolsMapToTheirFunctions) {
  ASSERT_EQ(OperatorSymbols().size(), 19u);
  ASSERT_EQ(OperatorFunctions().size(), 19u);
  for (const TQvOperatorName& row : OperatorSymbols()) {
    TQvOperand record;
    ASSERT_TRUE(OperatorRecord(row.Name, record)) << ToUtf8(row.Name);
    TQvExpression list;
    // Add throws when a record requires a boolean argument but does not allow one, so a wrong row
    // in the operator table ends the test here.
    list.Add(record);  // every record keeps the ReqBoolArg/AllowBoolArg rule
    // FindBuiltIn gives 0 for an unknown name, which is no built-in id, so this proves that each
    // symbol leads to an existing function.
    EXPECT_NE(FindBuiltIn(OperatorFunction(row.Number)), 0) << ToUtf8(row.Name);
  }
  EXPECT_EQ(std::u16string(OperatorFunction(OperatorNumber(u"=>"))), u"SYS_GTEQ");
  EXPECT_EQ(std::u16string(OperatorFunction(OperatorNumber(u">="))), u"SYS_GTEQ");
  EXPECT_EQ(std::u16string(OperatorFunction(OperatorNumber(u"!="))), u"SYS_NOTEQ");
  EXPECT_EQ(std::u16string(OperatorFunction(OperatorNumber(u"<>"))), u"SYS_NOTEQ");
  // The bracket is read as a token by ReadOperation but has no function behind it, so it has no
  // number.
  EXPECT_EQ(OperatorNumber(u"("), -1);
}

// Misuse of the token containers raises plain Exception, not the EIllegalFunctionUse that faulty
// expressions cause, so the two can be told apart by class.
TEST(ExpressionTokens, FaultsOfTheEngineUseTheBaseException) {
  TQvExpression list;
  EXPECT_THROW_MSG(list.Add(u"x", false, 2, true, false, false, 3, 0), Exception,
                   "TQvExpression Add  - cannot set AllowBoolArg to false when ReqBoolArg is true");
  // The check comes before the insertion: a rejected operand leaves the list as it was.
  EXPECT_EQ(list.Count(), 0);
  list.Add(u"a", true, 0, false, false, false, 0, 0);
  EXPECT_EQ(ToUtf8(list.GetOperand(0).Text), "a");
  EXPECT_THROW_MSG(list.GetOperand(1), Exception,
                   "TQvExpression GetOperand 1 - invalid index of operand");
  TQvOperationStack stack;
  stack.Push(list.GetOperand(0));
  EXPECT_EQ(ToUtf8(stack.Pop().Text), "a");
  // The index in the message is the count minus one, hence -1 for a stack that is already empty.
  EXPECT_THROW_MSG(stack.Pop(), Exception,
                   "TQvOperationStack GetOperation -1 - invalid index of operation");
}

// Pieces keep their blanks, and brackets and quotes stay part of them. Blank text gives no piece
// at all, but a trailing comma gives an empty last one. Quotes do not nest: a second opening curly
// quote inside a string is ordinary text, and the first closing one ends it.
TEST_F(ExpressionParserTest, SplitTopLevelSplitsOutsideBracketsAndQuotes) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::u16string> pieces;
  } cases[] = {
      {"", true, {}},
      {"   ", true, {}},
      {"a, b ,c", true, {u"a", u" b ", u"c"}},
      {"'a,b',(c,d)", true, {u"'a,b'", u"(c,d)"}},
      {"'a)',b", true, {u"'a)'", u"b"}},
      {"\xE2\x80\x9C"
       "a,\xE2\x80\x9C"
       "b\xE2\x80\x9D,c",
       true,
       {u"\u201Ca,\u201Cb\u201D", u"c"}},
      {"a,", true, {u"a", u""}},
      {"a),b", false, {u"a"}},
      {"(a,b", false, {u"(a,b,"}},
      // An unclosed quote keeps the rest of the text as the last piece.
      {"f,'abc, d", true, {u"f", u"'abc, d"}},
      {"('x", false, {u"('x"}},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> pieces;
    EXPECT_EQ(SplitTopLevel(report, FromUtf8(c.text), pieces), c.ok) << c.text;
    // Compared after a failure as well, because the pieces gathered so far are kept: a),b stops at
    // the surplus bracket with a, and (a,b never gets back to the top level, so it ends up as the
    // single piece (a,b, with a comma at its end.
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
}

}  // namespace
}  // namespace rtfreport
