/*
 * Checks the file helpers through what each leaves on disk: the bytes a path holds afterwards, the
 * names in its folder, the folder's modification time, and whether a FIFO, socket or device is
 * still the special file it was. Calls that touch special files run in a child with a time limit,
 * because opening a FIFO can wait for the other end.
 */
#include "app/whole_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/in_child.h"
#include "app/temp_home.h"

namespace tankora {
namespace {

using testing::readFileBytes;
using testing::writeFileBytes;
using testing::TempHome;

// Every name in the folder, in directory order; the tests compare lists of one name, so the order
// does not matter.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

TEST(CreateNewFile, WritesOnlyWhereNothingIs) {
    TempHome home;
    std::string path = home.path() + "/car.mdb";
    ASSERT_TRUE(createNewFile(path, "first"));
    EXPECT_EQ(readFileBytes(path), "first");
    EXPECT_FALSE(createNewFile(path, "second"));
    EXPECT_EQ(readFileBytes(path), "first");
    // An empty file still exists, so creation is refused even over zero bytes.
    writeFileBytes(path, "");
    EXPECT_FALSE(createNewFile(path, "third"));
    EXPECT_EQ(readFileBytes(path), "");
    EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"car.mdb"});
    // A missing parent folder is not created; the call fails.
    EXPECT_FALSE(createNewFile(home.path() + "/missing/car.mdb", "x"));
}

TEST(CreateNewFile, LeavesTheFolderUntouchedWhenTheFileExists) {
    TempHome home;
    const std::string path = home.path() + "/car.mdb";
    writeFileBytes(path, "log");
    // Both folder times are set to one fixed second; a file made and removed beside the log would
    // move the modification time on.
    const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, home.path().c_str(), longAgo, 0), 0);
    EXPECT_FALSE(createNewFile(path, "template"));
    struct stat folder {};
    ASSERT_EQ(::stat(home.path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mtim.tv_sec, 1000000000) << "no file was made and removed beside the log";
    EXPECT_EQ(readFileBytes(path), "log");
}

TEST(ReadWholeFile, TellsAMissingFileFromAnUnreadableOne) {
    TempHome home;
    writeFileBytes(home.path() + "/f", std::string("a\0b", 3));
    FileContents read = readWholeFile(home.path() + "/f");
    EXPECT_EQ(read.outcome, ReadOutcome::Read);
    EXPECT_EQ(read.bytes, std::string("a\0b", 3));
    EXPECT_EQ(readWholeFile(home.path() + "/none").outcome, ReadOutcome::Missing);
    // A path below a regular file counts as missing, like a path that does not exist.
    EXPECT_EQ(readWholeFile(home.path() + "/f/below").outcome, ReadOutcome::Missing);
    // A folder exists but cannot be read as a file, so it is Failed rather than Missing.
    EXPECT_EQ(readWholeFile(home.path()).outcome, ReadOutcome::Failed);
}

TEST(ReplaceFile, SwapsTheBytesAndLeavesNoTemporaryFile) {
    TempHome home;
    std::string path = home.path() + "/settings";
    ASSERT_TRUE(replaceFile(path, "one"));
    ASSERT_TRUE(replaceFile(path, "two"));
    EXPECT_EQ(readFileBytes(path), "two");
    // Only the target name remains, so no temporary file was left after either replacement.
    EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"settings"});
    EXPECT_FALSE(replaceFile(home.path() + "/missing/settings", "x"));
}

TEST(CreateFolderTree, MakesEveryMissingLevel) {
    TempHome home;
    createFolderTree(home.path() + "/a/b/c/");
    EXPECT_TRUE(testing::isFolder(home.path() + "/a/b/c"));
    writeFileBytes(home.path() + "/file", "x");
    // The failure is ignored, and the file standing where a folder would go keeps its bytes.
    createFolderTree(home.path() + "/file/d");  // ignored failure
    EXPECT_EQ(readFileBytes(home.path() + "/file"), "x");
}

// A FIFO, a socket or a device is neither read nor written, and nothing waits on it.
TEST(WholeFile, SpecialFilesCannotBeReadOrWritten) {
    TempHome home;
    const std::string fifo = home.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = home.path() + "/socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one byte short of the buffer, so the zeroed struct keeps the path terminated;
    // bind then makes the socket file.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const std::string& path : {fifo, socketPath, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        testing::expectInChildWithin(10, [&] {
            return readWholeFile(path).outcome == ReadOutcome::Failed && !writeWholeFile(path, "x") &&
                   !replaceFile(path, "x") && !createNewFile(path, "x");
        });
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode)) << "still the special file it was";
    }
    ::close(listener);
}

}  // namespace
}  // namespace tankora
