// Interop: a word processor must read our reports. A few frozen golden
// reports go through LibreOffice (soffice --headless --convert-to pdf) and
// pdftotext, and the text a reader would see is checked; every document of
// the shared corpus without keywords must read in LibreOffice as the
// original does; and a template made by LibreOffice itself must come back
// whole; pictures show at their size and hyperlinks stay links. Skips,
// saying so, only when soffice is not installed (./dev.sh test installs it)
// or ../shared is absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/picture_samples.h"
#include "support/readme_command.h"
#include "support/soffice.h"
#include "support/test_support.h"
#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/memory_dataset.h>
#include <rtfreport/platform/stream.h>
#include <rtfreport/platform/ustring.h>

namespace rtfreport {
namespace {

namespace fs = std::filesystem;
using test::Convert;
using test::OnPath;
using test::Quote;
using test::Squeeze;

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
  std::string log;
  ASSERT_TRUE(Convert(dir, files, "pdf", dir.path(), log)) << log;

  for (const Case& c : kCases) {
    const fs::path pdf = dir / (c.name + ".pdf");
    const fs::path txt = dir / (c.name + ".txt");
    ASSERT_TRUE(fs::exists(pdf)) << c.name << ": no PDF\n" << log;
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

// The report of a document without keywords holds the same text as the
// document, in every script: LibreOffice's plain-text conversions of both
// are compared, white space folded.
TEST(Interop, DocumentsWithoutKeywordsReadAsTheOriginals) {
  RTFREPORT_REQUIRE_SHARED();
  if (!OnPath("soffice"))
    GTEST_SKIP() << "soffice (LibreOffice) is not installed: interop not checked";
  test::ScratchDir dir;
  for (const char* sub : {"orig", "report", "orig-txt", "report-txt"})
    fs::create_directory(dir / sub);
  std::string originals, reports;
  std::vector<std::string> names;
  for (const fs::path& path : test::CorpusDocuments("rtf")) {
    const std::string doc = test::ReadFile(path);
    if (test::HasTypedBackslash(doc)) continue;
    const std::string name = path.filename().string();
    VUdORO report;
    report.SetTemplateBuffer(doc);
    TMemoryStream out;
    try {
      report.ExecuteStream({}, out);
    } catch (const Exception& e) {
      ADD_FAILURE() << name << ": " << ToUtf8(e.Message());
      continue;
    }
    test::WriteFile(dir / "orig" / name, doc);
    test::WriteFile(dir / "report" / name, out.Bytes());
    originals += " " + Quote((dir / "orig" / name).string());
    reports += " " + Quote((dir / "report" / name).string());
    names.push_back(name);
  }
  ASSERT_FALSE(names.empty());
  const std::string to = "txt:Text (encoded):UTF8";
  std::string log;
  ASSERT_TRUE(Convert(dir, originals, to, dir / "orig-txt", log)) << log;
  ASSERT_TRUE(Convert(dir, reports, to, dir / "report-txt", log)) << log;
  int same = 0;
  for (const std::string& name : names) {
    const std::string txt = fs::path(name).replace_extension(".txt").string();
    if (!fs::exists(dir / "orig-txt" / txt)) continue;  // LibreOffice cannot read it either
    const std::string a = Squeeze(test::ReadFile(dir / "orig-txt" / txt));
    const std::string b = Squeeze(test::ReadFile(dir / "report-txt" / txt));
    if (a == b) {
      ++same;
      continue;
    }
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const size_t from = i > 30 ? i - 30 : 0;
    ADD_FAILURE() << name << " reads otherwise from character " << i
                  << "\n  original: " << a.substr(from, 80)
                  << "\n  report:   " << b.substr(from, 80);
  }
  EXPECT_GT(same, 0);
}

// A template as LibreOffice Writer saves it: a table row with SCAN in its
// first cell and ENDSCAN in its last, strings in ‘…’ and „…“, a Cyrillic
// value and a memo with line breaks. Every record must come out on a row of
// its own with every character intact.
TEST(Interop, ATemplateMadeByWriterComesBackWhole) {
  if (!OnPath("soffice"))
    GTEST_SKIP() << "soffice (LibreOffice) is not installed: interop not checked";
  ASSERT_TRUE(OnPath("pdftotext")) << "pdftotext (poppler-utils) is missing";
  test::ScratchDir dir;
  test::WriteFile(
      dir / "template.html",
      "<html><head><meta charset=\"utf-8\"></head><body><p>Customers</p>"
      "<table border=\"1\"><tr><td>Name</td><td>City</td><td>Note</td></tr>"
      "<tr><td>\\SCAN(C)\\\\C.Name\\</td><td>\\C.City\\</td>"
      "<td>\\IIF(C.Country = \u201eGermany\u201c, \u2018DE\u2019, \u2018elsewhere\u2019)\\: "
      "\\C.Memo\\\\ENDSCAN\\</td></tr></table><p>End of list</p></body></html>");
  std::string log;
  ASSERT_TRUE(Convert(dir, " " + Quote((dir / "template.html").string()), "rtf:Rich Text Format",
                      dir.path(), log))
      << log;
  const std::string tpl = test::ReadFile(dir / "template.rtf");
  ASSERT_TRUE(test::HasTypedBackslash(tpl)) << tpl;

  TMemoryDataSet c;
  c.SetName(u"C");
  for (const char16_t* f : {u"Name", u"City", u"Country", u"Memo"})
    c.AddField(f, TFieldType::ftString);
  const char16_t* records[][4] = {
      {u"Alfreds Futterkiste", u"Berlin", u"Germany", u"first line\nsecond line"},
      {u"\u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432",    // Иван Петров
       u"\u041c\u043e\u0441\u043a\u0432\u0430", u"Russia", u"one\r\ntwo"},  // Москва
      {u"\u0141\u00f3d\u017a Trading", u"\u0141\u00f3d\u017a", u"Poland", u"-"},  // Łódź
  };
  for (const auto& record : records) {
    c.Append();
    for (int f = 0; f < 4; ++f) c.SetString(f, record[f]);
  }
  c.First();
  VUdORO report;
  report.SetTemplateBuffer(tpl);
  TMemoryStream out;
  TDataSet* dataSets[] = {&c};
  report.ExecuteStream(dataSets, out);
  test::WriteFile(dir / "report.rtf", out.Bytes());
  ASSERT_TRUE(Convert(dir, " " + Quote((dir / "report.rtf").string()), "pdf", dir.path(), log))
      << log;
  ASSERT_EQ(std::system(("pdftotext -layout -enc UTF-8 " + Quote((dir / "report.pdf").string()) +
                         " " + Quote((dir / "report.txt").string()))
                            .c_str()),
            0);
  const std::string text = test::ReadFile(dir / "report.txt");
  // The rows as LibreOffice sees them, from its HTML of the same report:
  // the header row, then one row per record with its name, city and note.
  ASSERT_TRUE(Convert(dir, " " + Quote((dir / "report.rtf").string()), "html", dir.path(), log))
      << log;
  std::vector<std::string> rows;
  const std::string html = test::ReadFile(dir / "report.html");
  for (size_t at = html.find("<tr"); at != std::string::npos; at = html.find("<tr", at + 1)) {
    std::string row;
    bool tag = false;
    for (size_t i = at; i < html.size() && html.compare(i, 5, "</tr>") != 0; ++i) {
      if (html[i] == '<') tag = true;
      if (!tag) row += html[i];
      if (html[i] == '>') tag = false, row += ' ';
    }
    rows.push_back(Squeeze(row));
  }
  const std::vector<std::string> shown = {
      "Name City Note ", "Alfreds Futterkiste Berlin DE: first line second line ",
      "\u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432 "
      "\u041c\u043e\u0441\u043a\u0432\u0430 elsewhere: one two ",
      "\u0141\u00f3d\u017a Trading \u0141\u00f3d\u017a elsewhere: - "};
  EXPECT_EQ(rows, shown);
  const std::string squeezed = Squeeze(text);
  for (const char* expected : {"DE: first line", "second line", "elsewhere: one", "two",
                               "elsewhere: -", "\u041c\u043e\u0441\u043a", "End of list"})
    EXPECT_NE(squeezed.find(expected), std::string::npos) << expected << " missing in:\n" << text;
  // No keyword is left and no character replaced.
  EXPECT_EQ(squeezed.find('\\'), std::string::npos) << text;
  EXPECT_EQ(squeezed.find('?'), std::string::npos) << text;
}

// --- Pictures and hyperlinks --------------------------------------------------------

// One line of `pdfimages -list`: the pixel size and resolution of a picture
// as placed, which give its printed size.
struct PlacedImage {
  int width = 0;
  int height = 0;
  double xppi = 0;
  double yppi = 0;
};

std::vector<PlacedImage> ListImages(const fs::path& pdf, const fs::path& listing) {
  std::vector<PlacedImage> images;
  if (std::system(
          ("pdfimages -list " + Quote(pdf.string()) + " >" + Quote(listing.string())).c_str()) != 0)
    return images;
  std::istringstream lines(test::ReadFile(listing));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string page, num, type;
    PlacedImage img;
    if (!(f >> page >> num >> type >> img.width >> img.height) || type != "image") continue;
    std::string skip;
    for (int i = 0; i < 7; ++i) f >> skip;  // color comp bpc enc interp object id
    f >> img.xppi >> img.yppi;
    images.push_back(img);
  }
  return images;
}

// Every picture kind in both metafile forms, hex and binary, with and
// without a handler halving it, shows in LibreOffice's PDF at the size the
// format describes: pixels / 96 inches, or half that.
TEST(Interop, PicturesShowAtTheSizeTheirFormatDescribes) {
  if (!OnPath("soffice"))
    GTEST_SKIP() << "soffice (LibreOffice) is not installed: interop not checked";
  ASSERT_TRUE(OnPath("pdfimages")) << "pdfimages (poppler-utils) is missing";
  test::ScratchDir dir;
  struct Picture {
    const char* file;
    std::string bytes;
    int w, h;
  };
  const Picture pictures[] = {{"p.jpg", test::MakeJpeg(120, 80), 120, 80},
                              {"p.png", test::MakePng(200, 100), 200, 100},
                              {"p.gif", test::MakeGif(90, 60), 90, 60},
                              {"p.bmp", test::MakeBmp(160, 40), 160, 40}};
  std::string body;
  for (const Picture& p : pictures) {
    test::WriteFile(dir / p.file, p.bytes);
    body += "\\par \\\\FIMG(" + std::string(p.file).substr(2) + ")\\\\ ";
  }
  struct Variant {
    std::string name;
    VUdOROOptions options;
    bool half;
  };
  std::vector<Variant> variants;
  for (bool wmf : {false, true})
    for (bool bin : {false, true})
      for (bool half : {false, true}) {
        VUdOROOptions o;
        if (wmf) o.Include(qoGraphicsWmfCompatible);
        if (bin) o.Include(qoGraphicsBinary);
        variants.push_back(
            {std::string(wmf ? "wmf" : "emf") + (bin ? "-bin" : "-hex") + (half ? "-half" : ""), o,
             half});
      }
  std::string files;
  for (const Variant& v : variants) {
    VUdORO report;
    report.SetOptions(v.options);
    for (const Picture& p : pictures)
      report.CreateVar(FromUtf8(std::string(p.file).substr(2)), FromUtf8((dir / p.file).string()));
    if (v.half) report.SetOnImageFormat([](int32_t, TQvImageFormat& f) { f.SetScaleX(50); });
    report.SetTemplateBuffer("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Pictures" + body + "}");
    TMemoryStream out;
    report.ExecuteStream({}, out);
    test::WriteFile(dir / (v.name + ".rtf"), out.Bytes());
    files += " " + Quote((dir / (v.name + ".rtf")).string());
  }
  std::string log;
  ASSERT_TRUE(Convert(dir, files, "pdf", dir.path(), log)) << log;
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const std::vector<PlacedImage> images =
        ListImages(dir / (v.name + ".pdf"), dir / (v.name + ".list"));
    ASSERT_EQ(images.size(), std::size(pictures)) << log;
    for (size_t i = 0; i < images.size(); ++i) {
      const Picture& p = pictures[i];
      const PlacedImage& img = images[i];
      EXPECT_EQ(img.width, p.w) << p.file;
      EXPECT_EQ(img.height, p.h) << p.file;
      const double want = (v.half ? 0.5 : 1.0) / 96;  // inches per pixel
      EXPECT_NEAR(img.width / img.xppi, p.w * want, p.w * want * 0.02) << p.file;
      EXPECT_NEAR(img.height / img.yppi, p.h * want, p.h * want * 0.02) << p.file;
    }
  }
}

// Links as people type them: a web address without its scheme, a bare
// mail address, spaces and letters beyond ASCII. LibreOffice and AbiWord
// must both link each to the whole address it means and show the text as
// typed.
TEST(Interop, HyperlinksSurviveAsLinks) {
  if (!OnPath("soffice"))
    GTEST_SKIP() << "soffice (LibreOffice) is not installed: interop not checked";
  struct Link {
    const char* value;  // the variable, as typed
    const char* href;   // where LibreOffice's link points
    const char* plain;  // ... and AbiWord's, which shows it decoded
    const char* shown;
  };
  const Link links[] = {
      {"https://example.org/report?id=7|Our site", "https://example.org/report?id=7",
       "https://example.org/report?id=7", "Our site"},
      {"www.example.com", "https://www.example.com", "https://www.example.com", "www.example.com"},
      {"ann@example.com|Mail Ann", "mailto:ann@example.com", "mailto:ann@example.com", "Mail Ann"},
      {"https://example.org/my file caf\u00e9.pdf", "https://example.org/my%20file%20caf%C3%A9.pdf",
       "https://example.org/my file caf\u00e9.pdf", "https://example.org/my file caf\u00e9.pdf"},
      {"www.example.org/\u041c\u043e\u0441\u043a\u0432\u0430",
       "https://www.example.org/%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0",
       "https://www.example.org/\u041c\u043e\u0441\u043a\u0432\u0430",
       "www.example.org/\u041c\u043e\u0441\u043a\u0432\u0430"},
  };
  test::ScratchDir dir;
  VUdORO report;
  report.SetLang(1033);
  std::string body;
  for (size_t i = 0; i < std::size(links); ++i) {
    const std::string name = "link" + std::to_string(i);
    report.CreateVar(FromUtf8(name), FromUtf8(links[i].value));
    body += "Link " + std::to_string(i) + ": \\\\FLNK(" + name + ")\\\\ and more.\\par ";
  }
  report.SetTemplateBuffer("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + body + "}");
  TMemoryStream out;
  report.ExecuteStream({}, out);
  test::WriteFile(dir / "link.rtf", out.Bytes());
  std::string log;
  ASSERT_TRUE(Convert(dir, " " + Quote((dir / "link.rtf").string()), "fodt", dir.path(), log))
      << log;
  const std::string odt = test::ReadFile(dir / "link.fodt");
  for (const Link& l : links) {
    SCOPED_TRACE(l.value);
    const size_t link = odt.find("xlink:href=\"" + std::string(l.href) + "\"");
    ASSERT_NE(link, std::string::npos) << odt.substr(odt.find("<office:body"), 3000);
    const size_t end = odt.find("</text:a>", link);
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(odt.substr(link, end - link).find(l.shown), std::string::npos);
  }
  if (!OnPath("abiword")) {
    std::printf("abiword is not installed: links not checked in AbiWord\n");
    return;
  }
  ASSERT_EQ(std::system(("abiword --to=html -o " + Quote((dir / "link.html").string()) + " " +
                         Quote((dir / "link.rtf").string()) + " 2>/dev/null")
                            .c_str()),
            0);
  const std::string html = test::ReadFile(dir / "link.html");
  for (const Link& l : links) {
    SCOPED_TRACE(l.value);
    const size_t link = html.find("<a href=\"" + std::string(l.plain) + "\">");
    ASSERT_NE(link, std::string::npos) << html.substr(html.find("<body"), 3000);
    const size_t end = html.find("</a>", link);
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(html.substr(link, end - link).find(l.shown), std::string::npos);
  }
}

// A badge list made in Writer: a table row per person with the picture a
// text column names and the link a person typed. Each named picture shows,
// a row without one shows none, and each link points where it means.
TEST(Interop, PicturesAndLinksFromTextColumnsInAWriterTable) {
  if (!OnPath("soffice"))
    GTEST_SKIP() << "soffice (LibreOffice) is not installed: interop not checked";
  ASSERT_TRUE(OnPath("pdfimages")) << "pdfimages (poppler-utils) is missing";
  test::ScratchDir dir;
  test::WriteFile(dir / "ann.png", test::MakePng(96, 48));
  test::WriteFile(dir / "cy.jpg", test::MakeJpeg(48, 96));
  test::WriteFile(dir / "template.html",
                  "<html><head><meta charset=\"utf-8\"></head><body><p>Badges</p>"
                  "<table border=\"1\"><tr><td>\\SCAN(B)\\\\B.Name\\</td>"
                  "<td>\\FIMG(B.Picture)\\</td><td>\\FLNK(B.Site)\\\\ENDSCAN\\</td></tr>"
                  "</table><p>End</p></body></html>");
  std::string log;
  ASSERT_TRUE(Convert(dir, " " + Quote((dir / "template.html").string()), "rtf:Rich Text Format",
                      dir.path(), log))
      << log;
  TMemoryDataSet b;
  b.SetName(u"B");
  for (const char16_t* f : {u"Name", u"Picture", u"Site"}) b.AddField(f, TFieldType::ftString);
  const std::string rows[][3] = {
      {"Ann", (dir / "ann.png").string(), "www.example.com"},
      {"Bob", "", "bob@example.com"},
      {"Cy", " " + (dir / "cy.jpg").string(), "www.example.org/caf\u00e9"}};
  for (const auto& row : rows) {
    b.Append();
    for (int f = 0; f < 3; ++f) b.SetString(f, FromUtf8(row[f]));
  }
  b.First();
  VUdORO report;
  report.SetTemplateBuffer(test::ReadFile(dir / "template.rtf"));
  TMemoryStream out;
  TDataSet* dataSets[] = {&b};
  report.ExecuteStream(dataSets, out);
  test::WriteFile(dir / "report.rtf", out.Bytes());
  const std::string report_rtf = " " + Quote((dir / "report.rtf").string());
  ASSERT_TRUE(Convert(dir, report_rtf, "pdf", dir.path(), log)) << log;
  const std::vector<PlacedImage> images = ListImages(dir / "report.pdf", dir / "report.list");
  ASSERT_EQ(images.size(), 2u) << log;
  EXPECT_EQ(images[0].width, 96);
  EXPECT_EQ(images[1].width, 48);
  ASSERT_TRUE(Convert(dir, report_rtf, "fodt", dir.path(), log)) << log;
  const std::string odt = test::ReadFile(dir / "report.fodt");
  for (const char* href :
       {"https://www.example.com", "mailto:bob@example.com", "https://www.example.org/caf%C3%A9"})
    EXPECT_NE(odt.find("xlink:href=\"" + std::string(href) + "\""), std::string::npos) << href;
}

// A header and footer per record: a template made in Writer, whose page
// style's header and footer print the order and whose body is a scan with
// the option section, gives one page per order, each headed and footed by
// its own order.
TEST(Interop, EachRecordsPageCarriesItsOwnHeaderAndFooter) {
  if (!OnPath("soffice"))
    GTEST_SKIP() << "soffice (LibreOffice) is not installed: interop not checked";
  ASSERT_TRUE(OnPath("pdftotext")) << "pdftotext (poppler-utils) is missing";
  test::ScratchDir dir;
  test::WriteFile(dir / "orders.fodt",
                  R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties
 fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm"
 fo:margin-left="2cm" fo:margin-right="2cm"/><style:header-style/><style:footer-style/>
</style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">
<style:header><text:p>Order \Orders.OrderID\ for \Orders.Customer\</text:p></style:header>
<style:footer><text:p>Footer of \Orders.OrderID\</text:p></style:footer>
</style:master-page></office:master-styles>
<office:body><office:text><text:p>\SCAN(Orders), section\</text:p>
<text:p>Shipped to \Orders.Customer\</text:p><text:p>\ENDSCAN\</text:p>
</office:text></office:body></office:document>)");
  std::string log;
  ASSERT_TRUE(Convert(dir, " " + Quote((dir / "orders.fodt").string()), "rtf:Rich Text Format",
                      dir.path(), log))
      << log;
  const std::string tpl = test::ReadFile(dir / "orders.rtf");
  ASSERT_NE(tpl.find("{\\header"), std::string::npos) << tpl;

  TMemoryDataSet orders;
  orders.SetName(u"Orders");
  orders.AddField(u"OrderID", TFieldType::ftInteger);
  orders.AddField(u"Customer", TFieldType::ftString);
  const std::pair<int, std::string> rows[] = {
      {10248, "Alpine Provisions"}, {10249, "Bayview Grocers"}, {10250, "\u00c9lan Vital"}};
  for (const auto& [id, customer] : rows) {
    orders.Append();
    orders.SetInteger(0, id);
    orders.SetString(1, FromUtf8(customer));
  }
  orders.First();
  VUdORO report;
  report.SetTemplateBuffer(tpl);
  TMemoryStream out;
  TDataSet* dataSets[] = {&orders};
  report.ExecuteStream(dataSets, out);
  test::WriteFile(dir / "report.rtf", out.Bytes());
  ASSERT_TRUE(Convert(dir, " " + Quote((dir / "report.rtf").string()), "pdf", dir.path(), log))
      << log;
  for (int page = 1; page <= 4; ++page) {
    SCOPED_TRACE(page);
    const fs::path txt = dir / ("page" + std::to_string(page) + ".txt");
    const int status = std::system(
        ("pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) +
         " -layout -enc UTF-8 " + Quote((dir / "report.pdf").string()) + " " + Quote(txt.string()))
            .c_str());
    if (page == 4) {  // one page per order, no more
      EXPECT_NE(status, 0);
      break;
    }
    ASSERT_EQ(status, 0);
    const auto& [id, customer] = rows[page - 1];
    EXPECT_EQ(Squeeze(test::ReadFile(txt)),
              Squeeze("Order " + std::to_string(id) + " for " + customer + " Shipped to " +
                      customer + " Footer of " + std::to_string(id) + " "));
  }
}

}  // namespace
}  // namespace rtfreport

namespace rtfreport {
namespace {

// A second reader: AbiWord reads each example's report (made as its README
// says) with the same text as LibreOffice, white space folded.
TEST(Interop, AbiWordReadsTheExamplesAsLibreOfficeDoes) {
  if (!OnPath("abiword"))
    GTEST_SKIP() << "abiword is not installed (./dev.sh test installs it): not checked";
  if (!OnPath("soffice"))
    GTEST_SKIP() << "soffice (LibreOffice) is not installed: interop not checked";
  const char* cli = std::getenv("RTFREPORT_CLI");
  ASSERT_NE(cli, nullptr) << "RTFREPORT_CLI names no tool (ctest sets it)";
  ASSERT_TRUE(OnPath("sqlite3")) << "sqlite3 is missing (the invoice example needs it)";
  test::ScratchDir dir;
  const fs::path out = dir / "out";
  const std::vector<std::string> examples = {"catalogue", "invoice", "letter", "notes"};
  std::string files;
  for (const std::string& e : examples) {
    const std::string command = test::LocalCommand(test::ReadmeCommand(e), cli, out);
    ASSERT_EQ(test::RunCommand(command, dir / "command.log"), "") << e;
    files += " " + Quote((out / (e + ".doc")).string());
  }
  std::string log;
  ASSERT_TRUE(test::Convert(dir, files, "txt:Text (encoded):UTF8", dir / "lo", log)) << log;
  for (const std::string& e : examples) {
    const fs::path abi = dir / (e + ".abiword.txt");
    ASSERT_EQ(std::system(("abiword --to=txt -o " + Quote(abi.string()) + " " +
                           Quote((out / (e + ".doc")).string()) + " 2>/dev/null")
                              .c_str()),
              0)
        << e;
    // Without a byte-order mark, white space folded and trimmed.
    const auto text = [](std::string raw) {
      if (raw.starts_with("\xEF\xBB\xBF")) raw.erase(0, 3);
      std::string t = Squeeze(raw);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      if (!t.empty() && t.front() == ' ') t.erase(0, 1);
      return t;
    };
    const std::string lo = text(test::ReadFile(dir / "lo" / (e + ".txt")));
    const std::string ab = text(test::ReadFile(abi));
    EXPECT_FALSE(lo.empty()) << e;
    EXPECT_EQ(ab, lo) << e << ": AbiWord and LibreOffice read different text";
  }
}

}  // namespace
}  // namespace rtfreport
