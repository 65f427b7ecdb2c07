#include "ui/qt_watched_file.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace tankora::testing {
namespace {

void writeBytes(const std::string& path, const std::string& bytes, std::ios::openmode mode) {
    std::ofstream file(path, std::ios::binary | mode);
    file << bytes;
}

class QtWatchedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeBytes(path, "log", std::ios::trunc);
        ASSERT_TRUE(watched.watch(path, [this] { ++calls; }));
    }

    // Runs the event loop until `count` calls have come or `ms` have passed; the time taken.
    qint64 waitForCalls(int count, int ms = 1000) {
        QElapsedTimer clock;
        clock.start();
        while (calls < count && clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return clock.elapsed();
    }
    // Runs the event loop for `ms` whatever comes.
    void runFor(int ms) {
        const int before = calls;
        waitForCalls(before + 1000, ms);
    }

    TempFolder folder{"tankora-watch"};
    std::string path = folder.file("car.mdb");
    QtWatchedFile watched;
    int calls = 0;
};

TEST_F(QtWatchedFileTest, AWriteIsNoticedWithinASecond) {
    writeBytes(path, "more", std::ios::app);
    waitForCalls(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(QtWatchedFileTest, ABurstOfAThousandWritesGivesOneCall) {
    for (int i = 0; i < 1000; ++i) writeBytes(path, "x", std::ios::app);
    waitForCalls(1);
    runFor(2 * QtWatchedFile::kSettleMs);
    EXPECT_EQ(calls, 1);
}

TEST_F(QtWatchedFileTest, AReplacementByRenameIsNoticedAndWatchedInTurn) {
    for (int round = 1; round <= 2; ++round) {
        const std::string beside = folder.file("car.mdb.new");
        writeBytes(beside, "replacement", std::ios::trunc);
        ASSERT_EQ(std::rename(beside.c_str(), path.c_str()), 0);
        waitForCalls(2 * round - 1);
        ASSERT_EQ(calls, 2 * round - 1) << "rename " << round;
        runFor(2 * QtWatchedFile::kSettleMs);
        // The new file itself is watched: a write inside it, which leaves the folder as it
        // is, is noticed too.
        writeBytes(path, "more", std::ios::app);
        waitForCalls(2 * round);
        ASSERT_EQ(calls, 2 * round) << "write after rename " << round;
    }
}

TEST_F(QtWatchedFileTest, ACheckAskedForComesOnce) {
    watched.checkAgainLater();
    watched.checkAgainLater();
    waitForCalls(1);
    runFor(2 * QtWatchedFile::kSettleMs);
    EXPECT_EQ(calls, 1);
}

TEST_F(QtWatchedFileTest, AMissingFolderCannotBeWatched) {
    QtWatchedFile other;
    EXPECT_FALSE(other.watch(folder.file("no-such-folder/car.mdb"), [] {}));
}

TEST(QtWatchedFolderTest, AFileWrittenAndRenamedIntoTheFolderIsNoticedOnce) {
    TempFolder folder{"tankora-watch-folder"};
    const std::string watchedFolder = folder.file("Tankora");
    std::filesystem::create_directory(watchedFolder);
    QtWatchedFolder watched;
    int calls = 0;
    ASSERT_TRUE(watched.watch(watchedFolder, [&] { ++calls; }));
    // Runs the event loop until `count` calls have come, then a while longer, so that a
    // second call from the same burst would be counted too.
    auto waitForCalls = [&](int count) {
        QElapsedTimer clock;
        clock.start();
        while ((calls < count && clock.elapsed() < 1000) || clock.elapsed() < 3 * QtWatchedFile::kSettleMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    };

    // A sync tool writes under a temporary name, then renames: one call.
    writeBytes(watchedFolder + "/car.mdb.part", "copy", std::ios::trunc);
    std::filesystem::rename(watchedFolder + "/car.mdb.part", watchedFolder + "/car (conflicted copy).mdb");
    waitForCalls(1);
    EXPECT_EQ(calls, 1);

    writeBytes(watchedFolder + "/car.sync-conflict.mdb", "another", std::ios::trunc);
    waitForCalls(2);
    EXPECT_EQ(calls, 2);
}

TEST(QtWatchedFolderTest, AMissingFolderCannotBeWatched) {
    TempFolder folder{"tankora-watch-folder"};
    QtWatchedFolder watched;
    EXPECT_FALSE(watched.watch(folder.file("no-such-folder"), [] {}));
}

}  // namespace
}  // namespace tankora::testing
