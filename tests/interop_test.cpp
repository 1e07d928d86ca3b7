// Interop: a word processor must read our reports. A few frozen golden
// reports go through LibreOffice (soffice --headless --convert-to pdf) and
// pdftotext, and the text a reader would see is checked. Skips, saying so,
// only when soffice is not installed (./dev.sh test installs it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace rtfreport {
namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What a reader must see in each report, in order.
struct Case {
  std::string name;
  std::vector<std::string> texts;
};

const Case kCases[] = {
    {"customer_table",
     {"Customer list", "Alpine Provisions", "Innsbruck", "1,250.50", "14.03.2019", "Yes",
      "Curly {Braces} Ltd", "Élan Vital", "Montréal", "98,765.43", "End of list."}},
    {"invoice_master_detail",
     {"Invoice 10248", "Queso Cabrales", "174.00", "Total", "440.00", "Invoice 10249", "1,863.40",
      "Invoice 10250", "1,813.00"}},
    // Braces balanced across repetitions, or the document would not read.
    {"group_across_endscan",
     {"Contacts: Greta Huber; Élise Marchand; Thomas O'Leary; and nobody else.",
      "Companies: Alpine Provisions, Brioche & Co., Bayview Grocers, that is all."}},
    {"letter_if_elsif",
     {"Dear Greta Huber", "well overdue", "2500.00", "Dear Élise Marchand", "small balance",
      "120.50", "Dear Thomas O'Leary", "is settled", "Anna Kowalska"}},
};

// The PDF's text with every run of white space made one space, so the
// checks do not depend on the layout.
std::string Squeeze(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

TEST(Interop, LibreOfficeReadsGoldenReports) {
  if (!OnPath("soffice"))
    GTEST_SKIP() << "soffice (LibreOffice) is not installed: interop not checked";
  ASSERT_TRUE(OnPath("pdftotext")) << "pdftotext (poppler-utils) is missing";

  test::ScratchDir dir;
  const fs::path golden = fs::path(RTFREPORT_SOURCE_DIR) / "tests" / "golden";
  std::string files;
  for (const Case& c : kCases) {
    const fs::path report = golden / c.name / "expected.rtf";
    ASSERT_TRUE(fs::exists(report)) << report.string();
    const fs::path copy = dir / (c.name + ".rtf");
    fs::copy_file(report, copy);
    files += " " + Quote(copy.string());
  }
  // A profile of its own, so runs never share or lock one; one soffice for
  // all files, since starting it is what takes the time.
  const std::string profile = "file://" + (dir / "profile").string();
  const std::string convert = "timeout 180 soffice -env:UserInstallation=" + Quote(profile) +
                              " --headless --norestore --convert-to pdf --outdir " +
                              Quote(dir.path().string()) + files + " >" +
                              Quote((dir / "soffice.log").string()) + " 2>&1";
  const int status = std::system(convert.c_str());
  ASSERT_EQ(status, 0) << convert << "\n" << test::ReadFile(dir / "soffice.log");

  for (const Case& c : kCases) {
    const fs::path pdf = dir / (c.name + ".pdf");
    const fs::path txt = dir / (c.name + ".txt");
    ASSERT_TRUE(fs::exists(pdf)) << c.name << ": no PDF\n" << test::ReadFile(dir / "soffice.log");
    ASSERT_EQ(std::system(("pdftotext -layout -enc UTF-8 " + Quote(pdf.string()) + " " +
                           Quote(txt.string()))
                              .c_str()),
              0);
    const std::string text = Squeeze(test::ReadFile(txt));
    size_t at = 0;
    for (const std::string& expected : c.texts) {
      const size_t found = text.find(expected, at);
      EXPECT_NE(found, std::string::npos)
          << c.name << ": \"" << expected << "\" not found (in order) in:\n"
          << text;
      if (found != std::string::npos) at = found + expected.size();
    }
  }
}

}  // namespace
}  // namespace rtfreport
