// A report from records held in memory, written to standard output (or to
// the file named as the only argument).
#include <cstdio>
#include <exception>
#include <string>

#include "rtfreport_embed.h"

using namespace rtfreport;

int main(int argc, char** argv) {
  try {
    // [memory]
    TMemoryDataSet customers;
    customers.SetName(u"Customers");
    customers.AddField(u"Company", TFieldType::ftString);
    customers.AddField(u"City", TFieldType::ftString);
    customers.AddField(u"Balance", TFieldType::ftFloat);
    struct Customer {
      const char16_t* company;
      const char16_t* city;
      double balance;
    };
    for (const Customer& c : {Customer{u"Alfreds Futterkiste", u"Berlin", 1200.5},
                              Customer{u"Bon app'", u"Marseille", 310.25},
                              Customer{u"Wolski Zajazd", u"Warszawa", 89.25}}) {
      customers.Append();
      customers.SetString(0, c.company);
      customers.SetString(1, c.city);
      customers.SetFloat(2, c.balance);
    }

    // Templates usually come from a word processor (SetInFile); here it is a
    // buffer. The keywords stand between the typed backslashes, which RTF
    // writes as "\\".
    const std::string templateRtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\n"
        "\\pard \\\\title\\\\\\par\n"
        "\\pard \\\\SCAN(Customers), SUM(Customers.Balance, Total)\\\\\\par\n"
        "\\pard \\\\Customers.Company\\\\ (\\\\Customers.City\\\\): "
        "\\\\FFIX(Customers.Balance, 2)\\\\\\par\n"
        "\\pard \\\\ENDSCAN\\\\\\par\n"
        "\\pard Total: \\\\FFIX(Total, 2)\\\\\\par\n"
        "}";

    VUdORO report;
    report.SetTemplateBuffer(templateRtf);
    report.CreateVar(u"title", u"Customer balances");
    // Numbers as in the US whatever the machine's locale, and the values
    // marked as US English for the word processor's spelling checker.
    report.SetFormatSettings(LocaleFormatSettings("en_US"));
    report.SetLang(1033);

    TDataSet* dataSets[] = {&customers};
    TMemoryStream out;
    report.ExecuteStream(dataSets, out);
    // [memory]

    std::FILE* file = argc > 1 ? std::fopen(argv[1], "wb") : stdout;
    if (file == nullptr) {
      std::perror(argv[1]);
      return 1;
    }
    std::fwrite(out.Memory(), 1, static_cast<size_t>(out.Size()), file);
    return (file == stdout ? std::fflush(file) : std::fclose(file)) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "example: %s\n", e.what());
    return 1;
  }
}
