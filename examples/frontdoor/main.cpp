// The front door: a template from a word processor, data from a CSV file,
// a variable and a function of our own, the report to a file.
//
//   frontdoor_example balances.rtf customers.csv out.doc
#include <cstdio>

#include <rtfreport/rtfreport.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: frontdoor_example TEMPLATE.rtf DATA.csv OUT.doc\n");
    return 2;
  }
  // [frontdoor]
  try {
    rtfreport::front::Report report(argv[1]);
    report
        .Locale("en_US")  // numbers as in the US, whatever the machine's locale
        .AddData("Customers", argv[2])
        .Set("title", "Customer balances")
        .Define("TAX", [](double amount) { return amount * 1.2; });
    report.Render(argv[3]);  // the old file is replaced only by a whole report
    return 0;
  } catch (const rtfreport::front::Error& e) {
    // e.g. "EIllegalFunctionUse: ... (paragraph 3: …)"
    std::fprintf(stderr, "frontdoor_example: %s\n", e.what());
    return 1;
  }
  // [frontdoor]
}
