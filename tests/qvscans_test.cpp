/*
 * Checks how the blocks of a template, scans and branches, are numbered, nested and run. EnterScan
 * opens a block inside the one currently open and ExitScan returns to the enclosing one; once they
 * are closed, SetCurrentScan picks a block by number. GoFirst, GoNext and NotEof then act on that
 * block, using its dataset, its condition or its selected rows. The flag `manage` is held by
 * reference, so a test steers the condition by changing its own variable after the scans were
 * built.
 */
#include "support/test_support.h"
#include <rtfreport/engine/template/qvscans.h>
#include <rtfreport/platform/memory_dataset.h>

namespace rtfreport {
namespace {

// Each row holds its own index, 0 to count - 1, so reading the field tells where the cursor
// stands.
std::unique_ptr<TMemoryDataSet> Numbers(int count) {
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->AddField(u"N", TFieldType::ftInteger);
  for (int i = 0; i < count; ++i) {
    ds->Append();
    ds->SetInteger(0, i);
  }
  return ds;
}

TEST(Blocks, NumbersLevelsAndTheOpenStack) {
  bool manage = false;
  TQvScans scans(nullptr, manage);
  // 0 means that no block is open; real blocks count from 1.
  EXPECT_EQ(scans.CurrentScanNum(), 0);
  EXPECT_EQ(scans.CurrentTopScanInfo(), nullptr);
  scans.EnterScan({.CmPosition = 10, .ScanPnt = 100, .QvLngId = qvlngScan});
  scans.ExitScan();
  scans.EnterScan(
      {.CmPosition = 20, .ScanPnt = 200, .NewPage = true, .NoEof = true, .QvLngId = qvlngScan});
  // The first block is closed already, but its number is not given out again.
  EXPECT_EQ(scans.CurrentScanNum(), 2);
  scans.ExitScan();
  scans.EnterScan({.CmPosition = 30,
                   .ScanPnt = 300,
                   .IsWhile = true,
                   .WhileString = u"x>1",
                   .QvLngId = qvlngIf});
  scans.EnterScan({.CmPosition = 40, .ScanPnt = 400, .QvLngId = qvlngScan});
  EXPECT_EQ(scans.ScLevelMax(), 2);
  // Entry and footer go to the innermost open block, so they must be set before its ExitScan.
  scans.SetScanEntry(44, 444);
  scans.SetScanFooter(48, 488);
  TQvScanInfo* inner = scans.CurrentTopScanInfo();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Number(), 4);
  EXPECT_EQ(inner->ScanLevel(), 2);
  EXPECT_EQ(inner->CmPosition(), 40);
  EXPECT_EQ(inner->EntryCmPosition(), 44);
  EXPECT_EQ(inner->ScanEntryPnt(), 444);
  EXPECT_TRUE(inner->IsEntry());
  EXPECT_TRUE(inner->IsFooter());
  EXPECT_EQ(inner->FooterCmPosition(), 48);
  scans.ExitScan();
  // Closing block 4 makes the enclosing block 3 current again.
  EXPECT_EQ(scans.CurrentScanNum(), 3);
  scans.ExitScan();
  // The level falls back to 0 with the last open block, while ScCount keeps counting the closed
  // ones.
  EXPECT_EQ(scans.ScLevelMax(), 0);
  EXPECT_EQ(scans.CurrentScanNum(), 0);
  EXPECT_EQ(scans.ScCount(), 4);

  // Closed blocks stay reachable by number, with the settings they were entered with.
  scans.SetCurrentScan(2);
  ASSERT_NE(scans.CurrentScanInfo(), nullptr);
  EXPECT_TRUE(scans.CurrentScanInfo()->NewPage());
  EXPECT_TRUE(scans.CurrentScanInfo()->NoEof());
  EXPECT_EQ(scans.ScanPnt(), 200);
  // Block 4 was opened inside block 3, so its level is 2 although no block is open now.
  scans.SetCurrentScan(4);
  EXPECT_EQ(scans.ScLevel(), 2);
  // Selecting 0 leaves no current block, which gives a null info and level 0.
  scans.SetCurrentScan(0);
  EXPECT_EQ(scans.CurrentScanInfo(), nullptr);
  EXPECT_EQ(scans.ScLevel(), 0);
}

TEST(Blocks, CursorMovesOverADataSet) {
  bool manage = false;
  auto ds = Numbers(2);
  TQvScans scans(nullptr, manage);
  scans.EnterScan({.CmPosition = 0, .ScanPnt = 1, .DataSet = ds.get(), .QvLngId = qvlngScan});
  scans.ExitScan();
  scans.SetCurrentScan(1);
  // Starting from the last row proves that GoFirst really moves the cursor.
  ds->Last();
  scans.GoFirst();
  EXPECT_EQ(ds->Fields(0).AsInteger(), 0);
  EXPECT_TRUE(scans.NotEof());
  scans.GoNext();
  EXPECT_EQ(ds->Fields(0).AsInteger(), 1);
  // The cursor was on the second of two rows, so this step runs off the end.
  scans.GoNext();
  EXPECT_FALSE(scans.NotEof());
}

TEST(Blocks, WhileScansAndTheLastCondition) {
  bool manage = true;
  auto ds = Numbers(3);
  TQvScans scans(nullptr, manage);
  scans.EnterScan(
      {.CmPosition = 0, .ScanPnt = 1, .IsWhile = true, .WhileString = u"go", .QvLngId = qvlngScan});
  scans.ExitScan();
  scans.EnterScan({.CmPosition = 0,
                   .ScanPnt = 1,
                   .DataSet = ds.get(),
                   .IsWhile = true,
                   .WhileString = u"go",
                   .QvLngId = qvlngScan});
  scans.ExitScan();

  scans.SetCurrentScan(1);  // no dataset: just the condition
  EXPECT_TRUE(scans.NotDataSetEof());
  EXPECT_TRUE(scans.NotEof());
  // Only the caller's flag changes here, and the result of NotEof follows it at once.
  manage = false;
  EXPECT_FALSE(scans.NotEof());

  scans.SetCurrentScan(2);  // over a dataset: the condition and not at its end
  ds->First();
  ds->Next();
  scans.GoFirst();  // a while scan does not move
  EXPECT_EQ(ds->Fields(0).AsInteger(), 1);
  manage = true;
  EXPECT_TRUE(scans.NotEof());
  // The condition still holds, so the false result can only come from the end of the dataset.
  ds->Last();
  ds->Next();
  EXPECT_FALSE(scans.NotEof());
}

TEST(Blocks, SelectedRows) {
  bool manage = false;
  auto ds = Numbers(5);
  TQvScans scans(nullptr, manage);
  scans.EnterScan({.CmPosition = 0, .ScanPnt = 1, .DataSet = ds.get(), .QvLngId = qvlngScan});
  scans.ExitScan();
  scans.SetCurrentScan(1);
  TQvScanInfo* info = scans.CurrentScanInfo();

  TBookmarkList empty;
  info->SetSelectedRows(&empty);
  info->SetUseSelectedRows(true);
  ds->Last();
  scans.GoFirst();  // nothing selected: the cursor stays
  // The cursor was on the last of five rows, index 4, and must still be there.
  EXPECT_EQ(ds->Fields(0).AsInteger(), 4);
  // An empty selection counts as finished even though the dataset itself stands on a record.
  EXPECT_FALSE(scans.NotDataSetEof());

  TBookmarkList rows;
  // The bookmarks are gathered by walking the dataset: one step from the start is record 1, two
  // more make record 3.
  ds->First();
  ds->Next();
  rows.Add(ds->GetBookmark());  // record 1
  ds->Next();
  ds->Next();
  rows.Add(ds->GetBookmark());  // record 3
  // The list is handed over by address, so it has to live as long as the scan uses it. The switch
  // to selected rows is still on from above.
  info->SetSelectedRows(&rows);
  scans.GoFirst();
  EXPECT_EQ(ds->Fields(0).AsInteger(), 1);
  scans.GoNext();
  EXPECT_EQ(ds->Fields(0).AsInteger(), 3);
  EXPECT_TRUE(scans.NotEof());
  // Record 4 follows in the dataset but is not selected, so the scan ends after record 3.
  scans.GoNext();
  EXPECT_FALSE(scans.NotEof());

  // Taking the list away also turns the switch off, so the block goes back to scanning the whole
  // dataset.
  info->SetSelectedRows(nullptr);
  EXPECT_FALSE(info->UseSelectedRows());
}

// The runs of one compiled template share its block descriptors and
// nothing they change: each has its own datasets (by the descriptor's
// index) and its own first pass, completion and selected rows.
TEST(Blocks, RunsShareTheDescriptorsNotTheirState) {
  bool manage = false;
  auto compiledWith = Numbers(2);
  auto other = Numbers(3);
  TQvScans compiled(nullptr, manage);
  // The index, not the pointer, is what a later run uses to find its own dataset.
  compiled.EnterScan({.CmPosition = 0,
                      .ScanPnt = 1,
                      .DataSet = compiledWith.get(),
                      .DataSetIndex = 0,
                      .QvLngId = qvlngScan});
  compiled.EnterScan({.CmPosition = 40, .ScanPnt = 2, .QvLngId = qvlngIf});
  compiled.ExitScan();
  compiled.ExitScan();
  TQvScanInfo* first = compiled.ScanInfo(1);
  // These values differ from what a new run expects, so state leaking from the compiled scans
  // would show below.
  first->SetFirstPass(false);
  first->SetIsCompleted(true);

  TDataSet* sets[] = {other.get()};
  // The callback turns a descriptor's index into a dataset: index 0 gives `other`, not the one
  // compiled with.
  TQvScans run(nullptr, manage, compiled.Blocks(), [&](int32_t i) { return sets[i]; });
  EXPECT_EQ(run.ScCount(), 2);
  TQvScanInfo* scan = run.ScanInfo(1);
  ASSERT_NE(scan, nullptr);
  // Comparing addresses proves that the descriptor is shared and not copied.
  EXPECT_EQ(&scan->Descriptor(), &first->Descriptor());
  EXPECT_EQ(scan->DataSet(), other.get());
  EXPECT_TRUE(scan->FirstPass());
  EXPECT_FALSE(scan->IsCompleted());
  TBookmarkList rows;
  rows.Add(1);
  scan->SetSelectedRows(&rows);
  EXPECT_EQ(first->SelectedRows(), nullptr);
  // A branch part is its own kind and runs while its condition holds.
  const TQvScanInfo* branch = run.ScanInfo(2);
  ASSERT_NE(branch, nullptr);
  EXPECT_EQ(branch->QvLngId(), qvlngIf);
  EXPECT_TRUE(branch->IsWhile());
  EXPECT_EQ(branch->ScanLevel(), 2);
  EXPECT_FALSE(scan->IsWhile());
}

}  // namespace
}  // namespace rtfreport
