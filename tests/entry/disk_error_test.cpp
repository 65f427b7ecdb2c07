// A disk that fails its syncs while an entry is added, changed or deleted: the box says
// whether the change is in the file, pressing OK again never stores an entry twice, and
// the list shows what the file holds.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "entry/entry_commands.h"
#include "entry/entry_fixture.h"
#include "log/log_failure_text.h"

namespace tankora::testing {
namespace {

enum class Command { Add, Modify, Delete };

struct SyncFaultCase {
    const char* name;
    Command command;
    int nthSync;                     // counted from the command's start
    bool everyFromNth;               // a disk gone bad, or one failing sync
    std::vector<std::string> boxes;  // after the delete question, if any
    int recordsAfter;                // the log held five
    bool dialogClosedByOk;
};

void PrintTo(const SyncFaultCase& c, std::ostream* os) { *os << c.name; }

// Stands in the table for the box of an open whose repair was written but whose sync
// failed, which names the log's temporary path.
const std::string kOpenRepairNotSyncedBox = "(the open's repair, written but not synced)";

class SyncFailureTest : public EntryTest, public ::testing::WithParamInterface<SyncFaultCase> {
protected:
    // The list a clean start would show of the file as it now is.
    std::vector<std::vector<std::string>> rowsOfTheFile() {
        FuelLogStore clean;
        FakeMainWindow fresh;
        FakeToolkit quiet;
        refreshLog(path, clean, fresh, quiet);
        EXPECT_TRUE(quiet.messages.shown.empty());
        return rowsOf(fresh);
    }
    static std::vector<std::vector<std::string>> rowsOf(const FakeMainWindow& w) {
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < w.list.rowCount(); ++r) rows.push_back(w.list.row(r));
        return rows;
    }
    // The user types an entry and presses OK, and once more while the dialog stays.
    void fillAndPressOkTwice(FakeEntryDialog& d, EntryDialogEvents& events) {
        d.edit(EntryBox::Odometer).setText("16000");
        d.fuelTypeBox.setText("97");
        d.edit(EntryBox::UnitPrice).setText("7.5");
        d.edit(EntryBox::Litres).setText("40");
        d.edit(EntryBox::Amount).setText("300");
        events.okClicked(d);
        if (!d.destroyed) events.okClicked(d);
        closedByOk = d.destroyed;
    }
    bool closedByOk = false;
};

TEST_P(SyncFailureTest, TheBoxTellsWhatTheFileHoldsAndNothingIsStoredTwice) {
    const SyncFaultCase& c = GetParam();
    addFiveEntries();
    refresh();
    selectRow(1);
    const std::string before = log.bytes();
    toolkit.script = [this](FakeEntryDialog& d, EntryDialogEvents& events) {
        fillAndPressOkTwice(d, events);
    };
    if (c.everyFromNth) {
        faults->failFromNth(FileOp::Sync, c.nthSync);
    } else {
        faults->failNth(FileOp::Sync, c.nthSync);
    }
    switch (c.command) {
        case Command::Add:
            addEntry(context);
            break;
        case Command::Modify:
            modifyEntry(context);
            break;
        case Command::Delete:
            deleteEntry(context);
            break;
    }

    std::vector<std::string> texts;
    const std::string repairNotSynced = logFailureText(openRepairNotSyncedWords(), path);
    for (const ShownMessage& m : shown())
        texts.push_back(m.text == repairNotSynced ? kOpenRepairNotSyncedBox : m.text);
    if (c.command == Command::Delete) {
        ASSERT_FALSE(texts.empty());
        texts.erase(texts.begin());  // the question
    }
    EXPECT_EQ(texts, c.boxes);
    for (const ShownMessage& m : shown()) {
        if (m.text == kSavedWithDiskErrorText || m.text == kDeletedWithDiskErrorText ||
            m.text == repairNotSynced) {
            EXPECT_EQ(m.title, kDiskErrorTitle);
            EXPECT_EQ(m.icon, MessageIcon::Error);
        }
    }
    if (c.command != Command::Delete) {
        EXPECT_EQ(closedByOk, c.dialogClosedByOk);
    }
    EXPECT_FALSE(store.isOpen());

    const std::vector<FuelRecord> records = log.records();
    EXPECT_EQ(static_cast<int>(records.size()), c.recordsAfter);
    if (c.recordsAfter == 5 && c.command != Command::Modify) {
        EXPECT_EQ(log.bytes(), before) << "not saved: nothing in the file changed";
    }
    int typed = 0;
    for (const FuelRecord& r : records) typed += r.odometer == 16000 ? 1 : 0;
    EXPECT_EQ(typed,
              c.command == Command::Delete || (c.command == Command::Add && c.recordsAfter == 5) ? 0 : 1)
        << "the typed entry is stored once or not at all";
    EXPECT_EQ(rowsOf(window), rowsOfTheFile());
}

// Add syncs the record, then its count; modify and the delete's mark sync once; the
// purge syncs the moved records, then the lowered count.
INSTANTIATE_TEST_SUITE_P(
    Syncs, SyncFailureTest,
    ::testing::Values(
        SyncFaultCase{"AddRecordSync", Command::Add, 1, false, {kNotSavedText}, 6, true},
        SyncFaultCase{"AddEverySync", Command::Add, 1, true, {kNotSavedText, kNotSavedText}, 5, false},
        SyncFaultCase{"AddCountSync", Command::Add, 2, false, {kSavedWithDiskErrorText}, 6, true},
        SyncFaultCase{"AddEverySyncFromTheCount", Command::Add, 2, true, {kSavedWithDiskErrorText}, 6, true},
        SyncFaultCase{"ModifySync", Command::Modify, 1, false, {kSavedWithDiskErrorText}, 5, true},
        SyncFaultCase{"ModifyEverySync", Command::Modify, 1, true, {kSavedWithDiskErrorText}, 5, true},
        SyncFaultCase{"DeleteMarkSync", Command::Delete, 1, false, {kDeletedWithDiskErrorText}, 4, false},
        SyncFaultCase{
            "DeletePurgeMoveSync", Command::Delete, 2, false, {kDeletedWithDiskErrorText}, 4, false},
        SyncFaultCase{
            "DeletePurgeCountSync", Command::Delete, 3, false, {kDeletedWithDiskErrorText}, 4, false},
        // The purge stops before its count; the refresh's open finishes it as a repair
        // and goes on past its own failing syncs, which it tells.
        SyncFaultCase{"DeleteEverySync",
                      Command::Delete,
                      1,
                      true,
                      {kOpenRepairNotSyncedBox, kDeletedWithDiskErrorText},
                      4,
                      false},
        SyncFaultCase{"DeleteEverySyncFromThePurge",
                      Command::Delete,
                      2,
                      true,
                      {kOpenRepairNotSyncedBox, kDeletedWithDiskErrorText},
                      4,
                      false},
        SyncFaultCase{
            "DeleteEverySyncFromTheCount", Command::Delete, 3, true, {kDeletedWithDiskErrorText}, 4, false}),
    [](const ::testing::TestParamInfo<SyncFaultCase>& info) { return std::string(info.param.name); });

// A cut that fails after the count was lowered: the entry is out of the log all the same.
TEST_F(SyncFailureTest, APurgeCutFailingAfterTheCountStillDeletes) {
    addFiveEntries();
    refresh();
    selectRow(2);
    faults->failNth(FileOp::SetLength, 1);
    deleteEntry(context);
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].text, kDeletedWithDiskErrorText);
    EXPECT_EQ(log.records().size(), 4u);
    EXPECT_EQ(rowsOf(window), rowsOfTheFile());
}

// The purge's first compaction write fails: the mark stays in the file, the record is
// still listed, and deleting it once more finishes the work.
TEST_F(SyncFailureTest, AMarkedButUnpurgedEntryIsSaidSoAndASecondDeleteFinishesIt) {
    addFiveEntries();
    refresh();
    selectRow(2);
    faults->failNth(FileOp::Write, 3);  // the mark takes two writes; then the first move
    deleteEntry(context);
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].text, kDeleteUnfinishedText);
    EXPECT_EQ(shown()[1].title, kFailedTitle);
    EXPECT_EQ(rowsOf(window), rowsOfTheFile());
    toolkit.messages.shown.clear();
    selectRow(2);
    deleteEntry(context);
    EXPECT_EQ(shown().size(), 1u);  // the question only
    ASSERT_EQ(log.records().size(), 4u);
    EXPECT_EQ(log.records()[2].odometer, 4000);
    EXPECT_EQ(rowsOf(window), rowsOfTheFile());
}

}  // namespace
}  // namespace tankora::testing
