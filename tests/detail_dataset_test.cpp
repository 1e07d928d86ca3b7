/*
 * Checks detail datasets, which show just the rows linked to their master's current row. The
 * fixture writes small CSV files, opens orders, then opens items as its detail. The tests mostly
 * move a master and then read the detail, with no refresh call between, so they pin down when the
 * rows are chosen as well as which ones. Later tests chain details, copy a whole chain, link
 * fields of different types and check the error texts.
 */
#include "support/db_support.h"
#include "support/test_support.h"
#include <rtfreport/platform/ustring.h>
#include <rtfreport/sources/data_source.h>
#include <rtfreport/sources/detail_dataset.h>
#include <rtfreport/sources/shared_datasets.h>
#include <rtfreport/sources/source_error.h>

namespace rtfreport {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class Detail : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(dir / "orders.csv", "OrderID:integer,Customer\n1,Ann\n2,Bob\n3,Cy\n");
    // Text link values against the master's integers; rows out of order.
    test::WriteFile(dir / "items.csv",
                    "OrderID,Product,Qty:integer\n2,b1,5\n1,a1,1\n2,b2,6\n1,a2,2\n9,z,0\n");
    // Product b1 has no note on purpose, so a chained detail also meets an empty selection in the
    // middle of a walk.
    test::WriteFile(dir / "notes.csv", "Item,Text\na1,first\na2,second\nb2,third\n");
    orders = Open(u"Orders", "orders.csv");
    // The master is named in lower case although it was opened as Orders, so the lookup must
    // ignore case. It is found among the datasets passed in, hence orders has to be open first.
    items = Open(u"Items", "items.csv?master=orders&link=OrderID", {orders.get()});
  }
  std::unique_ptr<TDataSet> Open(std::u16string name, const std::string& source,
                                 std::vector<TDataSet*> opened = {}) {
    return OpenDataSource((dir / source).string(), std::move(name), TFormatSettings(), opened);
  }
  test::ScratchDir dir;
  // Members are destroyed in reverse order: items before the orders it follows, and both before
  // the directory holding their files.
  std::unique_ptr<TDataSet> orders, items;
};

TEST_F(Detail, ShowsTheMastersCurrentRowsAndFollowsItsMoves) {
  EXPECT_EQ(items->Name(), u"Items");
  orders->First();
  EXPECT_EQ(test::CellTexts(*items), (Rows{{"1", "a1", "1"}, {"1", "a2", "2"}}));
  orders->Next();
  // Without First: the detail catches up wherever it is read.
  EXPECT_EQ(items->Fields(1).AsString(), u"b1");
  // Moving the master put the detail back on its first row, though nothing called First on it.
  EXPECT_TRUE(items->Bof());
  EXPECT_EQ(items->RecordCount(), 2);
  items->Next();
  EXPECT_EQ(items->Fields(1).AsString(), u"b2");
  items->Next();
  EXPECT_TRUE(items->Eof());
  EXPECT_EQ(items->Fields(1).AsString(), u"b2");  // stays on the last row, as any dataset
  items->Last();
  items->Prior();
  EXPECT_EQ(items->Fields(1).AsString(), u"b1");
  // The comma operator moves to b2 first and only then takes the bookmark.
  const TBookmark b2 = (items->Next(), items->GetBookmark());
  items->First();
  items->GotoBookmark(b2);
  EXPECT_EQ(items->Fields(1).AsString(), u"b2");
  EXPECT_THROW_MSG(items->GotoBookmark(1), EDatabaseError, "Record not found");  // order 1's

  // A master record without rows: an empty detail whose fields read null.
  orders->Next();
  // With no rows, both ends hold at once, so a loop testing Eof never enters its body.
  EXPECT_TRUE(items->Eof());
  EXPECT_TRUE(items->Bof());
  EXPECT_EQ(items->RecordCount(), 0);
  EXPECT_TRUE(items->Fields(1).IsNull());
  EXPECT_EQ(items->Fields(2).AsInteger(), 0);
  orders->First();
  EXPECT_EQ(items->Fields(1).AsString(), u"a1");
}

TEST_F(Detail, ADetailMayBeTheMasterOfAnother) {
  auto notes =
      Open(u"Notes", "notes.csv?master=ITEMS&link=Product:Item", {orders.get(), items.get()});
  Rows seen;
  for (orders->First(); !orders->Eof(); orders->Next())
    for (items->First(); !items->Eof(); items->Next())
      for (notes->First(); !notes->Eof(); notes->Next())
        seen.push_back({ToUtf8(orders->Fields(0).AsString()), ToUtf8(items->Fields(1).AsString()),
                        ToUtf8(notes->Fields(1).AsString())});
  // b1 has no note and order 3 has no items, so neither adds a line.
  EXPECT_EQ(seen, (Rows{{"1", "a1", "first"}, {"1", "a2", "second"}, {"2", "b2", "third"}}));
  orders->First();
  orders->Next();
  items->Last();
  // The selection passes through two levels: order 2, then its last item b2, then the note for b2.
  EXPECT_EQ(test::CellTexts(*notes), (Rows{{"b2", "third"}}));
}

// Cursors of their own over the same loaded records, for another thread:
// the copies follow each other as the originals do, and moving one list
// leaves the other where it stands.
TEST_F(Detail, SharedCopiesFollowTheirOwnMasters) {
  auto notes =
      Open(u"Notes", "notes.csv?master=Items&link=Product:Item", {orders.get(), items.get()});
  const std::vector<TDataSet*> list{orders.get(), items.get(), notes.get()};
  // The list runs masters first, and each copy keeps its original's index.
  auto copies = ShareDataSets(list);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies[2]->Name(), u"Notes");
  orders->Last();  // order 3: no items
  copies[0]->First();
  copies[0]->Next();  // order 2
  EXPECT_EQ(test::CellTexts(*copies[1]), (Rows{{"2", "b1", "5"}, {"2", "b2", "6"}}));
  copies[1]->Last();
  EXPECT_EQ(test::CellTexts(*copies[2]), (Rows{{"b2", "third"}}));
  // The originals still stand on order 3 while the copies stand on order 2, hence 0 rows here and
  // 2 there.
  EXPECT_EQ(items->RecordCount(), 0);
  EXPECT_EQ(copies[1]->RecordCount(), 2);

  // A detail whose master is not among the datasets before it.
  EXPECT_THROW_MSG(ShareDataSets(std::vector<TDataSet*>{items.get()}), EDatabaseError,
                   "Dataset Items follows a master that is not given before it");
}

TEST_F(Detail, LinkValuesMatchAsValues) {
  // Declared before the detail, which follows it by reference, so it is destroyed after it.
  TMemoryDataSet master;
  master.AddField(u"K", TFieldType::ftFloat);
  master.Append();
  master.SetFloat(0, 2.0);
  master.Append();
  master.SetNull(0);
  auto rows = std::make_unique<TMemoryDataSet>();
  rows->AddField(u"K", TFieldType::ftLargeint);
  for (int64_t k : {2, 3, 2}) {
    rows->Append();
    rows->SetInteger(0, k);
  }
  rows->Append();  // a null link value matches no master, not even a null one
  auto detail = MakeDetailDataSet(std::move(rows), master, u"k", u"K", "here");
  master.First();
  // Float 2.0 equals the integers 2 and 2, but not 3 or the null.
  EXPECT_EQ(detail->RecordCount(), 2);
  master.Next();
  EXPECT_EQ(detail->RecordCount(), 0);
}

TEST_F(Detail, ErrorsNameTheSource) {
  const std::string path = (dir / "items.csv").string();
  EXPECT_THROW_MSG(Open(u"I", "items.csv?master=Orders&link=OrderID"), EDataSourceError,
                   path +
                       "?master=Orders&link=OrderID: master dataset 'Orders' is not given "
                       "(give it before its details)");
  // Without a colon one name serves both sides. Nope is missing from both, and the master's side
  // is the one reported.
  EXPECT_THROW_MSG(Open(u"I", "items.csv?master=Orders&link=Nope", {orders.get()}),
                   EDataSourceError,
                   path +
                       "?master=Orders&link=Nope: unknown link field 'Nope' in master "
                       "dataset Orders");
  EXPECT_THROW_MSG(Open(u"I", "items.csv?master=Orders&link=OrderID:Nope", {orders.get()}),
                   EDataSourceError,
                   path +
                       "?master=Orders&link=OrderID:Nope: unknown link field 'Nope' in this "
                       "source");
  EXPECT_THROW_MSG(Open(u"I", "items.csv?link=OrderID"), EDataSourceError,
                   path + "?link=OrderID: ?link= needs ?master=DATASET");
}

}  // namespace
}  // namespace rtfreport
