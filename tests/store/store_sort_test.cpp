/*
 * Checks how a fuel log's records are put in date order, first on dateOrder and recordsMoved
 * alone, then through FuelLogStore::sortByDate on real files. Logs are built by logOfFills, which
 * writes a date, an odometer reading and litres of 100 plus the stored place into each record, so
 * storedPlacesIn can tell after a sort which original record sits at each place. The store tests
 * open files through a fault-injecting opener, so they can fail writes and see what was tried.
 * They also look at the restore journal and the kept copies the sort leaves next to the log.
 */
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "store/fuel_log_store.h"
#include "store/kept_copies.h"
#include "store/log_image.h"
#include "store/log_reorder.h"
#include "store/log_restore.h"
#include "support/fault_injecting_file.h"
#include "support/foreign_lock.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;
using test::int32At;

// Byte offsets of three values within one record.
constexpr std::size_t kDateAt = 8;
constexpr std::size_t kOdometerAt = 16;
constexpr std::size_t kLitresAt = 32;

struct Fill {
    double date;
    double odometer;
};

// Records with ids and serials 1 .. n holding these dates and readings; the litres tell
// the records apart (100 + their stored place).
std::string logOfFills(const std::vector<Fill>& fills) {
    std::string image(emptyLogTemplate());
    // place is the 1-based position each record is appended at; it becomes the id, the serial and
    // the litres' distinguishing part, and after the loop it becomes the record count, with the
    // next id one past it.
    int place = 0;
    for (const Fill& fill : fills) {
        ++place;
        std::string record = test::logRecord(place, place);
        test::putDouble(record, kDateAt, fill.date);
        test::putDouble(record, kOdometerAt, fill.odometer);
        test::putDouble(record, kLitresAt, 100.0 + place);
        image += record;
    }
    test::putInt32(image, test::kHeaderCountAt, place);
    test::putInt32(image, test::kHeaderNextIdAt, place + 1);
    return image;
}

// The stored places (1-based, as the litres tell) of the file's records, in file order.
std::vector<int> storedPlacesIn(const std::string& file) {
    std::vector<int> places;
    const std::int32_t count = int32At(file, test::kHeaderCountAt);
    for (std::int32_t i = 0; i < count; ++i)
        places.push_back(static_cast<int>(test::doubleAt(file, test::recordAt(i) + kLitresAt)) - 100);
    return places;
}

std::vector<fs::path> keptCopiesTagged(const std::string& log, const std::string& tag) {
    std::vector<fs::path> found;
    // With an error code, a kept-copies folder that does not exist yields no entries instead of
    // throwing.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(keptCopiesFolder(log), ignored)) {
        // Files whose names readKeptCopyName does not accept for this log are skipped.
        const auto name = readKeptCopyName(entry.path().filename().string(), log);
        if (name && name->tag == tag) found.push_back(entry.path());
    }
    return found;
}

// dateOrder gives the original indices in sorted order; the cases expect recordsMoved to count the
// places whose index differs, so {1, 0, 2, 3} moves 2. In the NaN case the dates 1 (index 3) and 2
// (index 1) come first, then the two NaN dates by odometer, 0 (index 2) before 1 (index 0), giving
// {3, 1, 2, 0}.
TEST(DateOrder, SortsByDateThenOdometerKeepingEqualKeysInTheirOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<DateOrderKey> keys;
        std::vector<std::int32_t> order;
        std::int32_t moved;
    };
    const Case cases[] = {
        {"empty", {}, {}, 0},
        {"in order", {{1, 10}, {2, 5}, {3, 1}}, {0, 1, 2}, 0},
        {"dates first", {{3, 1}, {1, 30}, {2, 20}}, {1, 2, 0}, 3},
        {"one day, by odometer", {{5, 300}, {5, 100}, {5, 200}}, {1, 2, 0}, 3},
        {"equal keys keep their order", {{5, 100}, {4, 1}, {5, 100}, {5, 100}}, {1, 0, 2, 3}, 2},
        {"NaN dates last, then by odometer", {{nan, 1}, {2, 2}, {nan, 0}, {1, 3}}, {3, 1, 2, 0}, 2},
        {"NaN odometer after the day's numbers", {{1, nan}, {1, 5}, {0, nan}}, {2, 1, 0}, 2},
        {"infinities among numbers", {{inf, 0}, {-inf, 0}, {0, 0}}, {1, 2, 0}, 3},
        {"negative zero equals zero", {{0.0, 1}, {-0.0, 1}}, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int32_t> order = dateOrder(c.keys);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(recordsMoved(order), c.moved);
    }
}

class StoreSort : public test::LogFileTest {
protected:
    // The fixture's store opens files through this plan, so a test can fail chosen operations and
    // read back the changes that were tried.
    std::shared_ptr<FaultPlan> plan = std::make_shared<FaultPlan>();
    FuelLogStore store{std::make_shared<FaultInjectingOpener>(plan)};
};

TEST_F(StoreSort, PutsTheRecordsInDateOrderWithSerialsAndIdsFollowingTheirPlaces) {
    // Older history appended after today's fill, and two fills of one day out of order.
    const std::string image =
        logOfFills({{46000, 9000}, {45000, 1000}, {45010, 1400}, {45010, 1300}, {45020, 1500}});
    put(image);
    ASSERT_TRUE(store.open(path));
    std::int32_t moved = -1;
    // Sorted, 45000 (place 2) comes first; the day 45010 goes by odometer, 1300 (place 4) before
    // 1400 (place 3); then come 45020 (place 5) and 46000 (place 1). Only place 3 keeps its spot,
    // so four records move.
    ASSERT_TRUE(store.sortByDate("sort", &moved));
    EXPECT_EQ(moved, 4) << "the third record stays where it is";
    EXPECT_EQ(store.position(), 0);
    EXPECT_EQ(store.recordCount(), 5);
    store.close(path);

    const std::string after = bytes();
    // The sort only exchanges records, so the file's size, header and field table stay byte for
    // byte.
    ASSERT_EQ(after.size(), image.size());
    EXPECT_EQ(after.substr(0, test::kDataAt), image.substr(0, test::kDataAt)) << "header and table kept";
    const std::vector<int> places = storedPlacesIn(after);
    ASSERT_EQ(places, (std::vector<int>{2, 4, 3, 5, 1}));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::string now = after.substr(test::recordAt(i), test::kRecordBytes);
        const std::string was = image.substr(test::recordAt(places[i] - 1), test::kRecordBytes);
        // The first four bytes of a record hold the id and the next four the serial; from offset 8
        // on, the record is the original one's bytes unchanged.
        EXPECT_EQ(int32At(now, 0), i + 1) << "ids ascend in file order";
        EXPECT_EQ(int32At(now, 4), i + 1) << "the serial is the place";
        EXPECT_EQ(now.substr(8), was.substr(8)) << "every value kept";
    }
    EXPECT_FALSE(restorePending(path)) << "the journal is gone";
    EXPECT_FALSE(fs::exists(restoreJournalPath(path) + ".tmp"));

    const auto copies = keptCopiesTagged(path, "before-sort");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::readFileBytes(copies.front().string()), image) << "the log as it was, kept first";
}

TEST_F(StoreSort, ALogInOrderIsNotWrittenAndNoCopyIsKept) {
    const std::string image = logOfFills({{45000, 1000}, {45000, 1000}, {45001, 900}, {45002, 1100}});
    put(image);
    ASSERT_TRUE(store.open(path));
    // Clears what the open recorded, so the empty check of the changes covers the sort alone.
    plan->clearJournal();
    std::int32_t moved = -1;
    EXPECT_TRUE(store.sortByDate("sort", &moved));
    // The first two fills have equal keys and the rest ascend, so nothing moves.
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(plan->changes().empty());
    store.close(path);
    EXPECT_EQ(bytes(), image);
    EXPECT_TRUE(keptCopiesTagged(path, "before-sort").empty());
}

TEST_F(StoreSort, WithoutAReasonNoCopyIsKept) {
    put(logOfFills({{45002, 1}, {45001, 2}}));
    ASSERT_TRUE(store.open(path, OpenMode::Writing));
    EXPECT_TRUE(store.sortByDate(nullptr));
    store.close(path);
    EXPECT_EQ(storedPlacesIn(bytes()), (std::vector<int>{2, 1}));
    EXPECT_TRUE(keptCopiesTagged(path, "before-sort").empty());
}

TEST_F(StoreSort, MarkedRecordsArePurgedBeforeTheRecordsMove) {
    std::string image = logOfFills({{45003, 3}, {45001, 1}, {45004, 4}, {45002, 2}});
    // A negative id at the record's start marks place 3 as deleted.
    test::putInt32(image, test::recordAt(2), -3);  // deleted, its purge never ran
    put(image);
    ASSERT_TRUE(store.open(path));
    std::int32_t moved = 0;
    ASSERT_TRUE(store.sortByDate("sort", &moved));
    // Without place 3, the dates 45003, 45001 and 45002 sort to places 2, 4, 1, and all three
    // records move.
    EXPECT_EQ(moved, 3);
    store.close(path);
    const std::string after = bytes();
    EXPECT_EQ(storedPlacesIn(after), (std::vector<int>{2, 4, 1}));
    // The surviving ids 1, 2 and 4 are handed out in ascending order along the new file order, so
    // the gap of the purged id 3 stays.
    EXPECT_EQ(test::idsIn(after), (std::vector<std::int32_t>{1, 2, 4}));
    EXPECT_EQ(int32At(after, test::kHeaderNextIdAt), 5) << "ids are never handed out again";
}

TEST_F(StoreSort, RefusedWithNothingChanged) {
    const std::string unsorted = logOfFills({{45002, 1}, {45001, 2}});
    struct Case {
        const char* name;
        OpenMode mode;
        bool foreignHold;
        StoreFailure failure;
    };
    const Case cases[] = {
        {"read-only store", OpenMode::ReadOnly, false, StoreFailure::ReadOnly},
        {"another process holds the log", OpenMode::ReadWrite, true, StoreFailure::Locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(unsorted);
        ASSERT_TRUE(store.open(path, c.mode));
        {
            // The foreign lock lives only inside this block, so it is released before close.
            std::optional<testing::ForeignLock> other;
            if (c.foreignHold) other.emplace(path);
            EXPECT_FALSE(store.sortByDate("sort"));
            EXPECT_EQ(store.lastFailure(), c.failure);
        }
        store.close(path);
        EXPECT_EQ(bytes(), unsorted);
    }
}

TEST_F(StoreSort, AFailedWriteIntoTheLogIsCompletedByTheNextOpen) {
    const std::string image = logOfFills({{45003, 3}, {45001, 1}, {45002, 2}});
    put(image);
    ASSERT_TRUE(store.open(path));
    // A write fails, leaving the sort unfinished with its journal still pending.
    plan->failNth(FileOp::Write, 1);
    EXPECT_FALSE(store.sortByDate("sort"));
    EXPECT_EQ(store.lastFailure(), StoreFailure::ShortWrite);
    store.close(path);
    EXPECT_TRUE(restorePending(path));

    FuelLogStore reader;
    ASSERT_TRUE(reader.open(path, OpenMode::ReadOnly)) << "a reader sees the finished order meanwhile";
    ASSERT_EQ(reader.recordCount(), 3);
    // Read-only, the first record is the one dated 45001, whose odometer is 1.
    EXPECT_EQ(reader.readField(kOdometerField), FieldValue::ofReal(1));
    reader.close(path);
    EXPECT_TRUE(restorePending(path)) << "a reader writes nothing";

    FuelLogStore next;
    ASSERT_TRUE(next.open(path));
    next.close(path);
    EXPECT_FALSE(restorePending(path));
    // The dates 45001, 45002 and 45003 are places 2, 3 and 1.
    EXPECT_EQ(storedPlacesIn(bytes()), (std::vector<int>{2, 3, 1}));
}

TEST_F(StoreSort, AJournalLeftUnnamedIsRemovedAndTheLogKept) {
    const std::string image = logOfFills({{45003, 3}, {45001, 1}});
    put(image);
    fs::create_directories(keptCopiesFolder(path));
    // A .tmp journal stands for one whose writing stopped; the open must disregard it and keep
    // both records.
    test::writeFileBytes(restoreJournalPath(path) + ".tmp", "a journal stopped while it was written");
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.recordCount(), 2);
    ASSERT_TRUE(store.sortByDate("sort"));
    store.close(path);
    EXPECT_FALSE(fs::exists(restoreJournalPath(path) + ".tmp"));
    EXPECT_EQ(storedPlacesIn(bytes()), (std::vector<int>{2, 1}));
}

TEST_F(StoreSort, ALogWithoutDateAndOdometerFieldsIsRefused) {
    // A table of two fields: an id and a serial, nothing to order by.
    std::string image(emptyLogTemplate());
    test::putInt32(image, 0x70, 2);
    image.resize(116 + 2 * 72);
    put(image);
    // A log whose table has two fields still opens, but the sort refuses it for lack of a date and
    // an odometer to order by.
    FuelLogStore plain;
    ASSERT_TRUE(plain.open(path));
    EXPECT_FALSE(plain.sortByDate("sort"));
    EXPECT_EQ(plain.lastFailure(), StoreFailure::BadFieldTable);
    plain.close(path);
}

}  // namespace
}  // namespace tankora
