/*
 * Checks low-level file helpers. createNewFile writes only when nothing is at the path, and
 * readWholeFile tells a missing path from one that exists but cannot be read. replaceFile swaps a
 * file's bytes, follows symbolic links and leaves no temporary file, and createFolderTree makes
 * nested folders. Each test works in its own temporary home and checks the folder listing
 * afterwards to prove no stray files remain. The last test calls the helpers on a FIFO, a socket
 * and a device in a child process with a time limit, so a call that blocks fails the test instead
 * of hanging it.
 */
#include "locations/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/in_child.h"
#include "support/temp_home.h"

namespace tankora {
namespace {

using testing::readFileBytes;
using testing::TempHome;
using testing::writeFileBytes;

// Names come in directory iteration order, so tests compare whole lists only when one name is
// expected and compare sizes otherwise.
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
    // An existing empty file still counts as present, so the write is refused and the file stays
    // empty.
    writeFileBytes(path, "");
    EXPECT_FALSE(createNewFile(path, "third"));
    EXPECT_EQ(readFileBytes(path), "");
    EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"car.mdb"});
    EXPECT_FALSE(createNewFile(home.path() + "/missing/car.mdb", "x"));
}

TEST(CreateNewFile, LeavesTheFolderUntouchedWhenTheFileExists) {
    TempHome home;
    const std::string path = home.path() + "/car.mdb";
    writeFileBytes(path, "log");
    const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    // The folder's modification time is set far back. Creating and removing any file in the folder
    // would change that time, so an unchanged time shows the call checked before touching the
    // folder.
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
    // The embedded NUL shows the bytes are read by length, not as a C string.
    EXPECT_EQ(read.bytes, std::string("a\0b", 3));
    EXPECT_EQ(readWholeFile(home.path() + "/none").outcome, ReadOutcome::Missing);
    // A path that goes through a regular file as if it were a folder counts as missing. The folder
    // itself exists but cannot be read as a file, so it fails instead.
    EXPECT_EQ(readWholeFile(home.path() + "/f/below").outcome, ReadOutcome::Missing);
    EXPECT_EQ(readWholeFile(home.path()).outcome, ReadOutcome::Failed);
}

TEST(ReplaceFile, SwapsTheBytesAndLeavesNoTemporaryFile) {
    TempHome home;
    std::string path = home.path() + "/settings";
    ASSERT_TRUE(replaceFile(path, "one"));
    // Two writes in a row cover both creating the file and replacing it.
    ASSERT_TRUE(replaceFile(path, "two"));
    EXPECT_EQ(readFileBytes(path), "two");
    EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"settings"});
    EXPECT_FALSE(replaceFile(home.path() + "/missing/settings", "x"));
}

TEST(ReplaceFile, ThroughASymbolicLinkReplacesItsTargetAndTheLinkStays) {
    TempHome home;
    namespace fs = std::filesystem;
    const std::string links = home.path() + "/links";
    const std::string targets = home.path() + "/targets";
    fs::create_directories(links);
    fs::create_directories(targets + "/deeper");
    writeFileBytes(targets + "/deeper/export.csv", "old");
    ::chmod((targets + "/deeper/export.csv").c_str(), 0640);
    struct Case {
        const char* name;
        std::string link;  // made to point at `points`
        std::string points;
        std::string target;  // the file that gets the bytes
    };
    const Case cases[] = {
        {"absolute", links + "/abs.csv", targets + "/deeper/export.csv", targets + "/deeper/export.csv"},
        {"relative to the link's folder", links + "/rel.csv", "../targets/deeper/export.csv",
         targets + "/deeper/export.csv"},
        {"a link to a link", links + "/chain.csv", "abs.csv", targets + "/deeper/export.csv"},
        {"a target not there yet", links + "/new.csv", "../targets/new.csv", targets + "/new.csv"},
    };
    // For every case the link must stay a link with its pointed-to text unchanged, and the bytes
    // must land in the file it resolves to. A relative link resolves against the link's own
    // folder, and a chain resolves through each link.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.points, c.link);
        const std::string bytes = std::string("written through ") + c.name;
        ASSERT_TRUE(replaceFile(c.link, bytes));
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.points);
        EXPECT_EQ(readFileBytes(c.target), bytes);
    }
    // The target was set to 0640 before the writes, so this shows that replacing through links
    // keeps the old permissions.
    EXPECT_EQ(fs::status(targets + "/deeper/export.csv").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file anywhere: each was renamed in the target's folder.
    EXPECT_EQ(namesIn(targets + "/deeper"), std::vector<std::string>{"export.csv"});
    // targets holds the deeper folder and new.csv, and links holds the four links made in the
    // loop.
    EXPECT_EQ(namesIn(targets).size(), 2u);
    EXPECT_EQ(namesIn(links).size(), 4u);

    // A loop of links names no file: nothing is written.
    fs::create_symlink("loop-b", links + "/loop-a");
    fs::create_symlink("loop-a", links + "/loop-b");
    // The two links point at each other, so resolving fails.
    EXPECT_FALSE(replaceFile(links + "/loop-a", "x"));
    // The count of six shows that only the two loop links were added, with no temporary file left.
    EXPECT_EQ(namesIn(links).size(), 6u);
}

TEST(CreateFolderTree, MakesEveryMissingLevel) {
    TempHome home;
    createFolderTree(home.path() + "/a/b/c/");
    EXPECT_TRUE(testing::isFolder(home.path() + "/a/b/c"));
    writeFileBytes(home.path() + "/file", "x");
    // The call reports nothing, so the test checks only that the blocking file kept its bytes.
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
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // Binding a Unix socket to a path leaves a socket file there for the helpers to meet.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const std::string& path : {fifo, socketPath, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        // Opening a FIFO can wait for the other end, so the calls run in a child under a time
        // limit. Every call must fail without waiting.
        testing::expectInChildWithin(10, [&] {
            return readWholeFile(path).outcome == ReadOutcome::Failed && !writeWholeFile(path, "x") &&
                   !replaceFile(path, "x") && !createNewFile(path, "x");
        });
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The path must still be the special file afterwards, so no replace or create put a
        // regular file in its place.
        EXPECT_FALSE(S_ISREG(info.st_mode)) << "still the special file it was";
    }
    ::close(listener);
}

}  // namespace
}  // namespace tankora
