/*
 * Checks how conflict copies that sync tools leave are recognised, found beside a log and moved
 * away. readConflictCopyName matches a file name against each tool's pattern, built from the log's
 * own base name and extension, and returns the tool with the time the name carries.
 * findConflictCopies lists the matching regular files in the log's folder. keepByMoving moves one
 * copy into a backups folder beside the log and reports the result as a KeptCopy. The tests use
 * real folders from TempDir, including a directory, a symlink and a FIFO under matching names.
 */
#include "store/conflict_copies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "log_image.h"
#include "store/kept_copies.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;
using test::logWithRecords;
using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;

// One candidate file name read against one log name; time is the text expected back and stays
// empty when nothing should match.
struct NameCase {
    const char* log;
    const char* name;
    std::optional<SyncTool> tool;  // none: not a conflict copy
    const char* time;
};

// Times come back with dashes and colons, or as the date alone where the pattern holds no time.
// Impossible dates or times, a wrong case in the base name or extension, a suffix after the
// extension and doubled or missing spaces all reject a name.
const NameCase kNameCases[] = {
    // Each tool's pattern, with the time the name says.
    {"car.mdb", "car.sync-conflict-20240307-130509-ABCDEF7.mdb", SyncTool::Syncthing, "2024-03-07 13:05:09"},
    {"car.mdb", "car (conflicted copy 2024-03-07 130509).mdb", SyncTool::Nextcloud, "2024-03-07 13:05:09"},
    {"car.mdb", "car (conflicted copy alice 2024-03-07 130509).mdb", SyncTool::Nextcloud,
     "2024-03-07 13:05:09"},
    {"car.mdb", "car (Li Wei's conflicted copy 2024-03-07).mdb", SyncTool::Dropbox, "2024-03-07"},
    {"car.mdb", "car (LAPTOP-9\xe2\x80\x99s conflicted copy 2024-02-29).mdb", SyncTool::Dropbox,
     "2024-02-29"},
    {"car.mdb", "car (SFConflict li@example.com 2024-03-07-13-05-09).mdb", SyncTool::Seafile,
     "2024-03-07 13:05:09"},
    // The log's own name decides, whatever it is.
    {"my car.log.mdb", "my car.log.sync-conflict-20231231-235959-Z234567.mdb", SyncTool::Syncthing,
     "2023-12-31 23:59:59"},
    {"\xe8\xbd\xa6.mdb", "\xe8\xbd\xa6 (conflicted copy 2000-02-29 000000).mdb", SyncTool::Nextcloud,
     "2000-02-29 00:00:00"},
    {"car", "car (SFConflict a@b 2024-01-01-00-00-00)", SyncTool::Seafile, "2024-01-01 00:00:00"},
    // Near misses: the log itself, its kept copies and files that only look alike.
    {"car.mdb", "car.mdb", std::nullopt, ""},
    {"car.mdb", "car.mdb.bak", std::nullopt, ""},
    {"car.mdb", "car-20240307-130509-123-daily.mdb", std::nullopt, ""},
    {"car.mdb", "bus.sync-conflict-20240307-130509-ABCDEF7.mdb", std::nullopt, ""},
    {"car.mdb", "Car.sync-conflict-20240307-130509-ABCDEF7.mdb", std::nullopt, ""},
    {"car.mdb", "cars.sync-conflict-20240307-130509-ABCDEF7.mdb", std::nullopt, ""},
    {"car.mdb", "car.sync-conflict-20240307-130509-ABCDEF7.mdb.tmp", std::nullopt, ""},
    {"car.mdb", "car.sync-conflict-20240307-130509-ABCDEF7.MDB", std::nullopt, ""},
    {"car.mdb", "car.sync-conflict-20240307-130509-ABCDEF7.csv", std::nullopt, ""},
    {"car.mdb", ".syncthing.car.sync-conflict-20240307-130509-ABCDEF7.mdb.tmp", std::nullopt, ""},
    {"car.mdb", "car.sync-conflict-20240307-130509.mdb", std::nullopt, ""},          // no device
    {"car.mdb", "car.sync-conflict-20240307-130509-abcdef7.mdb", std::nullopt, ""},  // not base32
    {"car.mdb", "car.sync-conflict-20240307-130509-ABCDEF78.mdb", std::nullopt, ""},
    {"car.mdb", "car.sync-conflict-20241307-130509-ABCDEF7.mdb", std::nullopt, ""},  // month 13
    {"car.mdb", "car.sync-conflict-20230229-130509-ABCDEF7.mdb", std::nullopt, ""},  // not a leap year
    {"car.mdb", "car.sync-conflict-20240307-240000-ABCDEF7.mdb", std::nullopt, ""},  // hour 24
    {"car.mdb", "car.sync-conflict-2024037-130509-ABCDEF7.mdb", std::nullopt, ""},
    {"car.mdb", "car (conflicted copy 2024-03-07).mdb", std::nullopt, ""},  // no time
    {"car.mdb", "car (conflicted copy 2024-03-07 13:05:09).mdb", std::nullopt, ""},
    {"car.mdb", "car (conflicted copy 2024-03-32 130509).mdb", std::nullopt, ""},
    {"car.mdb", "car (conflicted copy  2024-03-07 130509).mdb", std::nullopt, ""},
    {"car.mdb", "car(conflicted copy 2024-03-07 130509).mdb", std::nullopt, ""},
    {"car.mdb", "car (conflicted copy 2024-03-07 130509)", std::nullopt, ""},
    {"car.mdb", "car (conflicted copy 2024-03-07 136009).mdb", std::nullopt, ""},  // minute 60
    {"car.mdb", "car (conflicted copy 2024-03-07 130509).mdb (1)", std::nullopt, ""},
    {"car.mdb", "car ('s conflicted copy 2024-03-07).mdb", std::nullopt, ""},  // nobody's
    {"car.mdb", "car (Li's conflicted copy 2024-03-07 130509).mdb", std::nullopt, ""},
    {"car.mdb", "car (Li's conflicted copy 2024-00-07).mdb", std::nullopt, ""},
    {"car.mdb", "car (old) (Li's conflicted copy 2024-03-07).mdb", std::nullopt, ""},
    {"car.mdb", "car (Li's conflicted copy 2024-03-07) (1).mdb", std::nullopt, ""},
    {"car.mdb", "car (SFConflict 2024-03-07-13-05-09).mdb", std::nullopt, ""},  // no address
    {"car.mdb", "car (SFConflict li @example.com 2024-03-07-13-05-09).mdb", std::nullopt, ""},
    {"car.mdb", "car (SFConflict li@example.com 2024-03-07 13-05-09).mdb", std::nullopt, ""},
    {"car.mdb", "car (SFConflict li@example.com 2024-03-07-13-05-60).mdb", std::nullopt, ""},
    {"car.mdb", "car (sfconflict li@example.com 2024-03-07-13-05-09).mdb", std::nullopt, ""},
    {"car.mdb", "car ().mdb", std::nullopt, ""},
    {"car.mdb", "", std::nullopt, ""},
    {"", "car.sync-conflict-20240307-130509-ABCDEF7.mdb", std::nullopt, ""},
};

TEST(ConflictCopyNameTest, EachToolsPatternIsReadAndNearMissesAreNot) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(std::string(c.log) + " / " + c.name);
        const std::optional<ConflictCopyName> name = readConflictCopyName(c.name, c.log);
        // ASSERT rather than EXPECT, so a name matched against an expected nullopt stops before
        // *c.tool is read.
        ASSERT_EQ(name.has_value(), c.tool.has_value());
        if (!name) continue;
        EXPECT_EQ(name->tool, *c.tool);
        EXPECT_EQ(name->time, c.time);
    }
}

TEST(ConflictCopyNameTest, AnyNameOfAnyLengthIsReadWithoutFault) {
    // Every cut of every pattern: each prefix is a name too, and none may be read past its end.
    for (const NameCase& c : kNameCases) {
        const std::string full = c.name;
        for (std::size_t length = 0; length <= full.size(); ++length) {
            const std::optional<ConflictCopyName> name = readConflictCopyName(full.substr(0, length), c.log);
            // Only strict prefixes of matching names must fail. A near miss such as a full match
            // followed by " (1)" has a matching prefix, so for those cases the call is only
            // required to run without fault.
            if (length < full.size() && c.tool) {
                EXPECT_FALSE(name.has_value()) << full.substr(0, length);
            }
        }
    }
}

TEST(FindConflictCopiesTest, OnlyRegularFilesBesideTheLogCount) {
    TempDir dir;
    TempDir elsewhere;
    // The folder holds the log, two matching regular files and decoys: a kept .bak, another log's
    // copy, a directory, a symlink and a FIFO under matching names, and a matching copy inside a
    // subfolder.
    const std::string log = dir.file("car.mdb");
    writeFileBytes(log, logWithRecords(1));
    writeFileBytes(dir.file("car.sync-conflict-20240307-130509-ABCDEF7.mdb"), logWithRecords(2));
    // Its bytes are not a log, yet it is found: the name alone decides.
    writeFileBytes(dir.file("car (Li's conflicted copy 2024-03-07).mdb"), "anything");
    writeFileBytes(dir.file("car.mdb.bak"), logWithRecords(1));
    writeFileBytes(dir.file("bus (conflicted copy 2024-03-07 130509).mdb"), logWithRecords(1));
    fs::create_directory(dir.path() / "car (conflicted copy 2024-03-07 130509).mdb");
    writeFileBytes(elsewhere.file("car.mdb"), logWithRecords(3));
    // The link leads to a real log elsewhere, yet it is left out.
    fs::create_symlink(elsewhere.file("car.mdb"), dir.file("car (SFConflict a@b 2024-03-07-13-05-09).mdb"));
    // A named pipe under a matching name; opening it to read would block with no writer, so it has
    // to be passed over without being read.
    ASSERT_EQ(::mkfifo(dir.file("car.sync-conflict-20240308-130509-ABCDEF7.mdb").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "backups");
    writeFileBytes((dir.path() / "backups" / "car.sync-conflict-20240101-000000-ABCDEF7.mdb").string(),
                   logWithRecords(1));

    const std::vector<ConflictCopy> copies = findConflictCopies(log);

    // Only the two regular files count, and in this order: the name with a space after the base
    // name comes first.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].path, dir.file("car (Li's conflicted copy 2024-03-07).mdb"));
    EXPECT_EQ(copies[0].fileName, "car (Li's conflicted copy 2024-03-07).mdb");
    EXPECT_EQ(copies[0].name.tool, SyncTool::Dropbox);
    EXPECT_EQ(copies[1].path, dir.file("car.sync-conflict-20240307-130509-ABCDEF7.mdb"));
    EXPECT_EQ(copies[1].name.tool, SyncTool::Syncthing);
}

TEST(FindConflictCopiesTest, AFolderThatCannotBeReadHasNone) {
    TempDir dir;
    // A folder that does not exist and an empty path both give an empty list rather than an error.
    EXPECT_TRUE(findConflictCopies(dir.file("gone/car.mdb")).empty());
    EXPECT_TRUE(findConflictCopies("").empty());
}

TEST(KeepByMovingTest, TheCopyMovesIntoBackupsUnderItsOwnNameAndNeverOverANameTaken) {
    TempDir dir;
    const std::string log = dir.file("car.mdb");
    writeFileBytes(log, logWithRecords(1));
    // The copy goes into backups beside the log under its own name; a taken name gets -2, then -3,
    // before the extension.
    const std::string name = "car (conflicted copy 2024-03-07 130509).mdb";
    const fs::path backups = dir.path() / "backups";

    struct Move {
        const char* bytes;
        const char* expectedName;
    };
    // The folder is made by the first move; later copies of the same name get a suffix.
    const Move moves[] = {
        {"first", "car (conflicted copy 2024-03-07 130509).mdb"},
        {"second", "car (conflicted copy 2024-03-07 130509)-2.mdb"},
        {"third", "car (conflicted copy 2024-03-07 130509)-3.mdb"},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.expectedName);
        // The same name is rewritten with new bytes before each move, so each move meets all the
        // earlier ones already in backups.
        writeFileBytes(dir.file(name), move.bytes);
        const KeptCopy moved = keepByMoving(log, dir.file(name));
        EXPECT_TRUE(moved.made);
        EXPECT_EQ(moved.failure, KeptCopyFailure::None);
        EXPECT_EQ(moved.path, (backups / move.expectedName).string());
        EXPECT_FALSE(fs::exists(dir.file(name)));
        EXPECT_EQ(readFileBytes(moved.path), move.bytes);
    }
    // The first moved file still holds its own bytes, so no later move replaced it.
    EXPECT_EQ(readFileBytes((backups / moves[0].expectedName).string()), "first");
}

TEST(KeepByMovingTest, NothingMovesWhenBackupsIsAFileOrTheCopyIsGone) {
    TempDir dir;
    const std::string log = dir.file("car.mdb");
    writeFileBytes(log, logWithRecords(1));
    const std::string copy = dir.file("car.sync-conflict-20240307-130509-ABCDEF7.mdb");
    writeFileBytes(copy, "copy");
    // A plain file named backups stands where the folder would go.
    writeFileBytes(dir.file("backups"), "a file");

    const KeptCopy refused = keepByMoving(log, copy);
    EXPECT_FALSE(refused.made);
    EXPECT_EQ(refused.failure, KeptCopyFailure::BackupsNotAFolder);
    // Both the copy and the blocking file keep their bytes.
    EXPECT_EQ(readFileBytes(copy), "copy");
    EXPECT_EQ(readFileBytes(dir.file("backups")), "a file");

    fs::remove(dir.file("backups"));
    fs::remove(copy);
    // With the file gone the folder could now be made, but the copy no longer exists, which gives
    // the general Failed.
    const KeptCopy gone = keepByMoving(log, copy);
    EXPECT_FALSE(gone.made);
    EXPECT_EQ(gone.failure, KeptCopyFailure::Failed);
}

}  // namespace
}  // namespace tankora
