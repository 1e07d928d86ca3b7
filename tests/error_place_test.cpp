// A failure carries where in the template it happened: the compile pass,
// the check and the run attach the failing keyword's position (and the
// block it does not fit) to the exception itself, and every front-end
// reads the same place from it.
#include <gtest/gtest.h>

#include <stdexcept>

#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/error_report.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {
namespace {

// 1-based, as positions in the template are; 0 for no marker.
int32_t PosOf(const std::string& s, const std::string& what) {
  return what.empty() ? 0 : static_cast<int32_t>(s.find(what)) + 1;
}

TEST(ErrorPlace, EveryStageAttachesTheFailingKeyword) {
  struct Case {
    const char* name;
    bool check;  // compiled and checked, not run
    std::string tpl;
    const char* className;
    const char* keyword;    // where the failing keyword starts; "" for none
    const char* openBlock;  // the block named as open there; "" for none
  } cases[] = {
      {"compiling a keyword", false, "{\\rtf1 Hello\\par Dear \\\\SCAN(Nmae)\\\\, thank you\\par}",
       "EIllegalScanUse", "\\\\SCAN", ""},
      {"a keyword the open block forbids", false,
       "{\\rtf1 x\\par Here \\\\IF(TRUE)\\\\ y \\\\ENDSCAN\\\\}", "EIllegalScanUse", "\\\\ENDSCAN",
       "IF, paragraph 2: Here \\IF(TRUE)\\ y \\ENDSCAN\\"},
      {"a block left open at the end", false, "{\\rtf1 a\\par \\\\IF(TRUE)\\\\\\par b\\par}",
       "EIllegalIFUse", "\\\\IF", ""},
      {"running a keyword", false, "{\\rtf1 A\\par \\\\UPPER(Nope.x)\\\\\\par}",
       "EIllegalFunctionUse", "\\\\UPPER", ""},
      {"checking a keyword", true, "{\\rtf1 a\\par \\\\'Total: ' + 5\\\\\\par}", "Exception",
       "\\\\'Total", ""},
      {"no keyword at all", false, "not rtf", "EBadRtfFormat", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VUdORO report;
    report.SetTemplateBuffer(c.tpl);
    TMemoryStream out;
    try {
      if (c.check)
        report.CheckTemplate({});
      else
        report.ExecuteStream({}, out);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), c.className) << e.what();
      const TErrorPlace& place = e.Place();
      EXPECT_EQ(place.Position, PosOf(c.tpl, c.keyword));
      EXPECT_EQ(place.Context.empty(), *c.keyword == 0) << ToUtf8(place.Context);
      EXPECT_EQ(ToUtf8(place.OpenBlockContext), c.openBlock);
      // The report keeps the same place for those who ask it afterwards.
      EXPECT_EQ(report.LastErrPosition(), place.Position);
      EXPECT_EQ(report.LastErrContext(), place.Context);
      EXPECT_EQ(report.LastErrOpenBlock(), place.OpenBlockContext);

      const TErrorReport r = CurrentErrorReport();
      EXPECT_EQ(r.ClassName, c.className);
      EXPECT_EQ(r.Message, e.what());
      EXPECT_FALSE(r.Internal);
      EXPECT_EQ(r.Position, place.Position);
      EXPECT_EQ(r.Context, ToUtf8(place.Context));
      EXPECT_EQ(r.OpenBlock, c.openBlock);
    }
  }
}

// A place attached by an inner stage is the one that counts: an outer
// stage passing the exception on does not move it.
TEST(ErrorPlace, TheInnermostKeywordWins) {
  EConvertError e(u"bad", 7);
  e.AtKeyword(3);
  EXPECT_EQ(e.Place().Position, 7);
  EConvertError bare(u"bad");
  bare.AtKeyword(-1);
  EXPECT_EQ(bare.Place().Position, 0);
  bare.AtKeyword(3);
  EXPECT_EQ(bare.Place().Position, 3);
}

// Failures from outside the engine are told as faults of the program, with
// their kind; the texts are those the report records as its last message.
TEST(ErrorPlace, ForeignFailuresAreInternal) {
  struct Case {
    const char* name;
    void (*raise)();
    const char* className;
    const char* message;
    const char16_t* recorded;
  } cases[] = {
      {"engine", [] { throw EConvertError(u"'x' is not a valid date"); }, "EConvertError",
       "'x' is not a valid date", u"'x' is not a valid date"},
      {"standard", [] { throw std::out_of_range("vector::at"); }, "std::out_of_range", "vector::at",
       u"std::out_of_range: vector::at"},
      {"anything", [] { throw 42; }, "", "Unknown exception", u"Unknown exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.raise();
    } catch (...) {
      const TErrorReport r = CurrentErrorReport();
      EXPECT_EQ(r.ClassName, c.className);
      EXPECT_EQ(r.Message, c.message);
      EXPECT_EQ(r.Internal, std::string(c.name) != "engine");
      EXPECT_EQ(r.Position, 0);
      EXPECT_EQ(CurrentExceptionText(), c.recorded);
    }
  }
}

}  // namespace
}  // namespace rtfreport
