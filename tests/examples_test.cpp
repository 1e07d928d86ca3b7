// The examples under examples/ are made as their READMEs say: the command
// line each README shows is run as written (the tool, the output folder and
// the shared folder put in), and every report is then read back with
// LibreOffice (one soffice run for all of them) and pdftotext, and must show
// its text in order, its pages and its pictures. A README whose command no
// longer makes its report fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/readme_command.h"
#include "support/soffice.h"
#include "support/test_support.h"

namespace rtfreport {
namespace {

namespace fs = std::filesystem;

// One row of the table below: what to run, and what the resulting PDF has to show.
struct TExample {
  std::string Folder;  // under examples/
  std::string Report;  // the file the command writes into out/
  // Substrings looked for one after another, each search starting behind the previous match, so
  // their order here is the order in the document.
  std::vector<std::string> Texts;
  // Compared only when greater than zero; -1 leaves the page count open.
  int Pages;
  int Pictures;
  // Set for an example that needs the shared folder. Without that folder the example is skipped
  // with a printed note, and the others are still checked.
  bool NeedsShared = false;
};

// A text listed twice must occur twice: the second "As a member" of the letter has to be found
// after "your account is settled.", not at its first occurrence.
const TExample kExamples[] = {
    {"invoice",
     "invoice.doc",
     {"Lantern Foods Ltd",
      "Alpine Provisions",
      "Maria-Theresien-Straße 7",
      "Invoice 2024031",
      "Date: March 4, 2024",
      "Queso Cabrales 12 14.00 168.00",
      "Mozzarella di Giovanni 5 34.80 10 %",
      "156.60",
      "Net 324.60",
      "Freight 12.50",
      "Tax 20 % 67.42",
      "Total $404.52",
      "Paid with thanks.",
      "Invoice 2024032",
      "Pâté chinois",
      "Tarte au sucre 4 49.30",
      "187.34",
      "Net 951.34",
      "Total $1,152.29",
      "Please pay $1,152.29 within 30 days.",
      "Invoice 2024033",
      "Guaraná Fantástica 48 4.50 216.00",
      "Total $284.40"},
     3,
     0},
    {"letter",
     "letter.doc",
     {"Alpine Provisions", "March 1, 2024", "Dear Ms Huber,", "$2,500.00",
      "due on February 15, 2024", "well overdue", "As a member", "Nora Byrne, Accounts",
      "Dear Mr O'Leary,", "a small balance of $120.50 remains open, due on April 30, 2024.",
      "Yours sincerely", "Dear Sam Okafor,", "your account is settled.", "As a member",
      "Dear Dr Kowalska,", "we owe you $35.20;"},
     4,
     0},
    {"catalogue",
     "catalogue.doc",
     {"Lantern Foods: Spring Catalogue", "Prices in USD, as of March 2024.",
      "Queso Cabrales (cheese)", "21.00", "Blue cheese from Asturias, aged in caves.", "in stock",
      "Lantern Espresso (beverages)", "sold out", "Truffle Oil (preserves)", "no picture",
      "5 products."},
     1,
     4},
    {"notes",
     "notes.doc",
     {"Account notes", "Alpine Provisions", "Contact: Greta Huber",
      "Prefers delivery on Tuesdays; the loading bay closes at 4 pm.", "Brioche & Co.",
      "Contact: Élise Marchand", "Credit hold until the March invoice is paid.",
      "Reference: BR-2024-117", "Bayview Grocers",
      "New shop opening in May:", "Harbour Road 3, Cork", "End of notes."},
     1,
     0},
    {"employees",
     "employees.doc",
     {"Employees", "Nancy Davolio", "Sales Representative", "Seattle, USA", "Hired 1 May 1992",
      "Andrew Fuller", "Vice President, Sales"},
     -1,  // as many as LibreOffice needs
     9,
     true},
};

// The page count pdfinfo gives, or -1.
int Pages(const std::string& info) {
  const size_t at = info.find("Pages:");
  // Skips the six characters of "Pages:"; atoi then passes over the padding and stops at the first
  // non-digit, so "Pages:   3" gives 3. The -1 for a missing line can't equal a positive expected
  // count, so that check fails instead of passing unnoticed.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Counts line feeds, so a last line without one is not counted. An empty listing gives 0, which
// becomes -2 once the heading lines are subtracted and so fails even an example with 0 pictures.
int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(Examples, EachReadmeCommandMakesAReportLibreOfficeReads) {
  const char* cli = std::getenv("RTFREPORT_CLI");
  ASSERT_NE(cli, nullptr) << "RTFREPORT_CLI names no tool (ctest sets it)";
  // Without LibreOffice the test is skipped, but once it is present a missing pdftotext or sqlite3
  // is a failure.
  if (!test::OnPath("soffice"))
    GTEST_SKIP() << "soffice (LibreOffice) is not installed: the examples are not read back";
  ASSERT_TRUE(test::OnPath("pdftotext")) << "pdftotext (poppler-utils) is missing";
  ASSERT_TRUE(test::OnPath("sqlite3")) << "sqlite3 is missing (the invoice example needs it)";

  test::ScratchDir dir;
  const fs::path out = dir / "out";
  fs::create_directory(out);
  // Points into the static table and holds just the examples that were really made, so the second
  // loop does not look for the PDF of a skipped one.
  std::vector<const TExample*> made;
  std::string files;
  for (const TExample& e : kExamples) {
    if (e.NeedsShared && test::SharedDir().empty()) {
      std::printf("examples_test: ../shared is absent: examples/%s not made\n", e.Folder.c_str());
      continue;
    }
    std::string command = test::ReadmeCommand(e.Folder);
    // Checks that the README still calls the tool by the path that is about to be replaced, before
    // the command is adapted and run.
    ASSERT_TRUE(command.find("./build/cli/rtfreport ") != std::string::npos) << command;
    command = test::LocalCommand(command, cli, out);
    // An empty string means the command succeeded; otherwise the text says what went wrong and is
    // shown by the assertion.
    const std::string failure = test::RunCommand(command, dir / "command.log");
    ASSERT_EQ(failure, "") << "examples/" << e.Folder << ": the README's command failed";
    ASSERT_TRUE(fs::exists(out / e.Report)) << e.Folder << ": no " << e.Report;
    made.push_back(&e);
    // Collects the reports as one shell argument list. Each path is quoted on its own, with a
    // space before it, so that a single conversion can take them all.
    files += " " + test::Quote((out / e.Report).string());
  }
  std::string log;
  ASSERT_TRUE(test::Convert(dir, files, "pdf", dir.path(), log)) << log;

  for (const TExample* e : made) {
    // The PDFs are written to the scratch folder itself, not to out/ beside the reports:
    // out/invoice.doc becomes invoice.pdf one level up.
    const fs::path pdf = dir / fs::path(e->Report).replace_extension(".pdf");
    ASSERT_TRUE(fs::exists(pdf)) << e->Folder << ": no PDF\n" << log;
    const std::string q = test::Quote(pdf.string());
    const fs::path txt = dir / (e->Folder + ".txt"), info = dir / (e->Folder + ".info"),
                   images = dir / (e->Folder + ".images");
    // The three tools are joined with &&, so the status is zero only if each of them succeeded,
    // and no later check reads a file left incomplete by a failed one.
    ASSERT_EQ(std::system(("pdftotext -layout -enc UTF-8 " + q + " " + test::Quote(txt.string()) +
                           " && pdfinfo " + q + " >" + test::Quote(info.string()) +
                           " && pdfimages -list " + q + " >" + test::Quote(images.string()))
                              .c_str()),
              0);
    const std::string text = test::Squeeze(test::ReadFile(txt));
    size_t at = 0;
    for (const std::string& expected : e->Texts) {
      const size_t found = text.find(expected, at);
      EXPECT_NE(found, std::string::npos)
          << e->Folder << ": \"" << expected << "\" not found (in order) in:\n"
          << text;
      // Moves past the match only if there was one. After a missing text the search goes on from
      // the old position, so one failure does not make the following texts fail as well.
      if (found != std::string::npos) at = found + expected.size();
    }
    if (e->Pages > 0) {
      EXPECT_EQ(Pages(test::ReadFile(info)), e->Pages) << e->Folder;
    }
    // The listing has two heading lines, then a line per picture.
    EXPECT_EQ(CountLines(test::ReadFile(images)) - 2, e->Pictures) << e->Folder;
  }
}

}  // namespace
}  // namespace rtfreport
