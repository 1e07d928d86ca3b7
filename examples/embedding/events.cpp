// The events: a scan that prints only the rows a handler selects, a picture
// scaled and framed by the application, and a call when the report is done.
//
//   events_example PICTURE.png
#include <cstdio>
#include <exception>

#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

using namespace rtfreport;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: events_example PICTURE.png\n");
    return 2;
  }
  try {
    TMemoryDataSet customers;
    customers.SetName(u"Customers");
    customers.AddField(u"Company", TFieldType::ftString);
    customers.AddField(u"Balance", TFieldType::ftFloat);
    for (auto [company, balance] :
         {std::pair{u"Alpine Provisions", 1250.5}, std::pair{u"Brioche & Co.", 0.0},
          std::pair{u"Bayview Grocers", 310.25}}) {
      customers.Append();
      customers.SetString(0, company);
      customers.SetFloat(1, balance);
    }

    VUdORO report;
    report.SetFormatSettings(LocaleFormatSettings("en_US"));
    report.CreateVar(u"logo", FromUtf8(argv[1]));
    report.SetTemplateBuffer(
        "{\\rtf1\\ansi \\\\FIMG(logo, 1)\\\\\\par "
        "Owing: \\\\SCAN(Customers)\\\\\\\\Customers.Company\\\\; \\\\ENDSCAN\\\\\\par }");

    // [scan]
    // Before a scan starts: a handler may pick the records it prints, in
    // the order given. The scan keeps a copy of the list.
    report.SetOnScanBefore([&customers](TQvScanInfo& scan) {
      if (scan.DataSet() != &customers) return;
      TBookmarkList owing;
      for (customers.First(); !customers.Eof(); customers.Next())
        if (customers.Fields(1).AsFloat() > 0) owing.Add(customers.GetBookmark());
      scan.SetSelectedRows(&owing);
      scan.SetUseSelectedRows(true);
    });
    // [scan]

    // [image]
    // Every picture, before it is written: FIMG's second argument says
    // which kind of picture this is (0 without one).
    report.SetOnImageFormat([](int32_t formatIndex, TQvImageFormat& picture) {
      if (formatIndex != 1) return;
      picture.SetScaleX(50);               // half size (proportional: both axes)
      picture.SetBorderType(1, 1.5f, 12);  // a single line, 1.5 pt, palette colour 12
    });
    // [image]

    // [finished]
    report.SetOnFinished([](TObject*) { std::fprintf(stderr, "report finished\n"); });
    // [finished]

    TDataSet* dataSets[] = {&customers};
    TMemoryStream out;
    report.ExecuteStream(dataSets, out);
    std::fwrite(out.Memory(), 1, static_cast<size_t>(out.Size()), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "events_example: %s\n", e.what());
    return 1;
  }
}
