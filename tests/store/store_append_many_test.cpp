// Appending several records as one change: every record first, then the counts, and a
// failure anywhere leaves the file as it was.
#include <memory>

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

}  // namespace
}  // namespace tankora
