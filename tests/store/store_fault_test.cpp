/*
 * Drives the store through a file opener whose shared FaultPlan journals each file operation and
 * can fail, shorten or stop a chosen one. The tests use it to pin down the order in which each
 * change reaches the disk and what a failure leaves behind. Each test writes a log image and opens
 * it, clears the journal, arms a fault and runs one store operation. It then often reopens the
 * file with a plain store to count records and compare bytes. Record N starts at 836 + (N-1)*85,
 * the count is at byte 16 and the next id at byte 20.
 */
#include <memory>

#include "store/fuel_log_store.h"
#include "store/log_image.h"
#include "support/fault_injecting_file.h"

namespace tankora {
namespace {

using test::int32At;

// The parts of a journalled change that the expectations name: kind, offset and size, with 0 and 0
// for a sync.
struct Change {
    FileOp op;
    std::int64_t offset;
    std::int64_t size;
    friend bool operator==(const Change&, const Change&) = default;
};

// Takes only plan.changes(), so the reads and locks around each change never appear in the
// expected sequences.
std::vector<Change> changesOf(const FaultPlan& plan) {
    std::vector<Change> result;
    for (const FileOpRecord& r : plan.changes()) result.push_back({r.op, r.offset, r.size});
    return result;
}

class StoreFaults : public test::LogFileTest {
protected:
    // The journal is cleared after open, so the expectations see only the operation under test and
    // not the opening reads.
    void openWith(const std::string& image) {
        put(image);
        ASSERT_TRUE(store.open(path));
        plan->clearJournal();
    }
    // The plan is shared with the opener, so faults armed on it later apply to the file the store
    // already holds.
    std::shared_ptr<FaultPlan> plan = std::make_shared<FaultPlan>();
    FuelLogStore store{std::make_shared<FaultInjectingOpener>(plan)};
};

// 836 + 170 = 1006 is where the third record starts; kSlot4, 1091, is where an append to a
// three-record log writes.
const std::int64_t kRecord3 = 836 + 2 * 85;
const std::int64_t kSlot4 = 836 + 3 * 85;

TEST_F(StoreFaults, EachChangeReachesTheDiskBeforeSuccessIsReported) {
    openWith(test::logWithRecords(3));
    ASSERT_TRUE(store.addRecord({FieldValue::ofReal(4)}));
    // The record goes in first and is synced, then the next id at 20, then the count at 16, then a
    // second sync.
    EXPECT_EQ(changesOf(*plan), (std::vector<Change>{{FileOp::Write, kSlot4, 85},
                                                     {FileOp::Sync, 0, 0},
                                                     {FileOp::Write, 20, 4},
                                                     {FileOp::Write, 16, 4},
                                                     {FileOp::Sync, 0, 0}}))
        << "the record is on disk before the count that makes it part of the log";

    plan->clearJournal();
    ASSERT_TRUE(store.goTo(3));
    ASSERT_TRUE(store.modifyRecord({std::nullopt, FieldValue::ofDateTime(2.0)}));
    // A modify rewrites the 81 bytes after the 4-byte id in one write and syncs it; the id itself
    // is not written.
    EXPECT_EQ(changesOf(*plan),
              (std::vector<Change>{{FileOp::Write, kRecord3 + 4, 81}, {FileOp::Sync, 0, 0}}));

    plan->clearJournal();
    ASSERT_TRUE(store.deleteRecord());
    // Deleting negates the id. Byte +3 is written alone, then the low three bytes, so the id reads
    // as -3 only once both have landed.
    EXPECT_EQ(changesOf(*plan),
              (std::vector<Change>{
                  {FileOp::Write, kRecord3 + 3, 1}, {FileOp::Write, kRecord3, 3}, {FileOp::Sync, 0, 0}}))
        << "the sign byte first: a cut mark leaves the record dead, never with another live id";

    plan->clearJournal();
    // Changing just the serial is a single 4-byte write at +4 with no sync after it.
    ASSERT_TRUE(store.writeField(kSerialField, FieldValue::ofInteger(3)));
    EXPECT_EQ(changesOf(*plan), (std::vector<Change>{{FileOp::Write, kRecord3 + 4, 4}}))
        << "serials need no sync";

    plan->clearJournal();
    // After the move and a sync, the count at 16 is lowered and the file is cut back to three
    // records before a last sync.
    ASSERT_TRUE(store.purgeDeleted());
    // Record 4 moves into the dead slot 3: the slot's sign byte and the bytes after the id,
    // then the whole record with its id.
    EXPECT_EQ(changesOf(*plan), (std::vector<Change>{{FileOp::Write, kRecord3 + 3, 82},
                                                     {FileOp::Write, kRecord3, 85},
                                                     {FileOp::Sync, 0, 0},
                                                     {FileOp::Write, 16, 4},
                                                     {FileOp::SetLength, 836 + 3 * 85, 0},
                                                     {FileOp::Sync, 0, 0}}));
}

// One row of the fault table: the operation kind to fail and its 1-based occurrence after open,
// the operation to run, and the record count a fresh open must then report.
struct FaultCase {
    const char* name;
    FileOp op;
    int nth;
    bool (*run)(FuelLogStore&);
    std::int32_t countAfterReopen;
};

bool add(FuelLogStore& s) { return s.addRecord({FieldValue::ofReal(4)}); }
bool modify(FuelLogStore& s) {
    return s.goTo(3) && s.modifyRecord({std::nullopt, FieldValue::ofDateTime(2.0)});
}
// removeAndPurge first deletes record 2 so the purge has a dead slot to fill. That delete uses
// writes 1 and 2 and sync 1, which is why the purge rows start at write 3 and sync 2.
bool remove(FuelLogStore& s) { return s.goTo(3) && s.deleteRecord(); }
bool removeAndPurge(FuelLogStore& s) { return s.goTo(2) && s.deleteRecord() && s.purgeDeleted(); }

TEST_F(StoreFaults, AFailedWriteOrSyncIsAFailureAndLeavesAWholeLog) {
    // A failed second sync on an append still leaves the count write in the file, so only that add
    // row reopens with 4. Every earlier add fault leaves the old three.
    const FaultCase cases[] = {
        {"add: record write", FileOp::Write, 1, add, 3},
        {"add: first sync", FileOp::Sync, 1, add, 3},
        {"add: next id write", FileOp::Write, 2, add, 3},
        {"add: count write", FileOp::Write, 3, add, 3},
        {"add: second sync", FileOp::Sync, 2, add, 4},
        {"modify: write", FileOp::Write, 1, modify, 3},
        {"modify: sync", FileOp::Sync, 1, modify, 3},
        {"delete: sign byte", FileOp::Write, 1, remove, 3},
        {"delete: low id bytes", FileOp::Write, 2, remove, 3},
        {"delete: sync", FileOp::Sync, 1, remove, 3},
        {"purge: moved record's bytes", FileOp::Write, 3, removeAndPurge, 3},
        // The rest leave the moved record twice (or its bytes in the dead slot) until the
        // next open removes the leftover.
        {"purge: moved record's id", FileOp::Write, 4, removeAndPurge, 2},
        {"purge: first sync", FileOp::Sync, 2, removeAndPurge, 2},
        {"purge: count write", FileOp::Write, 5, removeAndPurge, 2},
        {"purge: cut", FileOp::SetLength, 1, removeAndPurge, 2},
        {"purge: last sync", FileOp::Sync, 3, removeAndPurge, 2},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        openWith(test::logWithRecords(3));
        plan->failNth(c.op, c.nth);
        EXPECT_FALSE(c.run(store));
        // Closing and reopening with a plain store takes the count from the file. The size check
        // then shows the reopened log holds exactly that many 85-byte records after byte 836.
        store.close(path);
        FuelLogStore reopened;
        ASSERT_TRUE(reopened.open(path));
        EXPECT_EQ(reopened.recordCount(), c.countAfterReopen);
        reopened.close(path);
        EXPECT_EQ(bytes().size(), 836u + 85u * c.countAfterReopen);
    }
}

// A caller may try again only when the change is not in the file; a failed last sync
// says it is, every other failure that the log's records are as they were.
TEST_F(StoreFaults, OnlyAFailedLastSyncReportsTheChangeAsInTheFile) {
    // inFile says whether lastFailure must be WrittenNotSynced. Where fileUnchanged is true, the
    // bytes must equal the fresh three-record image.
    struct Case {
        const char* name;
        FileOp op;
        int nth;
        bool (*run)(FuelLogStore&);
        bool inFile;
        bool fileUnchanged;
    };
    const Case cases[] = {
        {"add: record write", FileOp::Write, 1, add, false, true},
        {"add: first sync", FileOp::Sync, 1, add, false, true},
        {"add: count write", FileOp::Write, 3, add, false, false},  // only nextRecordId moved on
        {"add: last sync", FileOp::Sync, 2, add, true, false},
        {"modify: write", FileOp::Write, 1, modify, false, true},
        {"modify: sync", FileOp::Sync, 1, modify, true, false},
        {"delete: sync", FileOp::Sync, 1, remove, true, false},
        {"purge: first sync", FileOp::Sync, 2, removeAndPurge, false, false},
        {"purge: last sync", FileOp::Sync, 3, removeAndPurge, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWith(test::logWithRecords(3));
        plan->failNth(c.op, c.nth);
        EXPECT_FALSE(c.run(store));
        EXPECT_EQ(store.lastFailure() == StoreFailure::WrittenNotSynced, c.inFile);
        store.close(path);
        if (c.fileUnchanged) {
            EXPECT_EQ(bytes(), test::logWithRecords(3));
        }
    }
}

TEST_F(StoreFaults, AModifyWriteCutPartWayPutsTheOldBytesBack) {
    openWith(test::logWithRecords(3));
    // Only 20 of the 81 bytes reach the file. The store must then put the old bytes back, so the
    // image is as it was.
    plan->partialNthWrite(1, 20);
    EXPECT_FALSE(modify(store));
    EXPECT_EQ(store.lastFailure(), StoreFailure::ShortWrite);
    store.close(path);
    EXPECT_EQ(bytes(), test::logWithRecords(3));
}

TEST_F(StoreFaults, FailingTheNthOperationOfAnyKindCountsThemTogether) {
    openWith(test::logWithRecords(3));
    // addRecord: read counts (1), write record (2), sync (3), write counts (4), sync (5).
    plan->failNthOfAny(3);
    EXPECT_FALSE(add(store));
    EXPECT_EQ(store.lastFailure(), StoreFailure::SyncFailed);
    // The record was written before the sync failed, but the count at 16 still reads 3, so the
    // record is not part of the log.
    EXPECT_EQ(int32At(bytes(), 16), 3);
}

TEST_F(StoreFaults, APartialRecordWriteIsTakenBackAtOnce) {
    openWith(test::logWithRecords(3));
    // The record write lands only 30 of its 85 bytes. The store removes them at once, so the file
    // equals the three-record image even before any reopen.
    plan->partialNthWrite(1, 30);
    EXPECT_FALSE(add(store));
    EXPECT_EQ(store.lastFailure(), StoreFailure::ShortWrite);
    EXPECT_EQ(store.position(), 0) << "the position stays where it was";
    store.close(path);
    EXPECT_EQ(bytes(), test::logWithRecords(3));
    FuelLogStore reopened;
    ASSERT_TRUE(reopened.open(path));
    EXPECT_EQ(reopened.recordCount(), 3);
    reopened.close(path);
    EXPECT_EQ(bytes(), test::logWithRecords(3));
}

TEST_F(StoreFaults, PowerCutDuringAnAppendLosesAtMostThatAppend) {
    const std::string image = test::logWithRecords(3);
    struct Cut {
        int write;         // 1 the record, 2 nextRecordId, 3 storedRecords
        std::size_t kept;  // bytes of it that reached the file
        std::int32_t countAfterReopen;
    };
    // A count write that keeps 0 bytes leaves 3 records and one that keeps all 4 leaves 4. Cuts in
    // the record or next-id write never add a record.
    const Cut cuts[] = {{1, 0, 3}, {1, 50, 3}, {2, 0, 3}, {2, 2, 3}, {3, 0, 3}, {3, 4, 4}};
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(::testing::Message() << "write " << cut.write << ", " << cut.kept << " bytes");
        openWith(image);
        plan->stopAtNthWrite(cut.write, cut.kept);
        // EXPECT_EXIT runs the append in a forked child that the plan stops mid-write. The parent
        // goes on with the file exactly as the cut left it.
        EXPECT_EXIT(add(store), ::testing::ExitedWithCode(FaultPlan::kStopExitCode), "");
        store.close(path);
        FuelLogStore reopened;
        ASSERT_TRUE(reopened.open(path));
        EXPECT_EQ(reopened.recordCount(), cut.countAfterReopen);
        reopened.close(path);
        const std::string after = bytes();
        EXPECT_EQ(after.size(), 836u + 85u * cut.countAfterReopen);
        // Bytes 0 to 23, which hold the count and next id, may differ; everything after them must
        // match the old image.
        EXPECT_EQ(after.substr(24, image.size() - 24), image.substr(24)) << "the old records are intact";
    }
}

TEST_F(StoreFaults, PowerCutDuringAPurgeLosesNoLiveRecord) {
    // Record 2 is marked dead and the purge is then stopped part-way. However the reopened log
    // stands, each live id 1, 3, 4 and 5 must start some record.
    openWith(test::logWithRecords(5));
    ASSERT_TRUE(store.goTo(2));
    ASSERT_TRUE(store.deleteRecord());
    plan->stopAtNthWrite(2);  // after the compaction, before the count
    EXPECT_EXIT(static_cast<void>(store.purgeDeleted()), ::testing::ExitedWithCode(FaultPlan::kStopExitCode),
                "");
    store.close(path);
    FuelLogStore reopened;
    ASSERT_TRUE(reopened.open(path));
    std::set<std::int32_t> ids;
    const std::string after = bytes();
    // The ids are read straight from each record's first four bytes, for as many records as the
    // reopen counts.
    for (std::int32_t i = 0; i < reopened.recordCount(); ++i) ids.insert(int32At(after, test::recordAt(i)));
    for (std::int32_t live : {1, 3, 4, 5}) EXPECT_TRUE(ids.count(live)) << live;
}

}  // namespace
}  // namespace tankora
