// The quick-start program:
//
//   rtfreport-quickstart [--database FILE] [--screenshot PNG]
//
// --database names the file Connect looks for first, in place of NWind.mdb
// in the current folder. --screenshot connects, saves a picture of the
// window to PNG and ends, for the documentation.
#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <cstdio>

#include "quickstart_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString database, screenshot;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == u"--database" && i + 1 < args.size()) {
      database = args[++i];
    } else if (args[i] == u"--screenshot" && i + 1 < args.size()) {
      screenshot = args[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--database FILE] [--screenshot PNG]\n", argv[0]);
      return 2;
    }
  }

  rtfreport::TForm1 Form1;
  if (!database.isEmpty()) Form1.SetDefaultDatabase(database);
  Form1.show();
  if (screenshot.isEmpty()) return QApplication::exec();

  bool failed = false;
  Form1.SetShowMessage([&failed](QWidget*, const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    failed = true;
  });
  Form1.SetOpenDialog([](QWidget*, const rtfreport::TOpenDialog&) { return std::nullopt; });
  Form1.Button1->click();
  QApplication::processEvents();
  if (failed || !Form1.Customers()) return 1;
  if (!Form1.grab().save(screenshot, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", screenshot.toUtf8().constData());
    return 1;
  }
  return 0;
}
