#include "log/entry_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "log/test_log_file.h"
#include "store/log_file_format.h"

namespace tankora::testing {
namespace {

using ::testing::ElementsAre;

constexpr double kDay = 38418.0;

std::vector<double> odometers(const std::vector<FuelRecord>& entries) {
    std::vector<double> result;
    for (const FuelRecord& e : entries) result.push_back(e.odometer);
    return result;
}

class EntryReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<FuelRecord> entries;
        for (int i = 0; i < 3; ++i) {
            FuelRecord e = entry(kDay + i, 1000 + 100 * i, 30 + i, 150 + i, i != 1);
            e.distance = 11;
            e.unitPrice = 5;
            e.consumptionEstimate = 7;
            entries.push_back(e);
        }
        log.add(entries);
        ASSERT_TRUE(store.open(log.path()));
    }
    void TearDown() override { store.close(log.path()); }

    TestLogFile log;
    FuelLogStore store;
};

TEST_F(EntryReaderTest, ReadsEveryRecordInStoredOrderWithTheFieldsAsked) {
    const LogEntries all = readAllEntries(store, store.recordCount(), kAllFields);
    ASSERT_TRUE(all.complete());
    ASSERT_EQ(all.entries.size(), 3u);
    const FuelRecord& second = all.entries[1];
    EXPECT_EQ(second.serial, 2);
    EXPECT_EQ(second.date, kDay + 1);
    EXPECT_EQ(second.fuelType, kTestFuelType);
    EXPECT_FALSE(second.fullTank);
    EXPECT_EQ(second.distance, 11);
    EXPECT_EQ(second.consumptionEstimate, 7);
    EXPECT_EQ(second.unitPrice, 5);
    EXPECT_THAT(odometers(all.entries), ElementsAre(1000, 1100, 1200));

    // Fields outside the set leave their members as a new entry has them.
    const LogEntries figures = readAllEntries(store, 3, kFigureFields);
    EXPECT_EQ(figures.entries[1].serial, 0);
    EXPECT_EQ(figures.entries[1].fuelType, "");
    EXPECT_EQ(figures.entries[1].unitPrice, 0);
    EXPECT_EQ(figures.entries[1].litres, 31);

    // The count is the caller's: the reader walks just that far.
    EXPECT_EQ(readAllEntries(store, 2, kAllFields).entries.size(), 2u);
    EXPECT_TRUE(readAllEntries(store, 0, kAllFields).entries.empty());
}

// The one failure rule: a record that cannot be read is an empty entry, the walk goes on,
// and the first such record is told.
TEST_F(EntryReaderTest, ARecordThatCannotBeReadIsEmptyAndTheFirstIsTold) {
    RecordLockHolder holder(log.path(), kLogDataStart + kLogRecordLength);
    const LogEntries read = readAllEntries(store, 4, kAllFields);  // one past the end as well
    EXPECT_FALSE(read.complete());
    EXPECT_EQ(read.failure, StoreFailure::Locked);
    EXPECT_EQ(read.failedRecord, 2);
    EXPECT_THAT(odometers(read.entries), ElementsAre(1000, 0, 1200, 0));
    EXPECT_EQ(read.entries[1].fuelType, "");
}

TEST_F(EntryReaderTest, RenumberingWritesOnlyTheSerialsThatDifferAndLeavesEachRecordCurrent) {
    store.close(log.path());
    log.add({entry(kDay + 3, 1300, 30, 150)});
    ASSERT_TRUE(store.open(log.path()));
    ASSERT_TRUE(store.goTo(4));
    ASSERT_TRUE(store.writeField(kSerialField, FieldValue::ofInteger(40)));
    const std::string before = log.bytes();
    EntryReader reader(store, store.recordCount(), kSerialFields, Serials::Renumber);
    std::vector<std::int32_t> serials;
    for (FuelRecord e; reader.next(e);) {
        serials.push_back(e.serial);
        EXPECT_EQ(store.position(), reader.recordNumber() - 1);
    }
    EXPECT_TRUE(reader.complete());
    EXPECT_THAT(serials, ElementsAre(1, 2, 3, 4));
    std::string expected = before;
    expected[kLogDataStart + 3 * kLogRecordLength + 4] = 4;
    EXPECT_EQ(log.bytes(), expected);
}

// A walk longer than the store's runs (8192 bytes, 96 records): every record once, in
// order, across the runs' edges; a record held elsewhere fails alone, its run read record
// by record; only the serials that differ are written; each record current as handed out.
TEST_F(EntryReaderTest, AWalkOverManyRunsReadsEachRecordOnceAndARecordHeldElsewhereFailsAlone) {
    store.close(log.path());
    std::vector<FuelRecord> more;
    for (int i = 3; i < 250; ++i) more.push_back(entry(kDay + i, 1000 + 100 * i, 30, 150));
    log.add(more);
    ASSERT_TRUE(store.open(log.path()));
    ASSERT_EQ(store.runLength(), 96);
    const std::string expected = log.bytes();          // every serial its position
    for (const std::int32_t wrong : {97, 150, 250}) {  // a run's first record, its middle, the last
        ASSERT_TRUE(store.goTo(wrong));
        ASSERT_TRUE(store.writeField(kSerialField, FieldValue::ofInteger(wrong + 1000)));
    }
    const std::int32_t held = 100;  // in the second run, with a wrong serial before it

    RecordLockHolder holder(log.path(), kLogDataStart + (held - 1) * kLogRecordLength);
    EntryReader reader(store, store.recordCount(), kListFields, Serials::Renumber);
    std::vector<double> read;
    for (FuelRecord e; reader.next(e);) {
        EXPECT_EQ(store.position(), reader.recordNumber() - 1);
        if (reader.recordNumber() != held) {
            EXPECT_EQ(e.serial, reader.recordNumber());
        }
        read.push_back(e.odometer);
    }
    EXPECT_EQ(reader.failure(), StoreFailure::Locked);
    EXPECT_EQ(reader.failedRecord(), held);
    ASSERT_EQ(read.size(), 250u);
    for (std::size_t k = 0; k < read.size(); ++k) {
        const double wanted =
            k + 1 == static_cast<std::size_t>(held) ? 0.0 : 1000.0 + 100.0 * static_cast<double>(k);
        EXPECT_EQ(read[k], wanted) << "record " << k + 1;
    }
    EXPECT_EQ(log.bytes(), expected);
}

// A foreign field table stops the program only on the fields a walk uses.
TEST_F(EntryReaderTest, AFieldOfAForeignKindIsFatalOnlyWhenItIsRead) {
    store.close(log.path());
    log.retypeField(kUnitPriceField, kLogicalFieldType);
    ASSERT_TRUE(store.open(log.path()));
    EXPECT_TRUE(readAllEntries(store, 3, kListFields).complete());
    EXPECT_EXIT(readAllEntries(store, 3, kAllFields), ::testing::ExitedWithCode(255), ::testing::_);
}

}  // namespace
}  // namespace tankora::testing
