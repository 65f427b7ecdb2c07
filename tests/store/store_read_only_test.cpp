// A store opened for reading only never changes the log or its folder: a log that needs
// the open-time repair is read as that repair would leave it, and said to need it.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "store/fuel_log_store.h"
#include "store/log_image.h"
#include "support/fault_injecting_file.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;

// Every file in the folder, below it too, with its bytes: what must not change.
std::vector<std::pair<std::string, std::string>> folderContents(const fs::path& folder) {
    // Names are relative to the folder, so two snapshots compare by content alone; folders get the
    // fixed text "<folder>" in place of bytes.
    std::vector<std::pair<std::string, std::string>> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        contents.emplace_back(
            name, entry.is_regular_file() ? test::readFileBytes(entry.path().string()) : "<folder>");
    }
    // Sorting makes the comparison independent of the order the directory iterator visits entries
    // in, which the filesystem library leaves unspecified.
    std::sort(contents.begin(), contents.end());
    return contents;
}

// Every field of every record, as the store gives them.
std::vector<std::vector<FieldValue>> recordsOf(FuelLogStore& store) {
    std::vector<std::vector<FieldValue>> records;
    // The count is read once, then each record is visited in turn from the first. The empty-log
    // case below relies on goTo(1) succeeding with no records, and skip is expected to succeed
    // even when it steps past the last one.
    const std::int32_t count = store.recordCount();
    EXPECT_TRUE(store.goTo(1));
    for (std::int32_t i = 0; i < count; ++i) {
        std::vector<FieldValue> record;
        for (int field = 1; field <= kLogFieldCount; ++field) record.push_back(store.readField(field));
        records.push_back(record);
        EXPECT_TRUE(store.skip());
    }
    return records;
}

class ReadOnlyStore : public test::LogFileTest {};

TEST_F(ReadOnlyStore, ReadsADamagedLogAsTheRepairWouldLeaveItAndChangesNothing) {
    std::string countTooHigh = test::logWithRecords(5);
    // A header count of 7 over five stored records.
    test::putInt32(countTooHigh, test::kHeaderCountAt, 7);
    std::string surplus = test::logWithRecords(4);
    // A header count of 3 over four stored records, so one whole record lies beyond the count.
    test::putInt32(surplus, test::kHeaderCountAt, 3);
    std::string leftoversAndTail = test::logOf({1, 3, 4, 4, 5});
    // Thirty trailing bytes after the last record give the torn tail.
    leftoversAndTail += std::string(30, '\x07');
    std::string countTooHighOverLeftovers = test::logOf({1, 2, 3, 5, 6, 4, 5, 6, 7});
    // A header count of 12 over nine stored records, the repeated 5 and 6 standing for the copies
    // the purge left.
    test::putInt32(countTooHighOverLeftovers, test::kHeaderCountAt, 12);
    struct Case {
        const char* name;
        std::string log;
        bool needsRepair;
    };
    const Case cases[] = {
        {"a count higher than the records", countTooHigh, true},
        {"a partial record after the last", test::logWithRecords(3) + std::string(40, '\x55'), true},
        {"a whole record after the count", surplus, true},
        {"copies an interrupted purge left, and a torn tail", leftoversAndTail, true},
        {"a count too high over a purge's leftovers", countTooHighOverLeftovers, true},
        {"marked records, a healthy log", test::logOf({1, -2, 3}), false},
        {"the empty log", std::string(emptyLogTemplate()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so nothing a previous case's repair wrote is in
        // the snapshot.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        put(c.log);
        const auto before = folderContents(dir.path());

        // An empty plan makes no operation fail; it only records what the reader tries to change.
        auto plan = std::make_shared<FaultPlan>();
        FuelLogStore reader(std::make_shared<FaultInjectingOpener>(plan));
        ASSERT_TRUE(reader.open(path, OpenMode::ReadOnly));
        EXPECT_EQ(reader.needsRepair(), c.needsRepair);
        const auto read = recordsOf(reader);
        // Read as repaired, records are locked one by one: a run's span would not be theirs.
        std::vector<RecordSnapshot> run(2);
        if (c.needsRepair) {
            EXPECT_EQ(reader.runLength(), 0);
            EXPECT_FALSE(reader.readRecords(1, run));
        } else if (read.size() >= 2) {
            // A healthy log with at least two records must allow a run read to fill run; smaller
            // logs skip this check.
            EXPECT_TRUE(reader.readRecords(1, run));
        }
        // Nothing can be changed through it.
        ASSERT_TRUE(reader.goTo(1));
        // lastFailure is checked after the first refusal and again after the last one.
        EXPECT_FALSE(reader.writeField(kSerialField, FieldValue::ofInteger(9)));
        EXPECT_EQ(reader.lastFailure(), StoreFailure::ReadOnly);
        EXPECT_FALSE(reader.addRecord({FieldValue::ofReal(1)}));
        EXPECT_FALSE(reader.addRecords({{FieldValue::ofReal(1)}}));
        EXPECT_FALSE(reader.modifyRecord({FieldValue::ofReal(1)}));
        EXPECT_FALSE(reader.deleteRecord());
        EXPECT_FALSE(reader.purgeDeleted());
        EXPECT_EQ(reader.lastFailure(), StoreFailure::ReadOnly);
        reader.close(path);
        EXPECT_TRUE(plan->changes().empty()) << "not one write, cut or sync was even tried";
        EXPECT_EQ(folderContents(dir.path()), before) << "not a byte or a name changed";

        // What the program's own open makes of the same log.
        FuelLogStore repairer;
        // Opened with no mode given, as the program opens it, the store does its own repair; its
        // records must equal what the read-only store showed.
        ASSERT_TRUE(repairer.open(path));
        EXPECT_EQ(recordsOf(repairer), read);
        repairer.close(path);
        EXPECT_EQ(bytes() != c.log, c.needsRepair) << "the repair changes exactly the logs said to need it";

        FuelLogStore again;
        ASSERT_TRUE(again.open(path, OpenMode::ReadOnly));
        EXPECT_FALSE(again.needsRepair()) << "a repaired log needs nothing more";
        EXPECT_EQ(recordsOf(again), read);
    }
}

// Fails the first read in one run, the second in the next, and so on. An open that succeeds having
// made fewer than n reads never met the fault, so every read the open makes has been failed once.
// For an open making five reads, n = 1 to 5 fail it and n = 6 ends the loop.
TEST_F(ReadOnlyStore, AReadFailingAtOpenFailsTheOpenAndWritesNothing) {
    std::string countTooHigh = test::logOf({1, 3, 4, 4, 5});
    // A count of 9 over five records, so a writable open would have a repair to do; the read-only
    // open must still write nothing.
    test::putInt32(countTooHigh, test::kHeaderCountAt, 9);
    put(countTooHigh);
    int failedOpens = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        auto plan = std::make_shared<FaultPlan>();
        plan->failNth(FileOp::Read, n);
        FuelLogStore reader(std::make_shared<FaultInjectingOpener>(plan));
        const bool opened = reader.open(path, OpenMode::ReadOnly);
        EXPECT_TRUE(plan->changes().empty());
        EXPECT_EQ(bytes(), countTooHigh);
        if (opened && plan->count(FileOp::Read) < n) break;  // past the open's last read
        if (opened) continue;  // the failed read came after the open, in no one's walk
        EXPECT_NE(reader.lastFailure(), StoreFailure::None);
        ++failedOpens;
    }
    EXPECT_GE(failedOpens, 4) << "the header, the field count, the table and the scan each read";
}

TEST_F(ReadOnlyStore, OpensALogThatCannotBeWrittenAndRefusesWhatIsNoLog) {
    put(test::logWithRecords(2));
    // With write permission removed, the read-only open must not ask for write access.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    FuelLogStore reader;
    ASSERT_TRUE(reader.open(path, OpenMode::ReadOnly));
    EXPECT_EQ(reader.recordCount(), 2);
    reader.close(path);
    // Write permission comes back before put rewrites the file.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    put("not a log at all");
    // The same store object is reused after close for both refusals.
    EXPECT_FALSE(reader.open(path, OpenMode::ReadOnly));
    EXPECT_EQ(reader.lastFailure(), StoreFailure::BadHeader);
    EXPECT_FALSE(reader.open(dir.file("missing.mdb"), OpenMode::ReadOnly));
    EXPECT_EQ(reader.lastFailure(), StoreFailure::CannotOpen);
}

}  // namespace
}  // namespace tankora
