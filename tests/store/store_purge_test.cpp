/*
 * Tests purging records marked deleted, checking which records survive, the ids kept, and each
 * read, write and lock the store issues. Records are marked by negating the id in their first four
 * bytes. The store opens files through a FaultInjectingOpener sharing a FaultPlan, which journals
 * file operations and can fail a chosen one. Compaction is expected to move records in chunks of
 * 1927, to write nothing before the first dropped slot, and to leave a file that the next open and
 * purge can finish after a failed read.
 */
#include <map>
#include <memory>
#include <set>

#include "store/fuel_log_store.h"
#include "store/log_image.h"
#include "support/fault_injecting_file.h"

namespace tankora {
namespace {

using test::idsIn;
using test::int32At;

// Record n is at index n - 1, and its id becomes -n. The copy is returned so the original image is
// unchanged.
std::string withMarked(std::string image, std::initializer_list<int> recordNumbers) {
    for (int n : recordNumbers) test::putInt32(image, test::recordAt(n - 1), -n);
    return image;
}

class StorePurge : public test::LogFileTest {
protected:
    // The test and the opener share the plan, so the journal and injected failures made here reach
    // the store's file operations.
    std::shared_ptr<FaultPlan> plan = std::make_shared<FaultPlan>();
    FuelLogStore store{std::make_shared<FaultInjectingOpener>(plan)};
};

// With nothing marked, a purge issues no change, yet it still moves the position back to the first
// record.
TEST_F(StorePurge, NothingMarkedLeavesTheFileByteForByteAndRecordOneCurrent) {
    const std::string image = test::logWithRecords(4);
    put(image);
    ASSERT_TRUE(store.open(path));
    ASSERT_TRUE(store.goTo(3));
    plan->clearJournal();
    EXPECT_TRUE(store.purgeDeleted());
    EXPECT_EQ(store.position(), 0);
    EXPECT_TRUE(plan->changes().empty());
    store.close(path);
    EXPECT_EQ(bytes(), image);
}

// Purging all three records cuts the file to its 836-byte header, but the next id stays at 4 so
// ids 1 to 3 are not handed out again.
TEST_F(StorePurge, EveryRecordMarkedLeavesTheBareHeaderAndTheNextId) {
    put(withMarked(test::logWithRecords(3), {1, 2, 3}));
    ASSERT_TRUE(store.open(path));
    EXPECT_TRUE(store.purgeDeleted());
    EXPECT_EQ(store.recordCount(), 0);
    store.close(path);
    const std::string after = bytes();
    EXPECT_EQ(after.size(), 836u);
    EXPECT_EQ(int32At(after, test::kHeaderNextIdAt), 4);
}

TEST_F(StorePurge, MarkedSecondAndFourthOfFiveLeaveOneThreeFiveInOrder) {
    put(withMarked(test::logWithRecords(5), {2, 4}));
    ASSERT_TRUE(store.open(path));
    EXPECT_TRUE(store.purgeDeleted());
    ASSERT_EQ(store.recordCount(), 3);
    for (std::int32_t expectedSerial : {1, 3, 5}) {
        EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(expectedSerial));
        EXPECT_TRUE(store.skip());
    }
    store.close(path);
    const std::string after = bytes();
    EXPECT_EQ(idsIn(after), (std::vector<std::int32_t>{1, 3, 5}));
    EXPECT_EQ(after.size(), 836u + 3 * 85u);
    // The survivor moved into slot 1 must match record 3's original bytes exactly.
    EXPECT_EQ(after.substr(test::recordAt(1), 85), test::logRecord(3, 3));
}

// Id 2 is dropped, and the record added after the purge gets id 4 rather than reusing 2.
TEST_F(StorePurge, IdsSurviveAPurgeAndAreNeverReused) {
    put(std::string(emptyLogTemplate()));
    ASSERT_TRUE(store.open(path));
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(store.addRecord({FieldValue::ofReal(i)}));
    ASSERT_TRUE(store.goTo(2));
    ASSERT_TRUE(store.deleteRecord());
    ASSERT_TRUE(store.purgeDeleted());
    ASSERT_TRUE(store.addRecord({FieldValue::ofReal(3)}));
    store.close(path);
    const std::string after = bytes();
    EXPECT_EQ(idsIn(after), (std::vector<std::int32_t>{1, 3, 4}));
    EXPECT_EQ(int32At(after, test::kHeaderNextIdAt), 5);
}

TEST_F(StorePurge, CompactsAcrossChunksHoldingOneChunkAndRewritingNothingBeforeTheFirstDrop) {
    const int records = 4100;  // more than two chunks of 1927 records
    // Records 1927 and 1928 straddle the first chunk boundary, 3854 and 3855 straddle the second,
    // and 4100 is the last record.
    const std::set<int> marked = {1927, 1928, 2000, 3854, 3855, 4100};
    std::string image = test::logWithRecords(records);
    for (int n : marked) test::putInt32(image, test::recordAt(n - 1), -n);
    put(image);
    ASSERT_TRUE(store.open(path));
    plan->clearJournal();
    ASSERT_TRUE(store.purgeDeleted());
    for (const FileOpRecord& op : plan->journal()) {
        if (op.op == FileOp::Read || op.op == FileOp::Write) {
            EXPECT_LE(op.size, 1927 * 85);
        }
        // Apart from the count in the header, no write may land before record 1927's slot, the
        // first one dropped.
        if (op.op == FileOp::Write && op.offset != test::kHeaderCountAt) {
            EXPECT_GE(op.offset, static_cast<std::int64_t>(test::recordAt(1926)));
        }
        if (op.op == FileOp::Lock) {
            // Every lock in the journal must be the whole-file lock, so no byte-range locks are
            // taken inside it.
            EXPECT_EQ(op.size, 0x7FFFFFFF) << "no byte locks inside the whole-file lock";
        }
    }
    store.close(path);
    const std::string after = bytes();
    std::vector<std::int32_t> expected;
    for (int n = 1; n <= records; ++n) {
        if (!marked.count(n)) expected.push_back(n);
    }
    EXPECT_EQ(idsIn(after), expected);
    ASSERT_EQ(after.size(), 836u + 85u * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(after.substr(test::recordAt(static_cast<int>(i)), 85),
                  test::logRecord(expected[i], expected[i]))
            << i;
    }
}

// Record 2500 lies in the second chunk (records 1928 to 3854), so nothing before its slot may be
// written.
TEST_F(StorePurge, ADropInTheSecondChunkLeavesTheFirstChunkUnwritten) {
    put(withMarked(test::logWithRecords(3000), {2500}));
    ASSERT_TRUE(store.open(path));
    plan->clearJournal();
    ASSERT_TRUE(store.purgeDeleted());
    const std::vector<FileOpRecord> changes = plan->changes();
    ASSERT_FALSE(changes.empty());
    // The first change moves record 2501's bytes after the id into the dropped slot,
    // beginning at the slot's sign byte.
    EXPECT_EQ(changes.front().op, FileOp::Write);
    EXPECT_EQ(changes.front().offset, static_cast<std::int64_t>(test::recordAt(2499)) + 3);
    EXPECT_EQ(changes.front().size, 82);
    for (const FileOpRecord& change : changes) {
        if (change.op == FileOp::Write && change.offset != test::kHeaderCountAt) {
            EXPECT_GE(change.offset, static_cast<std::int64_t>(test::recordAt(2499)));
        }
    }
}

// The raised count of 5 claims more than the 3 records on disk, so the purge must stop before
// writing anything.
TEST_F(StorePurge, DataAreaShorterThanItsCountFailsWithNothingWritten) {
    put(withMarked(test::logWithRecords(3), {1}));
    ASSERT_TRUE(store.open(path));
    std::string damaged = bytes();
    test::putInt32(damaged, test::kHeaderCountAt, 5);  // another process raised the count
    put(damaged);
    EXPECT_FALSE(store.purgeDeleted());
    store.close(path);
    EXPECT_EQ(bytes(), damaged);
}

// Records 3, 1930 and 4500 fall in chunks one, two and three. Failing the fourth read stops the
// purge after two chunks have been compacted.
TEST_F(StorePurge, UnreadableChunkFailsAndTheNextPurgeEndsAsACleanOneWould) {
    const int records = 5000;
    const std::set<int> marked = {3, 1930, 4500};
    std::string image = test::logWithRecords(records);
    for (int n : marked) test::putInt32(image, test::recordAt(n - 1), -n);
    put(image);
    ASSERT_TRUE(store.open(path));
    // Reads of the purge: the count, then chunk 1, chunk 2, chunk 3.
    plan->failNth(FileOp::Read, 4);
    EXPECT_FALSE(store.purgeDeleted());
    EXPECT_EQ(store.recordCount(), records) << "the count is left for the next open";
    // Every live record is still there; those moved stand twice, as exact copies.
    std::map<std::int32_t, std::string> live;
    const std::string stopped = bytes();
    for (int i = 0; i < records; ++i) {
        const std::string record = stopped.substr(test::recordAt(i), 85);
        const std::int32_t id = int32At(record, 0);
        if (id <= 0) continue;
        // When an id is seen a second time, its bytes must equal the first copy, so moving records
        // leaves duplicates but no half-written ones.
        const auto [it, first] = live.emplace(id, record);
        EXPECT_TRUE(first || it->second == record) << "live record " << id << " twice with other bytes";
    }
    EXPECT_EQ(live.size(), records - marked.size());

    store.close(path);
    ASSERT_TRUE(store.open(path));  // removes the copies
    ASSERT_TRUE(store.purgeDeleted());
    store.close(path);
    std::vector<std::int32_t> expected;
    for (int n = 1; n <= records; ++n) {
        if (!marked.count(n)) expected.push_back(n);
    }
    // The purge after reopening must reach the same result as one that never failed.
    EXPECT_EQ(idsIn(bytes()), expected);
    EXPECT_EQ(bytes().size(), 836u + 85u * expected.size());
}

}  // namespace
}  // namespace tankora
