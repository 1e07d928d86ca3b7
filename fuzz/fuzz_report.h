// The small fixed world the run and expression targets work in: two
// datasets (Customers with a value of every kind, a memo holding an RTF
// fragment and a picture; Orders) and a report with a few variables.
// Everything is made afresh for every input, so that no input sees what an
// earlier one left behind (a dataset's cursor, a variable set by SET).
#pragma once

#include <array>
#include <memory>

#include <rtfreport/engine/report/vudoro.h>
#include <rtfreport/engine/template/header_tables.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport::fuzz {

class TFuzzReport {
 public:
  TFuzzReport();
  VUdORO& Report() { return FReport; }
  // Customers (alias A) and Orders (alias B), in that order.
  std::array<TDataSet*, 2> DataSets() { return {FCustomers.get(), FOrders.get()}; }

 private:
  VUdORO FReport;
  std::unique_ptr<TMemoryDataSet> FCustomers;
  std::unique_ptr<TMemoryDataSet> FOrders;
};

// A report that is not running, with header tables and a table flag of its
// own: what the renderers of merged fragments and pictures write into.
struct TTablesReport : VUdORO {
  bool inTable = false;
  mutable TQvFontStringList fonts;
  mutable TQvColorStringList colors;
  mutable TStringList styles;
  bool InTable() const override { return inTable; }
  TQvFontStringList* RTFFont() const override { return &fonts; }
  TQvColorStringList* RTFColor() const override { return &colors; }
  TStringList* RTFStyle() const override { return &styles; }
};

}  // namespace rtfreport::fuzz
