/*
 * Connecting picks a database file, opens its Customers table and copies the texts into the grid's
 * model. Making the report picks a template and runs VUdORO1 over that same open table. Clicks go
 * through Guarded, so an exception thrown in a handler ends as a message instead of escaping into
 * Qt's event loop. FCustomers is the state both paths share: ConnectTo replaces it, and Button2 is
 * enabled only once the table and the grid's copy of it are in place. The loader is chosen from
 * the file's extension.
 */
#include "quickstart_window.h"

#include <QAbstractTableModel>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <exception>
#include <vector>

#include <rtfreport/platform/exception.h>
#include <rtfreport/sources/access_source.h>
#include <rtfreport/sources/source_error.h>
#include <rtfreport/sources/sqlite_source.h>

namespace rtfreport {

// The grid's view of the Customers table: a copy of its texts taken when
// the table opens. The grid then never moves the table's cursor, which the
// report run moves while it scans.
class TCustomersModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Scans the table from first to last record, so the cursor moves. The reset calls around it make
  // attached views drop their old indexes and read columns and rows afresh.
  void Load(TDataSet& DataSet) {
    beginResetModel();
    FColumns.clear();
    FRows.clear();
    for (int32_t i = 0; i < DataSet.FieldCount(); ++i)
      FColumns.push_back(QString::fromStdU16String(DataSet.Fields(i).FieldName()));
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
      QStringList row;
      for (int32_t i = 0; i < DataSet.FieldCount(); ++i) {
        TField& field = DataSet.Fields(i);
        // A null field still adds an entry, shown as an empty cell, because data() expects every
        // row to be as long as FColumns.
        row.push_back(field.IsNull() ? QString() : QString::fromStdU16String(field.AsString()));
      }
      FRows.push_back(std::move(row));
    }
    // The scan ends at Eof; this puts the cursor back on the first record.
    DataSet.First();
    endResetModel();
  }

  void Clear() {
    beginResetModel();
    FColumns.clear();
    FRows.clear();
    endResetModel();
  }

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return Parent.isValid() ? 0 : static_cast<int>(FRows.size());
  }
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override {
    return Parent.isValid() ? 0 : static_cast<int>(FColumns.size());
  }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (!Index.isValid() || Role != Qt::DisplayRole) return {};
    // No range check is needed for indexes made by index(), which QAbstractTableModel keeps within
    // rowCount and columnCount.
    return FRows[Index.row()][Index.column()];
  }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Role != Qt::DisplayRole) return {};
    if (Orientation == Qt::Horizontal)
      return Section < FColumns.size() ? FColumns[Section] : QVariant();
    // Row headings count from 1, so section 0 shows 1.
    return Section + 1;
  }

 private:
  QStringList FColumns;
  std::vector<QStringList> FRows;
};

namespace {

std::optional<QString> AskForFile(QWidget* Parent, const TOpenDialog& Dialog) {
  QFileDialog dialog(Parent, Dialog.Title, QString(), Dialog.Filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.selectFile(Dialog.FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

void ShowError(QWidget* Parent, const QString& Message) {
  QMessageBox::critical(Parent, QStringLiteral("Quick start"), Message);
}

// A file, not a folder of that name.
bool FileExists(const QString& FileName) {
  return QFileInfo(FileName).isFile();
}

QPushButton* MakeButton(QWidget* Parent, const char* Caption, int Top) {
  auto* button = new QPushButton(QString::fromUtf8(Caption), Parent);
  button->setGeometry(472, Top, 145, 25);
  return button;
}

}  // namespace

std::unique_ptr<TDataSet> OpenCustomersTable(const QString& FileName, const TFormatSettings& Fs) {
  TSourceText source;
  source.location = FileName.toStdString();
  source.shown = source.location;
  source.table = "Customers";
  // Only the text after the last dot counts, in lower case: "NWind.MDB" gives "mdb", while
  // "customers.db.txt" gives "txt" and is refused below, as is a name without an extension.
  const QString suffix = QFileInfo(FileName).suffix().toLower();
  if (suffix == u"mdb" || suffix == u"accdb") return LoadAccessDataSet(source, u"Customers", Fs);
  if (suffix == u"db" || suffix == u"sqlite" || suffix == u"sqlite3")
    return LoadSqliteDataSet(source, u"Customers", Fs);
  throw DataSourceError(source.location,
                        u"not a known database type (expected .mdb, .accdb, .db, .sqlite or "
                        u".sqlite3)");
}

TForm1::TForm1(QWidget* Parent)
    : QWidget(Parent), FOpenDialog(AskForFile), FShowMessage(ShowError) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  resize(642, 249);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setFont(QFont(QStringLiteral("Tahoma"), 8));

  Label1 = new QLabel(QStringLiteral("Select Customer"), this);
  Label1->move(16, 8);

  // A view does not own its model, so the window is made the parent that deletes it.
  Customers_Source = new TCustomersModel(this);
  DBGrid1 = new QTableView(this);
  DBGrid1->setGeometry(16, 24, 441, 201);
  DBGrid1->setModel(Customers_Source);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->setDefaultSectionSize(18);

  Button1 = MakeButton(this, "Connect to database", 24);
  Button2 = MakeButton(this, "Make RTF", 64);
  Button2->setEnabled(false);
  Button3 = MakeButton(this, "Exit", 200);
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button1Click); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button2Click); });
  connect(Button3, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button3Click); });

  // Besides Access files, the dialog offers SQLite ones (the bundled sample).
  DBDialog = {QStringLiteral("NWind.mdb"),
              QStringLiteral("mdb (*.mdb);;SQLite (*.db *.sqlite *.sqlite3)"),
              QStringLiteral("Where is Nwind.mdb?")};
  RTFDialog = {QStringLiteral("QuickStart_template.rtf"), QStringLiteral("RTF (*.rtf)"),
               QStringLiteral("Where is QuickStart_template.rtf ?")};

  // Both names are relative, so they refer to whatever folder is current when they are used, not
  // when the window is made.
  VUdORO1.SetInFile(u"QuickStart_template.rtf");
  VUdORO1.SetOutFile(u"DE_VIV_Quick_Start.doc");
  VUdORO1.SetTrueValue(u"True");
  VUdORO1.SetFalseValue(u"False");
  VUdORO1.SetUnicodeByDefault(false);
  VUdORO1.SetCharset(1);  // the default character set
  VUdORO1.SetLang(1033);
  VUdORO1.SetOptions(VUdOROOptions{qoGraphicsBinary, qoDotAsColon});
  VUdORO1.SetDisableControls(true);
}

TForm1::~TForm1() = default;

void TForm1::Guarded(void (TForm1::*Handler)()) {
  try {
    (this->*Handler)();
  } catch (const std::exception& e) {
    FShowMessage(this, QString::fromUtf8(e.what()));
  } catch (...) {
    FShowMessage(this, QStringLiteral("Unknown error."));
  }
}

void TForm1::Button1Click() {
  const std::optional<QString> database = ChooseDatabase();
  if (!database) return;
  ConnectTo(*database);
}

void TForm1::Button2Click() {
  // Button2Click is public and can be called while the button is disabled, so the table is checked
  // here too.
  if (!FCustomers) return;
  if (!ChooseTemplate()) return;
  MakeReport();
}

void TForm1::Button3Click() {
  close();
}

std::optional<QString> TForm1::ChooseDatabase() {
  if (FileExists(FDefaultDatabase)) return FDefaultDatabase;
  return FOpenDialog(this, DBDialog);
}

void TForm1::ConnectTo(const QString& Database) {
  // Name and title change before the file is opened, so after a failed connection they name the
  // file that failed.
  Fdbname = Database;
  setWindowTitle(Fdbname);
  // The previous table goes first: after a failed connection there is no
  // table to make a report from, and Make RTF stays disabled.
  Button2->setEnabled(false);
  Customers_Source->Clear();
  FCustomers.reset();
  FCustomers = OpenCustomersTable(Fdbname, VUdORO1.FormatSettings());
  Customers_Source->Load(*FCustomers);
  // Reached only when opening and loading both returned; an exception from either leaves the
  // button disabled.
  Button2->setEnabled(true);
}

bool TForm1::ChooseTemplate() {
  if (FileExists(QString::fromStdU16String(VUdORO1.InFile()))) return true;
  const std::optional<QString> chosen = FOpenDialog(this, RTFDialog);
  if (!chosen) return false;
  // The choice is kept in VUdORO1, so later reports use it without asking for as long as that file
  // exists.
  VUdORO1.SetInFile(chosen->toStdU16String());
  return true;
}

void TForm1::MakeReport() {
  // Variables left from an earlier run, or set by other code, must not reach this report.
  VUdORO1.ClearVars();
  VUdORO1.CreateVar(u"database_name", Fdbname.toStdU16String());
  // The array holds bare pointers; FCustomers keeps ownership and stays set throughout the run.
  TDataSet* const dataSets[] = {FCustomers.get()};
  VUdORO1.ExecuteOpen(dataSets, 5);  // 5: show the document normally
}

}  // namespace rtfreport
