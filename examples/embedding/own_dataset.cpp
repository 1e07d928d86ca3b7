// A dataset of your own: the engine reads records through TDataSet and
// TField, so any store can feed a report. Here a std::vector of structs.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/platform/dataset.h>
#include <rtfreport/platform/locale_settings.h>
#include <rtfreport/platform/stream.h>

using namespace rtfreport;

// [dataset]
struct Product {
  std::u16string Name;
  double Price;
};

// The cursor over the vector: Bof/Eof as the engine expects them (an empty
// dataset is at both ends; Next past the last record sets Eof, Prior before
// the first sets Bof; Last sets Eof with the cursor on the last record).
class ProductDataSet : public TDataSet {
 public:
  explicit ProductDataSet(std::vector<Product> rows) : FRows(std::move(rows)) {
    SetName(u"Products");
    FFields.push_back(std::make_unique<Column>(u"Name", TFieldType::ftString, *this));
    FFields.push_back(std::make_unique<Column>(u"Price", TFieldType::ftFloat, *this));
    First();
  }
  int32_t FieldCount() const override { return static_cast<int32_t>(FFields.size()); }
  TField& Fields(int32_t i) override { return *FFields.at(static_cast<size_t>(i)); }
  bool Eof() const override { return FEof; }
  bool Bof() const override { return FBof; }
  void First() override {
    FAt = 0;
    FBof = true;
    FEof = FRows.empty();
  }
  void Last() override {
    FAt = FRows.empty() ? 0 : static_cast<int64_t>(FRows.size()) - 1;
    FEof = true;
    FBof = FRows.empty();
  }
  void Next() override {
    FBof = false;
    if (FAt + 1 < static_cast<int64_t>(FRows.size()) && !FEof)
      ++FAt;
    else
      FEof = true;
  }
  void Prior() override {
    FEof = false;
    if (FAt > 0 && !FBof)
      --FAt;
    else
      FBof = true;
  }
  int64_t RecordCount() const override { return static_cast<int64_t>(FRows.size()); }
  TBookmark GetBookmark() const override { return FAt; }
  void GotoBookmark(TBookmark b) override {
    FAt = b;
    FBof = FEof = false;
  }
  const Product& Current() const { return FRows.at(static_cast<size_t>(FAt)); }

 private:
  // A field reads the current record. It gives its value in the kind of
  // its type (the base class asks a string field for text, a float field
  // for a double) and the base class converts to the other readings.
  class Column : public TField {
   public:
    Column(std::u16string name, TFieldType type, const ProductDataSet& set)
        : TField(std::move(name), type), FSet(set) {}
    bool IsNull() const override { return FSet.RecordCount() == 0; }

   protected:
    std::u16string_view NativeText() const override { return FSet.Current().Name; }
    double NativeFloat() const override { return FSet.Current().Price; }

   private:
    const ProductDataSet& FSet;
  };

  std::vector<Product> FRows;
  std::vector<std::unique_ptr<TField>> FFields;
  int64_t FAt = 0;
  bool FBof = true, FEof = true;
};
// [dataset]

int main() {
  try {
    // [use]
    ProductDataSet products({{u"Queso Cabrales", 21}, {u"Kalamata Olives", 7.45}});
    VUdORO report;
    report.SetFormatSettings(LocaleFormatSettings("en_US"));
    report.SetTemplateBuffer(
        "{\\rtf1\\ansi \\\\SCAN(Products)\\\\\\par "
        "\\\\Products.Name\\\\: \\\\FFIX(Products.Price)\\\\\\par "
        "\\\\ENDSCAN\\\\\\par }");
    TDataSet* dataSets[] = {&products};
    TMemoryStream out;
    report.ExecuteStream(dataSets, out);
    // [use]
    std::fwrite(out.Memory(), 1, static_cast<size_t>(out.Size()), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "own_dataset_example: %s\n", e.what());
    return 1;
  }
}
