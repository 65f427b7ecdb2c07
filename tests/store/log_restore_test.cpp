#include "store/log_restore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "log_image.h"
#include "store/fuel_log_store.h"
#include "store/kept_copy_list.h"
#include "support/fault_injecting_file.h"
#include "support/held_lock.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;
using test::logWithRecords;
using test::readFileBytes;
using test::writeFileBytes;

// More than one restore piece (64 KiB) of records, so the restore writes several times.
constexpr int kManyRecords = 800;

// A log of `records` entries none of which is in logWithRecords: other dates and a
// header byte of its own, so that a mix of the two never reads as either.
std::string otherLog(int records) {
    std::string bytes = logWithRecords(records);
    bytes[0x08] = '\x42';
    for (int i = 0; i < records; ++i) test::putDouble(bytes, test::recordAt(i) + 8, 45000.0 + i);
    return bytes;
}

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class LogRestore : public ::testing::Test {
protected:
    LogRestore() { fs::create_directory(dir.path() / "backups"); }
    std::string copyNamed(const std::string& bytes,
                          const std::string& name = "car-20260101-000000-000-daily.mdb") {
        const std::string path = (dir.path() / "backups" / name).string();
        writeFileBytes(path, bytes);
        return path;
    }
    // Opens the log as the program does, and closes it again.
    void openNormally() {
        FuelLogStore store;
        ASSERT_TRUE(store.open(log)) << "the log no longer opens";
        store.close(log);
    }
    // Runs `work` in a child process; true when it ended at the planned stop.
    template <typename Work>
    bool stoppedIn(Work work) {
        const pid_t child = ::fork();
        if (child == 0) {
            work();
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            ADD_FAILURE() << "the child did not end by itself";
            return false;
        }
        return WEXITSTATUS(status) == FaultPlan::kStopExitCode;
    }

    test::TempDir dir;
    const std::string log = dir.file("car.mdb");
};

TEST_F(LogRestore, TheCopyBecomesTheLogInTheSameFileAndTheOldLogIsKeptFirst) {
    const std::pair<int, int> sizes[] = {{3, 7}, {kManyRecords, 5}, {2, kManyRecords}, {4, 0}};
    for (const auto& [logRecords, copyRecords] : sizes) {
        SCOPED_TRACE(::testing::Message() << logRecords << " -> " << copyRecords);
        const std::string old = logWithRecords(logRecords);
        const std::string restored = otherLog(copyRecords);
        writeFileBytes(log, old);
        const ino_t inode = inodeOf(log);
        const std::string copy = copyNamed(restored);

        const RestoreOutcome outcome = restoreKeptCopy(log, copy);
        ASSERT_TRUE(outcome.done()) << static_cast<int>(outcome.failure);
        EXPECT_EQ(readFileBytes(log), restored);
        EXPECT_EQ(inodeOf(log), inode) << "the log was replaced, not written";
        EXPECT_EQ(readFileBytes(outcome.beforeRestoreCopy), old);
        EXPECT_NE(outcome.beforeRestoreCopy.find("-before-restore"), std::string::npos);
        EXPECT_EQ(readFileBytes(copy), restored) << "the chosen copy changed";
        EXPECT_FALSE(restorePending(log));
        EXPECT_FALSE(fs::exists(restoreJournalPath(log) + ".tmp"));
        const KeptCopyInfo now = describeLogFile(log);
        EXPECT_TRUE(now.readable);
        EXPECT_EQ(now.entries, copyRecords);
    }
}

TEST_F(LogRestore, ALogThatNoLongerReadsIsKeptAsItWasAndReplaced) {
    const std::string damaged = "WEDB and then nothing a log holds";
    writeFileBytes(log, damaged);
    const std::string restored = otherLog(3);
    const RestoreOutcome outcome = restoreKeptCopy(log, copyNamed(restored));
    ASSERT_TRUE(outcome.done()) << static_cast<int>(outcome.failure);
    EXPECT_EQ(readFileBytes(log), restored);
    EXPECT_EQ(readFileBytes(outcome.beforeRestoreCopy), damaged);
}

TEST_F(LogRestore, RefusalsChangeNothing) {
    const std::string old = logWithRecords(3);
    struct Case {
        const char* name;
        RestoreFailure expected;
    };
    const Case cases[] = {{"not a log", RestoreFailure::CopyNotALog},
                          {"the log itself", RestoreFailure::SameFile},
                          {"a held log", RestoreFailure::Locked},
                          {"no log", RestoreFailure::LogMissing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path() / "backups");
        fs::create_directory(dir.path() / "backups");
        writeFileBytes(log, old);
        std::string copy = copyNamed(logWithRecords(6));
        int holder = -1;
        if (c.expected == RestoreFailure::CopyNotALog) copy = copyNamed("not a log at all");
        if (c.expected == RestoreFailure::SameFile) {
            fs::create_hard_link(log, dir.file("link.mdb"));
            copy = dir.file("link.mdb");
        }
        if (c.expected == RestoreFailure::Locked)
            holder = testing::holdFileLock(log, 16, 1);  // an import writing
        if (c.expected == RestoreFailure::LogMissing) fs::remove(log);
        const std::size_t filesBefore = std::distance(fs::directory_iterator(dir.path() / "backups"), {});

        EXPECT_EQ(restoreKeptCopy(log, copy).failure, c.expected);
        if (holder >= 0) ::close(holder);
        if (c.expected != RestoreFailure::LogMissing) {
            EXPECT_EQ(readFileBytes(log), old);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "backups"), {}), filesBefore);
        fs::remove(dir.file("link.mdb"));
    }
}

// A restore stopped at each of its writes to the log, with none, some or all of that
// write's bytes landing, and one stopped before its journal was named: the next open
// finds the restored log or the old one exactly, never a mix.
TEST_F(LogRestore, AStopAtAnyWriteLeavesTheOldLogOrTheRestoredOneAtTheNextOpen) {
    const std::pair<int, int> sizes[] = {{3, kManyRecords}, {kManyRecords, 5}};
    const std::size_t cuts[] = {0, 1, 1000, 65536};
    for (const auto& [logRecords, copyRecords] : sizes) {
        const std::string old = logWithRecords(logRecords);
        const std::string restored = otherLog(copyRecords);
        const std::string copy = copyNamed(restored);
        for (const std::size_t kept : cuts) {
            int stops = 0;
            for (int n = 1;; ++n) {
                SCOPED_TRACE(::testing::Message() << logRecords << " -> " << copyRecords << ", write " << n
                                                  << " with " << kept << " bytes");
                writeFileBytes(log, old);
                const bool stopped = stoppedIn([&] {
                    auto plan = std::make_shared<FaultPlan>();
                    plan->stopAtNthWrite(n, kept);
                    // Stopped part-way, or not: the checks below read what it left.
                    static_cast<void>(
                        restoreKeptCopy(log, copy, std::make_shared<FaultInjectingOpener>(plan)));
                });
                if (stopped) {
                    ++stops;
                    EXPECT_TRUE(restorePending(log)) << "the log was written without a journal";
                }
                openNormally();
                EXPECT_EQ(readFileBytes(log), restored);
                EXPECT_FALSE(restorePending(log));
                if (!stopped) break;
            }
            EXPECT_GE(stops, copyRecords == kManyRecords ? 2 : 1) << "every write of the log stopped at once";
        }
        // Stopped with the journal whole but not yet named: the old log stays.
        writeFileBytes(log, old);
        EXPECT_TRUE(stoppedIn([&] {
            RestoreHooks hooks;
            hooks.beforeJournalNamed = [] { ::_exit(FaultPlan::kStopExitCode); };
            // Stopped part-way, or not: the checks below read what it left.
            static_cast<void>(restoreKeptCopy(log, copy, posixLogFileOpener(), hooks));
        }));
        openNormally();
        EXPECT_EQ(readFileBytes(log), old);
        EXPECT_FALSE(restorePending(log));
        ASSERT_TRUE(restoreKeptCopy(log, copy).done()) << "what the stopped restore left is in the way";
        EXPECT_EQ(readFileBytes(log), restored);
    }
}

// Completing a stopped restore at open can itself be stopped at any write; the open after
// that completes it.
TEST_F(LogRestore, TheCompletionAtOpenStoppedAtAnyWriteIsCompletedByTheNextOpen) {
    const std::string old = logWithRecords(kManyRecords);
    const std::string restored = otherLog(9);
    const std::string copy = copyNamed(restored);
    for (int n = 1;; ++n) {
        SCOPED_TRACE(::testing::Message() << "completion stopped at write " << n);
        writeFileBytes(log, old);
        ASSERT_TRUE(stoppedIn([&] {
            auto plan = std::make_shared<FaultPlan>();
            plan->stopAtNthWrite(1, 40);
            // Stopped part-way, or not: the checks below read what it left.
            static_cast<void>(restoreKeptCopy(log, copy, std::make_shared<FaultInjectingOpener>(plan)));
        }));
        const bool stopped = stoppedIn([&] {
            auto plan = std::make_shared<FaultPlan>();
            plan->stopAtNthWrite(n, 40);
            FuelLogStore store(std::make_shared<FaultInjectingOpener>(plan));
            // Only where the open stops matters here; the open below checks what it left.
            static_cast<void>(store.open(log));
        });
        openNormally();
        EXPECT_EQ(readFileBytes(log), restored);
        if (!stopped) break;
    }
}

// A write that fails (a disk error, not a stop) leaves the journal: a read-only open reads
// the restored entries and writes nothing, the next open that writes completes it.
TEST_F(LogRestore, AFailedWriteLeavesTheJournalWhichReadersReadAndTheNextOpenCompletes) {
    const std::string old = logWithRecords(kManyRecords);
    const std::string restored = otherLog(4);
    writeFileBytes(log, old);
    auto plan = std::make_shared<FaultPlan>();
    plan->partialNthWrite(1, 100);
    const RestoreOutcome outcome =
        restoreKeptCopy(log, copyNamed(restored), std::make_shared<FaultInjectingOpener>(plan));
    EXPECT_EQ(outcome.failure, RestoreFailure::WriteFailed);
    ASSERT_TRUE(restorePending(log));
    const std::string mixed = readFileBytes(log);
    EXPECT_NE(mixed, old);
    EXPECT_NE(mixed, restored);

    {
        FuelLogStore reader;
        ASSERT_TRUE(reader.open(log, OpenMode::ReadOnly));
        EXPECT_EQ(reader.recordCount(), 4);
        reader.close(log);
    }
    EXPECT_EQ(readFileBytes(log), mixed) << "a read-only open wrote";
    EXPECT_TRUE(restorePending(log));
    openNormally();
    EXPECT_EQ(readFileBytes(log), restored);
    EXPECT_FALSE(restorePending(log));
}

}  // namespace
}  // namespace tankora
