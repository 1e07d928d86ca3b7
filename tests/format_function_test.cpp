#include <map>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/engine/expr/split_top_level.h>
#include <rtfreport/engine/render/format_function.h>
#include <rtfreport/engine/render/format_table.h>
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/locale_settings.h>

namespace rtfreport {
namespace {

class FormatFunction : public ::testing::Test {
 protected:
  FormatFunction() {
    TFormatSettings fs = LocaleFormatSettings("en_US");
    fs.CurrencyDecimals = 3;  // distinguishable from the default 2 decimals
    report.SetFormatSettings(fs);
  }
  // Starts from a format that is nothing like the defaults, so that the
  // reset is seen too.
  TQvFieldFormat Parse(std::u16string& text) {
    TQvFieldFormat f;
    f.fmtnumber = 99;
    f.precision = -5;
    f.decimals = -5;
    ParseFormatFunction(report, text, f);
    return f;
  }
  VUdORO report;
};

struct ParseCase {
  const char16_t* keyword;
  const char16_t* text;  // the keyword left for classification
  int32_t fmtnumber;
  int32_t middle;  // precision, or ImgFmt under FIMG
  int32_t decimals;
};

TEST_F(FormatFunction, ParsesTheFormatAndKeepsTheFirstArgument) {
  const ParseCase cases[] = {
      {u"FFIX(Orders.Freight, 10:2)", u"Orders.Freight", fmtFFIX, 10, 2},
      {u"ffix(x)", u"x", fmtFFIX, 18, 2},
      {u"FFIX(x, 2)", u"x", fmtFFIX, 18, 2},  // a blank before the number is fine
      {u"FFIX(x,4)", u"x", fmtFFIX, 18, 4},
      {u"FFIX(x,0:3)", u"x", fmtFFIX, 18, 3},  // precision 0 keeps the default
      {u"FEXP(x,15:3)", u"x", fmtFEXP, 15, 3},
      {u"FNUM(x,  7)", u"x", fmtFNUM, 18, 7},
      {u"FFIXR(x,0)", u"x", fmtFFIXR, 18, 0},
      {u"FNUMR(x)", u"x", fmtFNUMR, 18, 2},
      {u"FCUR(x)", u"x", fmtFCUR, 18, 3},  // the locale's currency decimals
      {u"FCUR(x,1)", u"x", fmtFCUR, 18, 1},
      {u"FCUR(x,9:1)", u"x", fmtFCUR, 9, 1},
      {u"FIMG(x)", u"x", fmtFIMG, 0, 2},
      {u"FIMG(x, 3)", u"x", fmtFIMG, 3, 2},
      {u"FIMG(x,2:5)", u"x", fmtFIMG, 2, 2},
      {u"FIMG(x,0:5)", u"x", fmtFIMG, 5, 2},
      {u"FLNK(x)", u"x", fmtFLNK, 18, 2},
      {u"FBOOL(Shipped)", u"Shipped", fmtFBOOL, 18, 2},
      {u"FRTF(memo)", u"memo", fmtFRTF, 18, 2},
      {u"FFIX(Sum(a, b), 2)", u"Sum(a, b)", fmtFFIX, 18, 2},
      {u"FFIX('a,(b')", u"'a,(b'", fmtFFIX, 18, 2},
      {u"FFIX( x , 1)", u"x ", fmtFFIX, 18, 1},  // the caller trims
      // Not format functions: the keyword goes on unchanged.
      {u"FFIX (x)", u"FFIX (x)", fmtNOFORMAT, 18, 2},
      {u"NOFORMAT(x)", u"NOFORMAT(x)", fmtNOFORMAT, 18, 2},
      {u"SUM(x)", u"SUM(x)", fmtNOFORMAT, 18, 2},
      {u"FFIX()", u"FFIX()", fmtNOFORMAT, 18, 2},
      {u"FFIX(x", u"FFIX(x", fmtNOFORMAT, 18, 2},
      {u"(x)", u"(x)", fmtNOFORMAT, 18, 2},
      {u"FFIX", u"FFIX", fmtNOFORMAT, 18, 2},
      {u"", u"", fmtNOFORMAT, 18, 2},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.keyword));
    std::u16string text = c.keyword;
    const TQvFieldFormat f = Parse(text);
    EXPECT_EQ(ToUtf8(text), ToUtf8(c.text));
    EXPECT_EQ(f.fmtnumber, c.fmtnumber);
    EXPECT_EQ(f.precision, c.middle);
    EXPECT_EQ(f.decimals, c.decimals);
  }
}

TEST_F(FormatFunction, DatePictureGoesUntrimmedIntoThePool) {
  std::u16string text = u"FDTM(OrderDate, 'dd.mm.yyyy' )";
  report.CommandStream().AddCmString(u"something before");
  const TQvFieldFormat f = Parse(text);
  EXPECT_EQ(text, u"OrderDate");
  EXPECT_EQ(f.fmtnumber, fmtFDTM);
  EXPECT_EQ(f.NDtStr, 1);
  // The blank after the comma stays; the one before ")" went with the trim
  // of the whole argument list.
  EXPECT_EQ(report.CommandStream().CmString(1), u" 'dd.mm.yyyy'");
  // The picture is not a number argument: anything goes.
  text = u"FDTM(d,pic:x)";
  EXPECT_EQ(Parse(text).NDtStr, 2);
  EXPECT_EQ(report.CommandStream().CmString(2), u"pic:x");
}

TEST_F(FormatFunction, FaultsAndTheirMessages) {
  struct ErrorCase {
    const char16_t* keyword;
    const char* message;
  };
  const ErrorCase cases[] = {
      {u"FDTM(d)",
       "Illegal format function use: FDTM(d) - number of arguments is less than minimum "
       "required"},
      {u"FFIX( )",
       "Illegal format function use: FFIX( ) - number of arguments is less than minimum "
       "required"},
      {u"FBOOL(a, b)",
       "Illegal format function use: FBOOL(a, b) - number of arguments is more than maximum "
       "allowed"},
      {u"FFIX(a,1,2)",
       "Illegal format function use: FFIX(a,1,2) - number of arguments is more than maximum "
       "allowed"},
      {u"FLNK(a,1)",
       "Illegal format function use: FLNK(a,1) - number of arguments is more than maximum "
       "allowed"},
      {u"FFIX(a) + FFIX(b)", "Brackets balance violation in format function FFIX(a) + FFIX(b)"},
      {u"FFIX(x,(1)", "Brackets balance violation in format function FFIX(x,(1)"},
      {u"FFIX(x,2a)", "Illegal use of format function x - cannot understand argument 2a"},
      {u"FFIX(x,:2)", "Illegal use of format function x - cannot understand argument :2"},
      {u"FFIX(x,2:)", "Illegal use of format function x - cannot understand argument 2:"},
      {u"FNUM(x,-2)", "Illegal use of format function x - cannot understand argument -2"},
      {u"FIMG(pic, big)", "Illegal use of format function pic - cannot understand argument  big"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.keyword));
    std::u16string text = c.keyword;
    EXPECT_THROW_MSG(Parse(text), EIllegalFunctionUse, c.message);
  }
}

TEST_F(FormatFunction, NumberArgumentsThatDoNotReadAsIntegers) {
  // Leading blanks are skipped; trailing ones and a second colon are not.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"FFIX(x,1 :2)", "'1 ' is not a valid integer value"},
      {u"FFIX(x,1:2:3)", "'2:3' is not a valid integer value"},
      {u"FFIX(x, 1 :2)", "' 1 ' is not a valid integer value"},
      {u"FFIX(x,99999999999)", "'99999999999' is not a valid integer value"},
  };
  for (const auto& [keyword, message] : cases) {
    SCOPED_TRACE(ToUtf8(keyword));
    std::u16string text = keyword;
    EXPECT_THROW_MSG(Parse(text), EConvertError, message);
  }
}

TEST_F(FormatFunction, SplitTopLevel) {
  struct SplitCase {
    const char16_t* text;
    bool balanced;
    std::vector<std::u16string> pieces;
  };
  const SplitCase cases[] = {
      {u"", true, {}},
      {u"   ", true, {}},
      {u"  a , b ", true, {u"a ", u" b"}},
      {u"a,,b", true, {u"a", u"", u"b"}},
      {u"a,", true, {u"a", u""}},
      {u"f(a,b),c", true, {u"f(a,b)", u"c"}},
      {u"'a,(b',c", true, {u"'a,(b'", u"c"}},
      {u"\"x)\",y", true, {u"\"x)\"", u"y"}},
      {u"\u00ABa,b\u00BB,c", true, {u"\u00ABa,b\u00BB", u"c"}},
      {u"\u201Ca,b\u201D,c", true, {u"\u201Ca,b\u201D", u"c"}},
      {u"a),b", false, {u"a"}},
      {u"x,(a,b", false, {u"x", u"(a,b,"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    std::vector<std::u16string> list;
    EXPECT_EQ(SplitTopLevel(report, c.text, list), c.balanced);
    EXPECT_EQ(list, c.pieces);
  }
}

TEST_F(FormatFunction, ConformsByResultKind) {
  // Built-ins -1 (variable) and -2 (nothing); user functions 0 (picture),
  // 1 (byte stream), 2 (an unnamed kind); anything else is unknown.
  const std::map<int32_t, int32_t> kinds = {{-1, udfrTQvReportVariable},
                                            {-2, udfrNil},
                                            {0, udfrTPicture},
                                            {1, udfrTMemoryStream},
                                            {2, 7}};
  const TQvResultKindOf kindOf = [&](int32_t id) {
    auto it = kinds.find(id);
    return it == kinds.end() ? 0 : it->second;
  };
  auto conforms = [&](int32_t fmtnumber, int32_t id) {
    TQvFieldFormat f;
    f.fmtnumber = fmtnumber;
    return FormatConforms(id, f, kindOf);
  };
  for (int32_t id : {-1, -2, 0, 1, 2, -99}) EXPECT_TRUE(conforms(fmtNOFORMAT, id)) << id;
  for (int32_t fmt = fmtFEXP; fmt < FormatRowCount; ++fmt) {
    SCOPED_TRACE(ToUtf8(FormatTable[fmt].name));
    EXPECT_TRUE(conforms(fmt, -1));
    EXPECT_EQ(conforms(fmt, 0), fmt == fmtFIMG);  // only FIMG prints a picture
    EXPECT_FALSE(conforms(fmt, -2));
    EXPECT_FALSE(conforms(fmt, 1));
    EXPECT_FALSE(conforms(fmt, 2));
    EXPECT_FALSE(conforms(fmt, -99));
  }
  EXPECT_FALSE(conforms(FormatRowCount, -1));
}

}  // namespace
}  // namespace rtfreport
