#include "log/log_follower.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "log/log_refresh.h"
#include "log/test_log_file.h"
#include "support/fake_toolkit.h"
#include "support/fake_watched_file.h"
#include "support/foreign_lock.h"

namespace tankora::testing {
namespace {

constexpr double kMarch7 = 38418.0;  // 2005-03-07

std::vector<FuelRecord> fills(int count, double firstOdometer) {
    std::vector<FuelRecord> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(entry(kMarch7 + 7 * i, firstOdometer + 500 * i, 40, 300));
    return entries;
}

// File timestamps move with the kernel's coarse clock: a change right after another may
// keep its time, so a test waits a tick before a change it wants seen by its stamp.
void nextClockTick() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

class LogFollowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.add(fills(3, 1000));
        refreshLog(log.path(), store, window, messages);
        ASSERT_TRUE(follower.follow(log.path(), window));
        nextClockTick();
    }
    // Another program appends through a store of its own (its own open file description).
    void anotherProgramAppends(int count) {
        log.add(fills(count, 5000));
        nextClockTick();
    }

    TestLogFile log;
    FuelLogStore store;
    FakeMainWindow window;
    FakeMessageBoxes messages;
    FakeWatchedFile watchedFile;
    LogFollower follower{store, watchedFile};
};

TEST_F(LogFollowerTest, FollowsTheLogAndItsPath) {
    EXPECT_EQ(watchedFile.path, log.path());
    EXPECT_EQ(watchedFile.watches, 1);
}

TEST_F(LogFollowerTest, AnotherProgramsChangeShowsInTheListAndTheFigures) {
    const std::string distanceBefore = window.labels[0].text();
    anotherProgramAppends(2);
    watchedFile.fire();
    EXPECT_EQ(follower.refreshCount(), 1);
    ASSERT_EQ(window.list.rowCount(), 5);
    EXPECT_EQ(window.list.cellText(4, 0), "5");
    EXPECT_NE(window.labels[0].text(), distanceBefore);
    // The eight figures are those of the file as it is now.
    FakeMainWindow fresh;
    refreshLog(log.path(), store, fresh, messages);
    for (int label = 0; label < 8; ++label)
        EXPECT_EQ(window.labels[label].text(), fresh.labels[label].text());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(store.isOpen());
}

// The watch also fires for what the follower's own refresh wrote, and for every change in
// the folder: over a second of such notices the list is rebuilt once and the log not touched.
TEST_F(LogFollowerTest, NoticesOfItsOwnRefreshNeverRefreshAgain) {
    anotherProgramAppends(1);
    watchedFile.fire();
    ASSERT_EQ(follower.refreshCount(), 1);
    const std::string bytes = log.bytes();
    const FileStamp stamp = fileStampOf(log.path());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int notices = 0;
    while (std::chrono::steady_clock::now() < end) {
        watchedFile.fire();
        ++notices;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(notices, 10);
    EXPECT_EQ(follower.refreshCount(), 1);
    EXPECT_EQ(log.bytes(), bytes);
    EXPECT_EQ(fileStampOf(log.path()), stamp);
}

TEST_F(LogFollowerTest, IdleWindowNeitherRefreshesNorWrites) {
    const std::string bytes = log.bytes();
    const FileStamp stamp = fileStampOf(log.path());
    for (int i = 0; i < 10; ++i) watchedFile.fire();
    EXPECT_EQ(follower.refreshCount(), 0);
    EXPECT_EQ(log.bytes(), bytes);
    EXPECT_EQ(fileStampOf(log.path()), stamp);
}

TEST_F(LogFollowerTest, TheProgramsOwnChangeRefreshesNothingMore) {
    follower.runOwnCommand([&] {
        // A command writes and refreshes the list itself.
        ASSERT_TRUE(store.open(log.path()));
        ASSERT_TRUE(store.addRecord(fieldValuesOf(entry(kMarch7 + 30, 9000, 40, 300))));
        store.close(log.path());
        refreshLog(log.path(), store, window, messages);
    });
    watchedFile.fire();
    EXPECT_EQ(follower.refreshCount(), 0);
    EXPECT_EQ(window.list.rowCount(), 4);
}

TEST_F(LogFollowerTest, ACommandThatChangedNothingLeavesAnotherProgramsChangeToShow) {
    anotherProgramAppends(1);
    follower.runOwnCommand([] {});  // a dialog cancelled while the other program wrote
    watchedFile.fire();
    EXPECT_EQ(follower.refreshCount(), 1);
    EXPECT_EQ(window.list.rowCount(), 4);
}

// A second window's refreshes: answering them with refreshes that write would set the two
// windows answering each other for ever.
TEST_F(LogFollowerTest, TheSameBytesWrittenAgainRefreshNothing) {
    FakeMainWindow secondWindow;
    FakeMessageBoxes secondMessages;
    FuelLogStore secondStore;
    const std::string bytes = log.bytes();
    for (int round = 0; round < 5; ++round) {
        refreshLog(log.path(), secondStore, secondWindow, secondMessages);
        nextClockTick();
        watchedFile.fire();
    }
    EXPECT_EQ(follower.refreshCount(), 0);
    EXPECT_EQ(log.bytes(), bytes);
    // A real change after them is still shown.
    anotherProgramAppends(1);
    watchedFile.fire();
    EXPECT_EQ(follower.refreshCount(), 1);
    EXPECT_EQ(window.list.rowCount(), 4);
}

TEST_F(LogFollowerTest, AFileReplacedByARenameIsShownEachTime) {
    for (int count : {1, 6}) {
        TestLogFile replacement;
        replacement.add(fills(count, 20000));
        ASSERT_EQ(std::rename(replacement.path().c_str(), log.path().c_str()), 0);
        watchedFile.fire();
        ASSERT_EQ(window.list.rowCount(), count);
        EXPECT_EQ(window.list.cellText(0, 2), "20000\xb9\xab\xc0\xef");  // 公里
    }
    EXPECT_EQ(follower.refreshCount(), 2);
}

TEST_F(LogFollowerTest, ALogThatIsGoneForNowChangesNothingAndShowsNoBox) {
    ASSERT_EQ(std::remove(log.path().c_str()), 0);
    watchedFile.fire();
    EXPECT_EQ(window.list.rowCount(), 3);
    EXPECT_EQ(follower.refreshCount(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LogFollowerTest, ABusyLogIsTriedAgainLaterWithoutABox) {
    anotherProgramAppends(1);
    {
        ForeignLock lock(log.path());
        watchedFile.fire();
        EXPECT_EQ(window.list.rowCount(), 3);
        EXPECT_EQ(watchedFile.checksAskedFor, 1);
        EXPECT_EQ(follower.refreshCount(), 0);
    }
    watchedFile.fire();  // the check asked for
    EXPECT_EQ(window.list.rowCount(), 4);
    EXPECT_EQ(watchedFile.checksAskedFor, 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LogFollowerTest, ALogBusyForLongIsLeftToTheNextNotice) {
    anotherProgramAppends(1);
    ForeignLock lock(log.path());
    for (int i = 0; i < LogFollower::kBusyRetries + 5; ++i) watchedFile.fire();
    EXPECT_EQ(watchedFile.checksAskedFor, LogFollower::kBusyRetries);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LogFollowerTest, TheSelectedRowStaysWithinTheRows) {
    window.list.selectRow(2);
    anotherProgramAppends(2);
    watchedFile.fire();
    EXPECT_EQ(window.list.selectedRow(), 2);

    window.list.selectRow(4);
    TestLogFile replacement;
    replacement.add(fills(2, 1000));
    ASSERT_EQ(std::rename(replacement.path().c_str(), log.path().c_str()), 0);
    watchedFile.fire();
    EXPECT_EQ(window.list.selectedRow(), 1);
}

TEST(FileStampTest, TellsWritesRenamesAndMissingFilesApart) {
    TestLogFile log;
    const FileStamp first = fileStampOf(log.path());
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(fileStampOf(log.path()), first);
    nextClockTick();
    log.add(fills(1, 1000));
    const FileStamp written = fileStampOf(log.path());
    EXPECT_NE(written, first);
    TestLogFile other;
    ASSERT_EQ(std::rename(other.path().c_str(), log.path().c_str()), 0);
    EXPECT_NE(fileStampOf(log.path()).inode, written.inode);
    EXPECT_FALSE(fileStampOf(log.path() + ".missing").exists);
}

}  // namespace
}  // namespace tankora::testing
