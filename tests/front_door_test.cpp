// The front door as a C++ user meets it: a template, data from a file,
// typed variables and functions, renders to a string, a stream and a file,
// and one kind of error that says where.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>

#include "support/test_support.h"
#include <rtfreport/rtfreport.h>

namespace rtfreport::front {
namespace {

using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

const std::string kHead = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard ";

class FrontDoor : public ::testing::Test {
 protected:
  FrontDoor() {
    WriteFile(dir / "people.csv", "Name,Age:number\nAnn,41\nBob,7\n");
    csv = (dir / "people.csv").string();
  }
  // The body of a rendered report, between the head and the last brace,
  // without the language marks of the values.
  static std::string Body(const std::string& report) {
    const std::string body = report.substr(kHead.size(), report.size() - kHead.size() - 1);
    return std::regex_replace(body, std::regex("\\\\lang[0-9]+ "), "");
  }
  ScratchDir dir;
  std::string csv;
};

TEST_F(FrontDoor, DataVariablesAndTypedFunctions) {
  Report report =
      Report::FromBytes(kHead +
                        "\\\\title\\\\:\\\\SCAN(P)\\\\ \\\\P.Name\\\\=\\\\NEXTYEAR(P.Age)\\\\"
                        "\\\\ENDSCAN\\\\ \\\\GREET(title, flag, day)\\\\}");
  report.AddData("P", csv)
      .Set("title", "Leute")
      .Set("flag", true)
      .Set("day", Date{2024, 3, 9})
      .Define("NEXTYEAR", [](double age) { return age + 1; })
      .Define("GREET", [](std::string who, bool flag, Date day) {
        return who + (flag ? "!" : "?") + std::to_string(day.Month);
      });
  EXPECT_EQ(Body(report.Render()), "Leute: Ann=42 Bob=8 Leute!3");
  // Setting a variable again replaces it.
  report.Set("title", 5);
  std::ostringstream stream;
  report.Render(stream);
  EXPECT_EQ(Body(stream.str()).substr(0, 2), "5:") << stream.str();
}

// Numbers handed to a text parameter keep every digit, and a text handed to
// a number parameter reads with "." whatever the C locale.
TEST_F(FrontDoor, ArgumentsConvertWithoutLoss) {
  Report report = Report::FromBytes(kHead + "\\\\SHOW(x)\\\\ \\\\TWICE('2.25')\\\\}");
  report.Set("x", 0.1234567)
      .Define("SHOW", [](std::string text) { return "<" + text + ">"; })
      .Define("TWICE", [](double n) { return 2 * n; });
  EXPECT_EQ(Body(report.Render()), "<0.1234567> 4.5");
}

TEST_F(FrontDoor, ErrorsCarryTheEngineClassAndThePlace) {
  Report report = Report::FromBytes(kHead + "one\\par two \\\\P.Age/0\\\\}");
  report.AddData("P", csv);
  try {
    report.Render();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Kind(), "Exception");
    EXPECT_NE(e.Message().find("Division by zero"), std::string::npos) << e.Message();
    EXPECT_GT(e.Position(), 0);
    EXPECT_NE(e.Context().find("paragraph 2"), std::string::npos) << e.Context();
  }
  // A missing data file and an argument that is no number.
  EXPECT_THROW(Report().AddData("X", (dir / "none.csv").string()), Error);
  Report typed = Report::FromBytes(kHead + "\\\\HALF('abc')\\\\}");
  typed.Define("HALF", [](double x) { return x / 2; });
  try {
    typed.Render();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Kind(), "EConvertError");
  }
}

// The place belongs to the failure that has it: a block keyword that does
// not fit names the open block, and a later failure away from the template
// (a data file) carries no place of the failed render before it.
TEST_F(FrontDoor, ErrorsNameTheOpenBlockAndNoStalePlace) {
  Report report = Report::FromBytes(kHead + "x\\par Here \\\\IF(TRUE)\\\\ y \\\\ENDSCAN\\\\}");
  try {
    report.Render();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Kind(), "EIllegalScanUse");
    EXPECT_GT(e.Position(), 0);
    EXPECT_EQ(e.OpenBlock().rfind("IF, paragraph 2: Here \\IF(TRUE)\\", 0), 0u) << e.OpenBlock();
  }
  try {
    report.AddData("X", (dir / "none.csv").string());
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Kind(), "EFOpenError");
    EXPECT_EQ(e.Position(), 0);
    EXPECT_EQ(e.Context(), "");
    EXPECT_EQ(e.OpenBlock(), "");
  }
}

// A file is replaced only by a whole report: a failed render keeps the
// previous one.
TEST_F(FrontDoor, RenderToAFileKeepsTheOldReportOnFailure) {
  const auto out = dir / "out.doc";
  Report good = Report::FromBytes(kHead + "ok}");
  good.Render(out);
  EXPECT_EQ(ReadFile(out), kHead + "ok}");
  Report bad = Report::FromBytes(kHead + "\\\\1/0\\\\}");
  EXPECT_THROW(bad.Render(out), Error);
  EXPECT_EQ(ReadFile(out), kHead + "ok}");
}

// One report per thread: 100 reports on four threads give what one thread
// gives.
TEST_F(FrontDoor, ReportsOnFourThreadsMatchOneThread) {
  const std::string tpl =
      kHead +
      "\\\\SCAN(P)\\\\\\\\P.Name\\\\ \\\\FFIX(SQUARE(P.Age),1)\\\\ \\\\ENDSCAN\\\\\\\\n\\\\}";
  auto render = [&](int n) {
    Report report = Report::FromBytes(tpl);
    report.AddData("P", csv).Set("n", n).Define("SQUARE", [](double x) { return x * x; });
    return report.Render();
  };
  std::vector<std::string> expected(100), got(100);
  for (int i = 0; i < 100; ++i) expected[i] = render(i);
  ASSERT_NE(expected[7].find("1681"), std::string::npos) << expected[7];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = t; i < 100; i += 4) got[i] = render(i);
    });
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

}  // namespace
}  // namespace rtfreport::front
