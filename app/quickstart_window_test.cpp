// The quick-start window driven offscreen: its dialogs and message boxes are
// replaced by recorders, and the shell's opener by a command that writes the
// document's name into a log.
#include "quickstart_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include <rtfreport/platform/shell.h>
#include <rtfreport/platform/ustring.h>

// Qt's platform and font set-up allocate a few things once per process and
// never free them; only those are kept out of the leak report.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer finds this function by its name, hence the C linkage. Each line drops the leaks
  // whose stack has a frame matching the text after "leak:".
  return "leak:libfontconfig\n"
         "leak:libQt6Gui\n"
         "leak:libdbus-1\n";
}

namespace rtfreport {
namespace {

namespace fs = std::filesystem;

// Both paths are used after SetUp has moved to the scratch folder, so the macros have to give
// absolute paths.
const fs::path kSample = RTFREPORT_SAMPLE_DB;
const fs::path kTemplate =
    fs::path(RTFREPORT_SOURCE_DIR) / "examples/quickstart/QuickStart_template.rtf";

// Gives each test a new window in a scratch folder that is also the current folder, so the
// window's relative file names land there. Dialogs answer with FAnswer and record their title and
// filter, messages are collected in FMessages, and opened documents are read back from a log.
class QuickStartWindowTest : public ::testing::Test {
 protected:
  // The platform is chosen before QApplication exists, since Qt reads it on construction. argc and
  // argv are static because QApplication keeps referring to them for as long as it lives.
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quickstart_window_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) static QApplication app(argc, argv);
  }

  void SetUp() override {
    FPrevious = fs::current_path();
    fs::current_path(FDir.path());
    // With sh -c, the first argument after the script becomes $0, here the log, and the document
    // name that follows it becomes $1. Each opening therefore appends one line to the log.
    FShell = std::make_unique<ScopedShellOpenCommand>(std::vector<std::string>{
        "/bin/sh", "-c", "printf '%s\\n' \"$1\" >> \"$0\"", (FDir / "opened.log").string()});
    FForm = std::make_unique<TForm1>();
    // FAnswer is read when the dialog is asked for, so a test can change the answer between
    // clicks.
    FForm->SetOpenDialog([this](QWidget*, const TOpenDialog& d) -> std::optional<QString> {
      FDialogs.push_back(d.Title);
      FFilters.push_back(d.Filter);
      return FAnswer;
    });
    FForm->SetShowMessage([this](QWidget*, const QString& m) { FMessages.push_back(m); });
    FForm->show();
  }

  // The window goes before the shell command it relies on, and the old folder is restored before
  // FDir is destroyed. The recorders and FAnswer are not reset, which matters to a test that calls
  // TearDown and SetUp itself.
  void TearDown() override {
    FForm.reset();
    FShell.reset();
    fs::current_path(FPrevious);
  }

  // The current folder is the scratch folder.
  void CopyIn(const fs::path& From, const char* Name) { fs::copy_file(From, FDir / Name); }
  int Rows() const { return FForm->DBGrid1->model()->rowCount(); }
  // Finds the column by its heading, so tests do not depend on column order. An unknown heading
  // gives a text that shows up in the failed comparison; a row out of range gives an empty string.
  QString Cell(int Row, const char* Column) const {
    auto* model = FForm->DBGrid1->model();
    for (int c = 0; c < model->columnCount(); ++c)
      if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String(Column))
        return model->index(Row, c).data().toString();
    return QStringLiteral("<no column>");
  }
  // No log means that nothing was opened. A line counts once its newline is there.
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    if (!fs::exists(FDir / "opened.log")) return lines;
    std::string text = test::ReadFile(FDir / "opened.log"), line;
    for (char c : text) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return lines;
  }
  fs::path Report() const { return FDir / "DE_VIV_Quick_Start.doc"; }
  // Each entry has the form name=value, such as "database_name=NWind.mdb".
  std::vector<std::u16string> Vars() const {
    std::vector<std::u16string> vars;
    const TQvVarList& list = FForm->VUdORO1.VarList();
    for (int i = 0; i < list.Count(); ++i) vars.push_back(list.Strings(i));
    return vars;
  }

  test::ScratchDir FDir;
  fs::path FPrevious;
  std::unique_ptr<ScopedShellOpenCommand> FShell;
  std::unique_ptr<TForm1> FForm;
  std::optional<QString> FAnswer;  // what the dialogs answer; nothing: cancelled
  std::vector<QString> FDialogs, FFilters, FMessages;
};

TEST_F(QuickStartWindowTest, StartsAsLaidOut) {
  EXPECT_EQ(FForm->windowTitle(), "Form1");
  EXPECT_EQ(FForm->size(), QSize(642, 249));
  EXPECT_EQ(FForm->Label1->text(), "Select Customer");
  EXPECT_EQ(FForm->DBGrid1->geometry(), QRect(16, 24, 441, 201));
  EXPECT_EQ(FForm->Button1->text(), "Connect to database");
  EXPECT_EQ(FForm->Button2->text(), "Make RTF");
  EXPECT_EQ(FForm->Button3->text(), "Exit");
  EXPECT_EQ(FForm->Button3->geometry(), QRect(472, 200, 145, 25));
  EXPECT_TRUE(FForm->Button1->isEnabled());
  EXPECT_FALSE(FForm->Button2->isEnabled());
  EXPECT_EQ(FForm->VUdORO1.InFile(), u"QuickStart_template.rtf");
  EXPECT_EQ(FForm->VUdORO1.OutFile(), u"DE_VIV_Quick_Start.doc");
  EXPECT_EQ(FForm->VUdORO1.Lang(), 1033);
  EXPECT_TRUE(Vars().empty());
}

TEST_F(QuickStartWindowTest, ConnectsToNWindInTheCurrentFolderAndMakesTheReportTwice) {
  RTFREPORT_REQUIRE_SHARED();
  CopyIn(test::SharedDir() / "data/NWind.mdb", "NWind.mdb");
  CopyIn(kTemplate, "QuickStart_template.rtf");

  FForm->Button1->click();
  EXPECT_TRUE(FDialogs.empty()) << "NWind.mdb is in the current folder";
  ASSERT_TRUE(FMessages.empty()) << FMessages.front().toStdString();
  EXPECT_EQ(Rows(), 91);
  EXPECT_EQ(Cell(0, "CompanyName"), "Alfreds Futterkiste");
  EXPECT_EQ(FForm->windowTitle(), "NWind.mdb");
  ASSERT_TRUE(FForm->Button2->isEnabled());

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    // Left-overs of an earlier run that the next must replace.
    test::WriteFile(Report(), "stale");
    FForm->VUdORO1.CreateVar(u"stale_variable", u"x");

    FForm->Button2->click();
    ASSERT_TRUE(FMessages.empty()) << FMessages.front().toStdString();
    // Comparing the whole list also shows that stale_variable was cleared.
    EXPECT_EQ(Vars(), std::vector<std::u16string>{u"database_name=NWind.mdb"});
    const std::string report = test::ReadFile(Report());
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the report begins with "{\rtf".
    EXPECT_EQ(report.rfind("{\\rtf", 0), 0u);
    EXPECT_NE(report.find("Alfreds Futterkiste"), std::string::npos);
    EXPECT_NE(report.find("Wolski  Zajazd"), std::string::npos) << "the last of the 91";
    EXPECT_NE(report.find("NWind.mdb"), std::string::npos);
    EXPECT_EQ(report.find("stale"), std::string::npos);
    EXPECT_EQ(report.find("\\database_name\\"), std::string::npos);
    // The log is not emptied between runs: one line is expected after the first and two equal
    // lines after the second.
    EXPECT_EQ(Opened(), std::vector<std::string>(run, fs::absolute(Report()).string()));
  }
}

TEST_F(QuickStartWindowTest, ConnectsToTheSampleChosenInTheDialog) {
  CopyIn(kTemplate, "QuickStart_template.rtf");
  // The scratch folder has no NWind.mdb, so connecting has to ask, and the dialog answers with the
  // sample.
  FAnswer = QString::fromStdString(kSample.string());

  FForm->Button1->click();
  EXPECT_EQ(FDialogs, std::vector<QString>{"Where is Nwind.mdb?"});
  EXPECT_TRUE(FFilters.front().startsWith("mdb (*.mdb)")) << FFilters.front().toStdString();
  ASSERT_TRUE(FMessages.empty()) << FMessages.front().toStdString();
  EXPECT_EQ(Rows(), 20);
  EXPECT_EQ(Cell(0, "CompanyName"), "Alpine Provisions");
  EXPECT_EQ(FForm->windowTitle(), *FAnswer);
  EXPECT_EQ(FForm->dbname(), *FAnswer);

  FForm->Button2->click();
  ASSERT_TRUE(FMessages.empty()) << FMessages.front().toStdString();
  const std::string report = test::ReadFile(Report());
  EXPECT_NE(report.find("Alpine Provisions"), std::string::npos);
  // The variable holds the whole chosen path; finding its last part shows that it reached the
  // report.
  EXPECT_NE(report.find("customers.db"), std::string::npos);
  EXPECT_EQ(Opened().size(), 1u);

  FForm->Button3->click();
  EXPECT_FALSE(FForm->isVisible());
}

TEST_F(QuickStartWindowTest, CancelledDialogsChangeNothing) {
  // Connect, cancelled before any connection.
  FForm->Button1->click();
  EXPECT_EQ(FDialogs.size(), 1u);
  EXPECT_EQ(FForm->windowTitle(), "Form1");
  EXPECT_TRUE(FForm->dbname().isEmpty());
  EXPECT_EQ(Rows(), 0);
  EXPECT_FALSE(FForm->Button2->isEnabled());

  // Connect, cancelled after a connection: the old one stays.
  FAnswer = QString::fromStdString(kSample.string());
  FForm->Button1->click();
  ASSERT_TRUE(FForm->Button2->isEnabled());
  FAnswer.reset();
  FForm->Button1->click();
  EXPECT_EQ(FForm->windowTitle(), QString::fromStdString(kSample.string()));
  EXPECT_EQ(FForm->dbname(), QString::fromStdString(kSample.string()));
  EXPECT_EQ(Rows(), 20);
  EXPECT_TRUE(FForm->Button2->isEnabled());

  // Make RTF without a template in the current folder, cancelled.
  FForm->Button2->click();
  EXPECT_EQ(FDialogs.back(), "Where is QuickStart_template.rtf ?");
  EXPECT_EQ(FFilters.back(), "RTF (*.rtf)");
  EXPECT_EQ(FForm->VUdORO1.InFile(), u"QuickStart_template.rtf");
  // Cancelling returns before MakeReport, which is where database_name would be created.
  EXPECT_TRUE(Vars().empty());
  EXPECT_FALSE(fs::exists(Report()));
  EXPECT_TRUE(Opened().empty());
  EXPECT_TRUE(FMessages.empty());
  // One dialog for the first cancelled connection, one for the accepted one, one for the second
  // cancelled one and one for the template make four.
  EXPECT_EQ(FDialogs.size(), 4u);
}

TEST_F(QuickStartWindowTest, AFailedConnectionLeavesMakeRtfDisabledAndShowsWhy) {
  struct Case {
    const char* file;      // in the current folder, holding text only
    bool connectedBefore;  // to the sample, first
  };
  // The .mdb and .db cases reach the Access and SQLite loaders with text that neither can read,
  // while .txt is refused by its extension alone. The cases connected beforehand check that the
  // earlier table does not survive the failure.
  for (const Case& c : {Case{"NWind.mdb", false}, Case{"NWind.mdb", true},
                        Case{"customers.db", true}, Case{"customers.txt", false}}) {
    SCOPED_TRACE(c.file);
    // Ends the set-up made by the test framework or by the previous round, which also leaves the
    // scratch folder so that it can be removed. The framework's own TearDown ends the last round.
    TearDown();
    fs::remove_all(FDir.path());
    fs::create_directories(FDir.path());
    SetUp();
    // The recorder belongs to the fixture, not the window, so messages from the previous case
    // would spoil the count below.
    FMessages.clear();
    if (c.connectedBefore) {
      FForm->SetDefaultDatabase(QString::fromStdString(kSample.string()));
      FForm->Button1->click();
      ASSERT_TRUE(FForm->Button2->isEnabled());
    }
    test::WriteFile(FDir / c.file, "This is not a database.\n");
    // The file exists in the current folder, so connecting takes it without a dialog.
    FForm->SetDefaultDatabase(QString::fromUtf8(c.file));

    FForm->Button1->click();
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_TRUE(FMessages.front().startsWith(QString::fromUtf8(c.file)))
        << FMessages.front().toStdString();
    EXPECT_FALSE(FForm->Button2->isEnabled());
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(FForm->Customers(), nullptr);
    // The window stays usable: the next connection works.
    FForm->SetDefaultDatabase(QString::fromStdString(kSample.string()));
    FForm->Button1->click();
    // Still the one message from the failure: the second connection added none.
    EXPECT_EQ(FMessages.size(), 1u);
    EXPECT_TRUE(FForm->Button2->isEnabled());
  }
}

TEST_F(QuickStartWindowTest, AReportFailureIsShownAndTheWindowStaysUsable) {
  test::WriteFile(FDir / "QuickStart_template.rtf", "plain text, no RTF");
  FForm->SetDefaultDatabase(QString::fromStdString(kSample.string()));
  FForm->Button1->click();
  FForm->Button2->click();
  EXPECT_EQ(FMessages, std::vector<QString>{"Template is not RTF file."});
  EXPECT_TRUE(Opened().empty());
  // A failed report does not touch the connection, so the same table serves the next attempt.
  EXPECT_TRUE(FForm->Button2->isEnabled());

  // copy_file refuses a target that exists, so the good template is copied under another name and
  // then renamed over the bad one.
  CopyIn(kTemplate, "QuickStart_template.rtf.new");
  fs::rename(FDir / "QuickStart_template.rtf.new", FDir / "QuickStart_template.rtf");
  FForm->Button2->click();
  EXPECT_EQ(FMessages.size(), 1u);
  // Only the second attempt got as far as opening a document.
  EXPECT_EQ(Opened().size(), 1u);
}

}  // namespace
}  // namespace rtfreport
