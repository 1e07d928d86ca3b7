// The quick-start window: connects to a customers database (an Access file
// such as NWind.mdb, or SQLite), shows its Customers table in a grid and
// makes the quick-start report from it, which the desktop shell then opens.
//
// The window's file dialogs and message boxes go through replaceable
// functions, so that a test can drive the window without a person.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/dataset.h>

class QLabel;
class QPushButton;
class QTableView;

namespace rtfreport {

class TCustomersModel;

// What a file-open dialog shows: the file name it proposes, its filter (in
// Qt's "Name (*.ext);;Name (*.ext)" form) and its title.
struct TOpenDialog {
  QString FileName;
  QString Filter;
  QString Title;
};

class TForm1 : public QWidget {
 public:
  // Asks for a file; nothing when the person cancels.
  using TOpenDialogFn =
      std::function<std::optional<QString>(QWidget* Parent, const TOpenDialog& Dialog)>;
  // Tells the person about a failure.
  using TShowMessageFn = std::function<void(QWidget* Parent, const QString& Message)>;

  explicit TForm1(QWidget* Parent = nullptr);
  ~TForm1() override;

  // Connect: opens the Customers table of "NWind.mdb" in the current folder,
  // or of the file chosen in DBDialog when there is none.
  void Button1Click();
  // Make RTF: writes the report to VUdORO1.OutFile() and has the shell open it.
  void Button2Click();
  // Exit.
  void Button3Click();

  // The database file name in use (the report's variable database_name).
  const QString& dbname() const { return Fdbname; }
  // The Customers table; null until a connection succeeds.
  TDataSet* Customers() const { return FCustomers.get(); }

  // The file Connect looks for before it asks; "NWind.mdb" by default.
  void SetDefaultDatabase(QString FileName) { FDefaultDatabase = std::move(FileName); }
  void SetOpenDialog(TOpenDialogFn Fn) { FOpenDialog = std::move(Fn); }
  void SetShowMessage(TShowMessageFn Fn) { FShowMessage = std::move(Fn); }

  // The components, owned by the window (Qt parent ownership).
  QLabel* Label1;
  QTableView* DBGrid1;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  TOpenDialog DBDialog;
  TOpenDialog RTFDialog;
  VUdORO VUdORO1;

 private:
  // Runs a click handler; a failure is shown in a message box and the
  // window stays usable.
  void Guarded(void (TForm1::*Handler)());

  // What Connect does, step by step. The database is NWind.mdb (the default
  // file) when it exists, or the file the person picks; nothing when they
  // cancel, which leaves the window as it was.
  std::optional<QString> ChooseDatabase();
  // Shows the Customers table of Database and enables Make RTF; after a
  // failure no table is shown and Make RTF stays disabled.
  void ConnectTo(const QString& Database);
  // What Make RTF does: the template is VUdORO1.InFile() when it exists, or
  // the file the person picks (false when they cancel) ...
  bool ChooseTemplate();
  // ... then the report is written with the variable database_name and
  // opened by the shell.
  void MakeReport();

  QString Fdbname;
  QString FDefaultDatabase = QStringLiteral("NWind.mdb");
  std::unique_ptr<TDataSet> FCustomers;
  TCustomersModel* Customers_Source;
  TOpenDialogFn FOpenDialog;
  TShowMessageFn FShowMessage;
};

// The Customers table of a database file told by its extension (.mdb and
// .accdb: Access; .db, .sqlite and .sqlite3: SQLite). The file name is
// taken as it is, whatever characters it holds.
std::unique_ptr<TDataSet> OpenCustomersTable(const QString& FileName, const TFormatSettings& Fs);

}  // namespace rtfreport
