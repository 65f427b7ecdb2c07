// Imports in two processes at once, one slowed inside its kept copy as a slow disk slows
// it: each decides, copies and appends while it holds the log, so an entry is stored
// once, serials stay the records' positions, and a short wait is no failure.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "exchange/exchange_test_support.h"
#include "exchange/log_import.h"
#include "store/kept_copies.h"
#include "support/held_lock.h"

namespace tankora {
namespace {

using testing::readFileBytes;
using testing::TempFolder;

constexpr unsigned kChildSeconds = 60;  // a child still running then is killed by SIGALRM

// A spreadsheet export of `rows` fills, one a day from `firstOdometer` on.
std::string sheetOf(int rows, int firstOdometer) {
    std::string csv = "Date;Odometer (km);Litres;Total cost;Price per litre;Fuel type;Full tank\n";
    for (int i = 0; i < rows; ++i) {
        const DateTimeFields day = dateTimeFields(testing::dateOf(2020, 1, 1) + firstOdometer / 100 + i);
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d 08:00", day.year, day.month, day.day);
        csv += std::string(date) + ";" + std::to_string(firstOdometer + 100 * i) + ";30;240;8;95;Y\n";
    }
    return csv;
}

void waitForFile(const std::string& path) {
    for (int i = 0; i < 2000 && ::access(path.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(::access(path.c_str(), F_OK), 0) << "the child never got there";
}

// Imports in a child process. When `copying` is given, the child's kept copy announces
// itself there once its bytes are written, then takes `slowMs` before it is named.
// The child's exit status is the ImportResult.
pid_t importInChild(const std::string& log, const std::string& bytes, const std::string& copying = {},
                    int slowMs = 0) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    ::alarm(kChildSeconds);
    const KeepCopy slowCopy = [&](const std::string& path) {
        KeptCopyHooks slow;
        slow.beforeNaming = [&](const std::string&) {
            if (!copying.empty()) testing::writeFileBytes(copying, "");
            std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
        };
        return keepCopy(path, KeptCopyKind::BeforeChange, "import", slow);
    };
    FuelLogStore store;
    const ImportOutcome outcome = importIntoLog(log, store, bytes, {}, slowCopy);
    ::_exit(static_cast<int>(outcome.result));
}

ImportResult resultOf(pid_t child) {
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child was killed";
    return static_cast<ImportResult>(WEXITSTATUS(status));
}

std::vector<FuelRecord> entriesOf(const std::string& path) {
    FuelLogStore store;
    EXPECT_TRUE(store.open(path, OpenMode::ReadOnly));
    std::vector<FuelRecord> entries = readLogEntries(store).value_or(std::vector<FuelRecord>{});
    return entries;
}

// Every entry once (by odometer), each serial its position.
void expectEachOnceInPlace(const std::vector<FuelRecord>& entries, std::size_t expected) {
    EXPECT_EQ(entries.size(), expected);
    std::map<double, int> seen;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].serial, static_cast<int>(i + 1)) << "serial at position " << i + 1;
        ++seen[entries[i].odometer];
    }
    for (const auto& [odometer, times] : seen)
        EXPECT_EQ(times, 1) << odometer << " km stored " << times << " times";
}

class ConcurrentImport : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeEmptyLog(log);
        FuelLogStore store;
        ASSERT_EQ(importIntoLog(log, store, sheetOf(5, 100), {}, keepCopyBeforeImport).result,
                  ImportResult::Written);
    }
    TempFolder folder;
    std::string log = folder.file("car.mdb");
    std::string copying = folder.file("copying");
};

TEST_F(ConcurrentImport, TheSameFileTwiceAtOnceStoresEachEntryOnce) {
    const std::string file = sheetOf(2000, 100000);
    // The second starts while the first is inside its slow copy, after deciding.
    const pid_t first = importInChild(log, file, copying, 1000);
    waitForFile(copying);
    const pid_t second = importInChild(log, file);
    EXPECT_EQ(resultOf(first), ImportResult::Written);
    EXPECT_EQ(resultOf(second), ImportResult::NothingToWrite) << "it decided against the log the first left";
    expectEachOnceInPlace(entriesOf(log), 2005);

    // Plain races, started together.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::string file = sheetOf(300, 600000 + 100000 * round);
        const pid_t a = importInChild(log, file);
        const pid_t b = importInChild(log, file);
        const ImportResult ra = resultOf(a);
        const ImportResult rb = resultOf(b);
        EXPECT_TRUE((ra == ImportResult::Written && rb == ImportResult::NothingToWrite) ||
                    (rb == ImportResult::Written && ra == ImportResult::NothingToWrite))
            << static_cast<int>(ra) << " " << static_cast<int>(rb);
    }
    expectEachOnceInPlace(entriesOf(log), 2005 + 5 * 300);
}

TEST_F(ConcurrentImport, TwoFilesAtOnceNumberTheirEntriesAfterEachOther) {
    const pid_t first = importInChild(log, sheetOf(2000, 100000), copying, 1000);
    waitForFile(copying);
    const pid_t second = importInChild(log, sheetOf(2000, 400000));
    EXPECT_EQ(resultOf(first), ImportResult::Written);
    EXPECT_EQ(resultOf(second), ImportResult::Written);
    const std::vector<FuelRecord> entries = entriesOf(log);
    expectEachOnceInPlace(entries, 4005);
    // The first's entries, then the second's, each file whole in its order.
    EXPECT_EQ(entries[5].odometer, 100000);
    EXPECT_EQ(entries[2005].odometer, 400000);
}

// Another program holds the count (an append of its own) for `holdMs`.
pid_t holdCountInChild(const std::string& log, const std::string& holding, int holdMs) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    ::alarm(kChildSeconds);
    if (testing::holdFileLock(log, 16, 1) < 0) ::_exit(3);
    testing::writeFileBytes(holding, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    ::_exit(0);
}

TEST_F(ConcurrentImport, ABriefLockIsWaitedForAndALongOneToldAsABusyLog) {
    const std::string holding = folder.file("holding");
    const std::string before = readFileBytes(log);

    pid_t holder = holdCountInChild(log, holding, 3000);
    waitForFile(holding);
    FuelLogStore store;
    const ImportOutcome busy = importIntoLog(log, store, sheetOf(10, 100000), {}, keepCopyBeforeImport);
    EXPECT_EQ(busy.result, ImportResult::LogBusy);
    EXPECT_EQ(busy.storeFailure, StoreFailure::Locked);
    EXPECT_FALSE(store.isOpen());
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_EQ(readFileBytes(log), before);

    ::unlink(holding.c_str());
    holder = holdCountInChild(log, holding, 400);
    waitForFile(holding);
    const ImportOutcome waited = importIntoLog(log, store, sheetOf(10, 100000), {}, keepCopyBeforeImport);
    EXPECT_EQ(waited.result, ImportResult::Written);
    EXPECT_EQ(waited.written, 10);
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    expectEachOnceInPlace(entriesOf(log), 15);
}

}  // namespace
}  // namespace tankora
