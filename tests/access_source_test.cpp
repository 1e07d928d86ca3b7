/*
 * Opens tables of a real Access database through OpenDataSource and checks field types, values,
 * nulls and error texts. Table() joins the path from NWind() and a table name into a source string
 * and returns a freshly opened dataset, which the tests walk with First, Next and Eof. Each test
 * starts with RTFREPORT_REQUIRE_SHARED, because the database lies in the shared directory.
 * UnwrapAccessOle is also called directly, on bytes built by hand.
 */
#include "support/db_support.h"
#include "support/test_support.h"
#include <rtfreport/platform/date_time.h>
#include <rtfreport/sources/access_source.h>
#include <rtfreport/sources/data_source.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {
namespace {

std::string NWind() {
  return (test::SharedDir() / "data" / "NWind.mdb").string();
}

std::unique_ptr<TDataSet> Table(const std::string& table) {
  return OpenDataSource(NWind() + "?table=" + table, u"T", TFormatSettings());
}

TEST(AccessSource, TypesValuesAndNulls) {
  RTFREPORT_REQUIRE_SHARED();
  auto customers = Table("Customers");
  EXPECT_EQ(customers->RecordCount(), 91);
  EXPECT_EQ(customers->Fields(0).AsString(), u"ALFKI");
  EXPECT_EQ(customers->FindField(u"CompanyName")->AsString(), u"Alfreds Futterkiste");
  EXPECT_TRUE(customers->FindField(u"Region")->IsNull());

  auto orders = Table("Orders");
  // Comparing whole vectors pins the number and order of the columns as well as their types.
  EXPECT_EQ(test::FieldTypes(*orders),
            (std::vector<std::string>{
                "OrderID:ftInteger", "CustomerID:ftString", "EmployeeID:ftInteger",
                "OrderDate:ftDateTime", "RequiredDate:ftDateTime", "ShippedDate:ftDateTime",
                "ShipVia:ftInteger", "Freight:ftCurrency", "ShipName:ftString",
                "ShipAddress:ftString", "ShipCity:ftString", "ShipRegion:ftString",
                "ShipPostalCode:ftString", "ShipCountry:ftString"}));
  EXPECT_EQ(orders->Fields(0).AsInteger(), 10330);
  EXPECT_EQ(orders->FindField(u"Freight")->AsCurrency(), 12.75);
  EXPECT_EQ(orders->FindField(u"OrderDate")->AsDateTime(), EncodeDate(1994, 11, 16));

  auto products = Table("products");  // names are found without regard to case
  int discontinued = 0;
  for (products->First(); !products->Eof(); products->Next())
    discontinued += products->FindField(u"Discontinued")->AsBoolean();
  EXPECT_EQ(products->FindField(u"Discontinued")->DataType(), TFieldType::ftBoolean);
  // Both bounds are strict, so a column read as all true or all false fails.
  EXPECT_GT(discontinued, 0);
  EXPECT_LT(discontinued, products->RecordCount());

  auto details = Table("Order Details");
  EXPECT_EQ(details->FindField(u"Discount")->DataType(), TFieldType::ftFloat);
  // Singles read as the decimals Access shows: 0.15, not 0.150000005960464.
  int fifteen = 0;
  // The comparison is exact: a single merely widened to double never equals 0.15, and the count
  // would stay 0.
  for (details->First(); !details->Eof(); details->Next())
    fifteen += details->FindField(u"Discount")->AsFloat() == 0.15;
  EXPECT_GT(fifteen, 0);
  EXPECT_EQ(details->FindField(u"Quantity")->DataType(), TFieldType::ftInteger);
}

// The photos are bitmaps inside Access's OLE wrapper: what is left is a
// whole BMP file, its size as its header says.
TEST(AccessSource, OlePicturesLoseTheirWrapper) {
  RTFREPORT_REQUIRE_SHARED();
  auto employees = Table("Employees");
  TField& photo = *employees->FindField(u"Photo");
  EXPECT_EQ(photo.DataType(), TFieldType::ftGraphic);
  int photos = 0;
  for (employees->First(); !employees->Eof(); employees->Next()) {
    if (photo.IsNull()) continue;
    const std::string bmp = photo.AsBytes();
    ASSERT_EQ(bmp.substr(0, 2), "BM");
    // Without the unsigned char step a signed char such as 0xF0 would widen to 0xFFFFFFF0 and
    // spoil the size below.
    const auto u = [&](size_t i) {
      return static_cast<uint32_t>(static_cast<unsigned char>(bmp[i]));
    };
    // The size is little-endian: bytes 36 01 00 00 give 0x136, or 310.
    EXPECT_EQ(u(2) | u(3) << 8 | u(4) << 16 | u(5) << 24, bmp.size());
    ++photos;
  }
  // The loop skips a null photo silently; this count is what catches it.
  EXPECT_EQ(photos, employees->RecordCount());

  // Lengths are given because the literals hold zero bytes, where a plain conversion would stop.
  // The last count, 3, covers abc, so tail is dropped. That count starts at offset 27, so the
  // 30-byte cut below ends inside it and the input comes back unchanged.
  std::string wrapped = std::string("\x15\x1C\x06\x00hh", 6) + std::string("\x01\x05\0\0", 4) +
                        std::string("\x02\0\0\0", 4) + std::string("\x01\0\0\0P", 5) +
                        std::string(4, '\0') + std::string(4, '\0') +
                        std::string("\x03\0\0\0abc", 7) + "tail";
  EXPECT_EQ(UnwrapAccessOle(wrapped), "abc");
  EXPECT_EQ(UnwrapAccessOle(wrapped.substr(0, 30)), wrapped.substr(0, 30));  // cut short
  EXPECT_EQ(UnwrapAccessOle("BM plain"), "BM plain");
}

TEST(AccessSource, Errors) {
  RTFREPORT_REQUIRE_SHARED();
  test::ScratchDir dir;
  const std::string text = (dir / "text.mdb").string();
  test::WriteFile(text, std::string(4096, 'x'));
  // Each message is the whole source string, a colon and the reason. Text after table= counts as
  // one name, semicolon included.
  const std::pair<std::string, std::string> cases[] = {
      {NWind() + "?table=Nope", NWind() + "?table=Nope: no such table: Nope"},
      {NWind() + "?table=Customers; DROP TABLE Customers",
       NWind() + "?table=Customers; DROP TABLE Customers: no such table: Customers; DROP TABLE "
                 "Customers"},
      {(dir / "none.mdb").string() + "?table=T",
       (dir / "none.mdb").string() + "?table=T: no such database file"},
      {text + "?table=T", text + "?table=T: not an Access database"},
  };
  for (const auto& [source, message] : cases)
    EXPECT_THROW_MSG(OpenDataSource(source, u"T", TFormatSettings()), EDataSourceError, message);
}

}  // namespace
}  // namespace rtfreport
