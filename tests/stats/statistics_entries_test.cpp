/*
 * Checks readStatisticsEntries, which reads every record of a fuel log through a FuelLogStore into
 * a StatisticsEntries value holding entries and a failure text, with ok() telling which. Each test
 * writes a real log with TestLogFile and reads it back. Reading must keep the stored order, leave
 * the file's bytes as they were and leave the store closed. An empty log gives no entries. A
 * missing file gives the store's open-failure text. A read failure injected anywhere gives either
 * the whole list or nothing.
 */
#include "stats/statistics_entries.h"

#include <gtest/gtest.h>

#include "log/log_failure_text.h"
#include "stats/fuel_statistics.h"
#include "stats/statistics_texts.h"
#include "stats/stats_fixtures.h"
#include "support/fault_injecting_file.h"

namespace tankora::testing {
namespace {

TEST(StatisticsEntries, ReadsEveryRecordInStoredOrderAndWritesNothing) {
    TestLogFile log;
    // The later fill is stored first, so a reader that sorted by date or odometer would fail the
    // comparison loop below.
    std::vector<FuelRecord> stored = {full(1800, 35, kJan05_2025, 280),
                                      partial(1000, 12.5, kDec20_2024, 100)};
    stored[0].serial = 7;  // serials a refresh would renumber; reading leaves them
    stored[1].serial = 3;
    log.add(stored);
    // Captured before reading, so any write, renumbered serials included, shows up as changed
    // bytes.
    const std::string before = log.bytes();

    FuelLogStore store;
    const StatisticsEntries read = readStatisticsEntries(store, log.path());
    ASSERT_TRUE(read.ok()) << read.failure;
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(log.bytes(), before);
    // Only date, odometer, litres, amount and fullTank are compared; the serials set above are not
    // part of the read entries' check.
    ASSERT_EQ(read.entries.size(), 2u);
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.entries[i].date, stored[i].date);
        EXPECT_EQ(read.entries[i].odometer, stored[i].odometer);
        EXPECT_EQ(read.entries[i].litres, stored[i].litres);
        EXPECT_EQ(read.entries[i].amount, stored[i].amount);
        EXPECT_EQ(read.entries[i].fullTank, stored[i].fullTank);
    }
}

TEST(StatisticsEntries, EmptyLogAndMissingFile) {
    TestLogFile log;
    FuelLogStore store;
    const StatisticsEntries empty = readStatisticsEntries(store, log.path());
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.entries.empty());

    // The same store serves a second read after the first, so a finished read must leave it ready
    // for another.
    const StatisticsEntries missing = readStatisticsEntries(store, log.path() + ".missing");
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.entries.empty());
    const std::string gone = log.path() + ".missing";
    EXPECT_EQ(missing.failure, logFailureText(logOpenFailureWords(StoreFailure::CannotOpen, gone), gone));
}

// Whichever read of the file fails, the figures get every entry or none, and a failure
// is always told: never a log silently cut short or filled with empty values.
TEST(StatisticsEntries, AFailedReadAnywhereGivesNoEntriesAndSaysSo) {
    TestLogFile log;
    const std::vector<FuelRecord> stored = turnOfTheYear();
    log.add(stored);
    int unreadable = 0;
    // Fails the nth read for n from 1 to 80; once n passes the number of reads the whole read
    // needs, nothing fails and every entry must come back.
    for (int n = 1; n <= 80; ++n) {
        SCOPED_TRACE(n);
        auto plan = std::make_shared<FaultPlan>();
        plan->failNth(FileOp::Read, n);
        FuelLogStore store(std::make_shared<FaultInjectingOpener>(plan));
        const StatisticsEntries read = readStatisticsEntries(store, log.path());
        // The store must be closed again whether the failure struck during the open or during a
        // record.
        EXPECT_FALSE(store.isOpen());
        if (read.ok()) {
            EXPECT_EQ(read.entries.size(), stored.size());
            EXPECT_EQ(read.entries.back().odometer, stored.back().odometer);
        } else {
            EXPECT_TRUE(read.entries.empty());
            if (read.failure == kEntriesUnreadable) ++unreadable;
        }
    }
    EXPECT_GT(unreadable, 0);  // some failed read fell on a record, after the open
}

}  // namespace
}  // namespace tankora::testing
