/*
 * Tests the POSIX log file opener on a real temporary car.mdb: reads and writes at offsets, length
 * changes and sync, writes that must fall inside the file's current end, which paths it opens and
 * how it tells files apart, and byte-range locks between two open descriptions. Each test writes
 * the file with the fixture's put, works through the opened LogFile and checks the bytes on disk
 * with bytes().
 */
#include "store/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "store/log_image.h"

namespace tankora {
namespace {

class PosixLogFile : public test::LogFileTest {
protected:
    // Each test gets a fresh opener from its fixture instance.
    std::shared_ptr<LogFileOpener> opener = posixLogFileOpener();
};

TEST_F(PosixLogFile, ReadsAndWritesAtOffsetsAndReportsTheEndOfTheFile) {
    put("0123456789");
    std::unique_ptr<LogFile> file = opener->open(path);
    ASSERT_NE(file, nullptr);
    char buffer[8] = {};
    // Asking for 8 bytes at offset 6 of a 10-byte file returns the 4 that remain; at offset 10 it
    // returns 0, and a negative offset returns -1.
    EXPECT_EQ(file->readAt(6, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file->readAt(10, buffer, sizeof buffer), 0);
    EXPECT_EQ(file->readAt(-1, buffer, 1), -1);
    // Writing at 12 leaves a gap after the 10 digits and makes the length 14; cutting to 11 keeps
    // the digits and one zero byte of that gap, as the check after closing shows.
    EXPECT_TRUE(file->writeAt(12, "AB", 2));
    EXPECT_FALSE(file->writeAt(-4, "AB", 2));
    EXPECT_EQ(file->length(), 14);
    EXPECT_TRUE(file->setLength(11));
    EXPECT_FALSE(file->setLength(-1));
    EXPECT_TRUE(file->sync());
    file.reset();
    EXPECT_EQ(bytes(), std::string("0123456789\0", 11));
}

TEST_F(PosixLogFile, WritesInsideNeverLengthenTheFileAndSeeItGrowOrShrinkElsewhere) {
    put("0123456789");
    const auto file = opener->open(path);
    const auto other = opener->open(path);
    ASSERT_TRUE(file && other);
    EXPECT_EQ(file->writeInside(8, "AB", 2), InsideWrite::Written);
    // The whole write must end inside the file: 9 + 2 = 11 passes the end at 10, and an empty
    // write at 10 counts as outside too.
    EXPECT_EQ(file->writeInside(9, "CD", 2), InsideWrite::Outside) << "one byte past the end";
    EXPECT_EQ(file->writeInside(10, "", 0), InsideWrite::Outside) << "at the end";
    EXPECT_EQ(file->writeInside(-1, "E", 1), InsideWrite::Outside);
    EXPECT_EQ(bytes(), "01234567AB");
    ASSERT_TRUE(other->writeAt(10, "xyz", 3));  // another description appends
    // The other description grew the file to 13, so offset 11 is now inside for this one; the end
    // is seen without reopening.
    EXPECT_EQ(file->writeInside(11, "F", 1), InsideWrite::Written);
    ASSERT_TRUE(other->setLength(4));  // and cuts, as another process's purge does
    // After the cut to 4, offset 5 is outside and nothing is written.
    EXPECT_EQ(file->writeInside(5, "G", 1), InsideWrite::Outside) << "seen without a read in between";
    EXPECT_EQ(bytes(), "0123");
}

TEST_F(PosixLogFile, OpensOnlyExistingRegularFilesAndTellsThemApart) {
    // A missing file is refused and not created; a directory and a device are refused as well.
    EXPECT_EQ(opener->open(path), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(opener->open(dir.path().string()), nullptr);
    EXPECT_EQ(opener->open("/dev/null"), nullptr);
    put("a");
    test::writeFileBytes(dir.file("other"), "b");
    const auto first = opener->open(path);
    // The same file reached through another path has the same identity.
    const auto again = opener->open(dir.file("./car.mdb"));
    const auto other = opener->open(dir.file("other"));
    ASSERT_TRUE(first && again && other);
    EXPECT_EQ(first->identity(), again->identity());
    EXPECT_FALSE(first->identity() == other->identity());
}

TEST_F(PosixLogFile, LocksOfTwoDescriptionsInOneProcessConflict) {
    put(std::string(100, '\0'));
    const auto first = opener->open(path);
    const auto second = opener->open(path);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->lock(0, 0x7FFFFFFF), LockResult::Granted);
    EXPECT_EQ(second->lock(16, 1), LockResult::Refused);
    first->unlock(0, 0x7FFFFFFF);
    EXPECT_EQ(second->lock(16, 1), LockResult::Granted);
    // The whole-range lock overlaps byte 16, which the second description holds, so it is refused;
    // byte 17 is free.
    EXPECT_EQ(first->lock(0, 0x7FFFFFFF), LockResult::Refused);
    EXPECT_EQ(first->lock(17, 1), LockResult::Granted);
    EXPECT_EQ(first->lock(std::int64_t{1} << 62, 1), LockResult::Granted) << "far offsets are fine";
}

}  // namespace
}  // namespace tankora
