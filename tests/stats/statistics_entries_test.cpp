#include "stats/statistics_entries.h"

#include <gtest/gtest.h>

#include "stats/fuel_statistics.h"
#include "stats/stats_fixtures.h"

namespace tankora::testing {
namespace {

TEST(StatisticsEntries, ReadsEveryRecordInStoredOrderAndWritesNothing) {
    TestLogFile log;
    std::vector<FuelRecord> stored = {full(1800, 35, kJan05_2025, 280), partial(1000, 12.5, kDec20_2024, 100)};
    stored[0].serial = 7;  // serials a refresh would renumber; reading leaves them
    stored[1].serial = 3;
    log.add(stored);
    const std::string before = log.bytes();

    FuelLogStore store;
    std::vector<FuelRecord> entries;
    ASSERT_TRUE(readStatisticsEntries(store, log.path(), entries));
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(log.bytes(), before);
    ASSERT_EQ(entries.size(), 2u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].date, stored[i].date);
        EXPECT_EQ(entries[i].odometer, stored[i].odometer);
        EXPECT_EQ(entries[i].litres, stored[i].litres);
        EXPECT_EQ(entries[i].amount, stored[i].amount);
        EXPECT_EQ(entries[i].fullTank, stored[i].fullTank);
    }
}

TEST(StatisticsEntries, EmptyLogAndMissingFile) {
    TestLogFile log;
    FuelLogStore store;
    std::vector<FuelRecord> entries = {full(1, 1)};
    ASSERT_TRUE(readStatisticsEntries(store, log.path(), entries));
    EXPECT_TRUE(entries.empty());

    entries = {full(1, 1)};
    EXPECT_FALSE(readStatisticsEntries(store, log.path() + ".missing", entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(store.lastFailure(), StoreFailure::CannotOpen);
}

}  // namespace
}  // namespace tankora::testing
