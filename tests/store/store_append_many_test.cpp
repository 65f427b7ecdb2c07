// Appending several records as one change: every record first, then the counts, and a
// failure anywhere leaves the file as it was.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "store/fuel_log_store.h"
#include "store/log_image.h"
#include "support/fault_injecting_file.h"

namespace tankora {
namespace {

using test::int32At;

std::vector<OptionalFieldValue> entryValues(double odometer) {
    return {FieldValue::ofInteger(0), FieldValue::ofDateTime(45000.5), FieldValue::ofReal(odometer),
            FieldValue::ofReal(0),    FieldValue::ofReal(30),          FieldValue::ofText("95"),
            FieldValue::ofReal(240),  FieldValue::ofLogical(true),     FieldValue::ofReal(0),
            FieldValue::ofReal(8)};
}

class AppendMany : public test::LogFileTest {
protected:
    std::shared_ptr<FaultPlan> plan = std::make_shared<FaultPlan>();
    FuelLogStore store{std::make_shared<FaultInjectingOpener>(plan)};
};

TEST_F(AppendMany, RecordsThenNextIdThenCountWithIdsInOrder) {
    put(test::logWithRecords(2));
    ASSERT_TRUE(store.open(path));
    plan->clearJournal();
    ASSERT_TRUE(store.addRecords({entryValues(100), entryValues(200), entryValues(300)}));
    EXPECT_EQ(store.position(), 4);
    EXPECT_EQ(store.recordCount(), 5);
    store.close(path);

    const std::string file = bytes();
    ASSERT_EQ(file.size(), 836u + 5 * 85);
    EXPECT_EQ(int32At(file, 0x14), 6);  // nextRecordId
    for (int i = 2; i < 5; ++i) EXPECT_EQ(int32At(file, 836 + i * 85), i + 1);
    // The counts are written only after every record is on the disk.
    const std::vector<FileOpRecord> changes = plan->changes();
    ASSERT_GE(changes.size(), 5u);
    const FileOpRecord& countWrite = changes[changes.size() - 2];
    EXPECT_EQ(countWrite.op, FileOp::Write);
    EXPECT_EQ(countWrite.offset, 0x10);
    EXPECT_EQ(changes[changes.size() - 3].offset, 0x14);
    EXPECT_EQ(changes[changes.size() - 4].op, FileOp::Sync);
}

TEST_F(AppendMany, AKindMismatchInAnyRecordWritesNothing) {
    put(test::logWithRecords(1));
    const std::string before = bytes();
    ASSERT_TRUE(store.open(path));
    std::vector<OptionalFieldValue> wrong = entryValues(5);
    wrong[1] = FieldValue::ofReal(45000.5);  // 日期 as a real
    EXPECT_FALSE(store.addRecords({entryValues(1), wrong}));
    EXPECT_EQ(store.lastFailure(), StoreFailure::KindMismatch);
    EXPECT_TRUE(store.addRecords({}));
    store.close(path);
    EXPECT_EQ(bytes(), before);
}

TEST_F(AppendMany, AFailedWriteOrSyncLeavesTheFileAsItWas) {
    for (FileOp op : {FileOp::Write, FileOp::Sync}) {
        for (int n = 1; n <= 5; ++n) {
            SCOPED_TRACE((op == FileOp::Write ? "write " : "sync ") + std::to_string(n));
            put(test::logWithRecords(2));
            const std::string before = bytes();
            ASSERT_TRUE(store.open(path));
            plan->failNth(op, n);
            const bool added = store.addRecords({entryValues(1), entryValues(2), entryValues(3)});
            store.close(path);
            if (added) break;  // past the last write or sync
            EXPECT_EQ(bytes(), before);
        }
    }
}

// One append and several share one slot-and-count path; the counts' limit and a count
// raised past the records are refused alike, with nothing written.
TEST_F(AppendMany, OneOrSeveralStopAtTheIdLimitAndBeforeAHole) {
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        int appended;               // 1 through addRecord, more through addRecords
        std::int32_t nextRecordId;  // in the file at open
        std::int32_t raisedCount;   // storedRecords claimed after the open, 0 for none
        StoreFailure failure;       // None: the append succeeds
    };
    const Case cases[] = {
        {"one, the last id", 1, kMost - 1, 0, StoreFailure::None},
        {"one, past the last id", 1, kMost, 0, StoreFailure::CountLimit},
        {"two, the last ids", 2, kMost - 2, 0, StoreFailure::None},
        {"two, one past the last id", 2, kMost - 1, 0, StoreFailure::CountLimit},
        {"one, a count past the records", 1, 3, 1000000, StoreFailure::OutOfFile},
        {"two, a count past the records", 2, 3, 1000000, StoreFailure::OutOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string image = test::logWithRecords(2);
        test::putInt32(image, test::kHeaderNextIdAt, c.nextRecordId);
        put(image);
        ASSERT_TRUE(store.open(path));
        if (c.raisedCount != 0) {
            test::putInt32(image, test::kHeaderCountAt, c.raisedCount);
            put(image);
        }
        const bool added = c.appended == 1 ? store.addRecord(entryValues(100))
                                           : store.addRecords(std::vector<std::vector<OptionalFieldValue>>(
                                                 c.appended, entryValues(100)));
        EXPECT_EQ(added, c.failure == StoreFailure::None);
        EXPECT_EQ(store.lastFailure(), c.failure);
        store.close(path);
        if (c.failure != StoreFailure::None) {
            EXPECT_EQ(bytes(), image);
        } else {
            EXPECT_EQ(int32At(bytes(), test::kHeaderCountAt), 2 + c.appended);
            EXPECT_EQ(int32At(bytes(), test::kHeaderNextIdAt), c.nextRecordId + c.appended);
            EXPECT_EQ(int32At(bytes(), test::recordAt(1 + c.appended)), c.nextRecordId + c.appended - 1)
                << "the last new record has the last id";
        }
    }
}

// Unlike a single append, whose record stays once counted, several records are all
// taken back when any step fails, the last sync included: the failure never says they
// are in the file, and the cursor stays where it was.
TEST_F(AppendMany, AnyFailedStepTakesEveryRecordBackAndSaysSo) {
    struct Case {
        const char* name;
        FileOp op;
        int nth;
        StoreFailure failure;
    };
    const Case cases[] = {
        {"first record", FileOp::Write, 1, StoreFailure::ShortWrite},
        {"sync of the records", FileOp::Sync, 1, StoreFailure::SyncFailed},
        {"next id", FileOp::Write, 3, StoreFailure::ShortWrite},
        {"count", FileOp::Write, 4, StoreFailure::ShortWrite},
        {"last sync", FileOp::Sync, 2, StoreFailure::SyncFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(test::logWithRecords(2));
        ASSERT_TRUE(store.open(path));
        plan->failNth(c.op, c.nth);
        EXPECT_FALSE(store.addRecords({entryValues(1), entryValues(2)}));
        EXPECT_EQ(store.lastFailure(), c.failure);
        EXPECT_EQ(store.position(), 0);
        EXPECT_EQ(store.recordCount(), 2);
        store.close(path);
        EXPECT_EQ(bytes(), test::logWithRecords(2));
    }
}

}  // namespace
}  // namespace tankora
