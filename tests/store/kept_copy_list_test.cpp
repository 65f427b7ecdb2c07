/*
 * Checks the listing of kept copies: listKeptCopies looks in the backups folder beside the log and
 * at conflict copies beside it. It returns one KeptCopyInfo per copy, newest first, with its tag,
 * stamp, readability, entry count, last entry date and whether it needs repair. Listing must not
 * change, add or remove any file, log included. keptCopyKindName turns a tag into its display
 * name.
 */
#include "store/kept_copy_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "log_image.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;
using test::logWithRecords;
using test::putInt32;
using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;

// Snapshots every file's name and bytes so the listing can be shown to be read-only by comparing
// before and after; it iterates without an error code, so it is only called on a folder that
// exists.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = readFileBytes(entry.path().string());
    return files;
}

TEST(KeptCopyListTest, ListsEveryCopyNewestFirstWithKindTimeEntriesAndLastDateReadingNothingElse) {
    TempDir dir;
    const std::string log = dir.file("car.mdb");
    writeFileBytes(log, logWithRecords(2));
    fs::create_directory(dir.path() / "backups");
    auto put = [&](const std::string& name, const std::string& bytes) {
        writeFileBytes((dir.path() / "backups" / name).string(), bytes);
    };
    // The stamp in each name is date-time-milliseconds; listing order and the shown time both come
    // from it, not from file times.
    put("car-20260102-080910-123-daily.mdb", logWithRecords(3));
    put("car-20260105-101112-000-before-purge.mdb", logWithRecords(5));
    put("car-20260105-101112-000-before-restore-2.mdb", logWithRecords(0));
    // A file that does not read as a log is still listed, as unreadable with no entries and no
    // last date.
    put("car-20251231-235959-999-before-import.mdb", "not a log at all");
    std::string damaged = logWithRecords(4);
    // The header now claims six records while only four are present; the expected row still has 4
    // entries, with needsRepair set, so the count comes from the records found.
    putInt32(damaged, test::kHeaderCountAt, 6);  // counts two records the file lacks
    put("car-20260103-000000-000-before-frobnicate.mdb", damaged);
    // A temporary copy, a foreign name and a near-miss suffix "-01" are all left out of the
    // listing.
    put("car-20260105-101112-000-before-purge.mdb.tmp-99999", logWithRecords(1));  // a copy being written
    put("notes.mdb", logWithRecords(1));
    put("car-20260105-101112-000-before-purge-01.mdb", logWithRecords(1));  // not a name the program makes
    const auto before = filesIn(dir.path() / "backups");

    const std::vector<KeptCopyInfo> copies = listKeptCopies(log);

    struct Expected {
        const char* name;
        const char* tag;
        const char* time;
        bool readable;
        int entries;
        double lastDate;  // 0: none
        bool needsRepair;
    };
    // Newest first: of the two copies stamped 10:11:12.000, the "-2" one is expected ahead of the
    // unsuffixed one; time drops the milliseconds, so "20260102-080910-123" shows as "2026-01-02
    // 08:09:10".
    const Expected expected[] = {
        {"car-20260105-101112-000-before-restore-2.mdb", "before-restore", "2026-01-05 10:11:12", true, 0, 0,
         false},
        {"car-20260105-101112-000-before-purge.mdb", "before-purge", "2026-01-05 10:11:12", true, 5, 39005,
         false},
        {"car-20260103-000000-000-before-frobnicate.mdb", "before-frobnicate", "2026-01-03 00:00:00", true, 4,
         39004, true},
        {"car-20260102-080910-123-daily.mdb", "daily", "2026-01-02 08:09:10", true, 3, 39003, false},
        {"car-20251231-235959-999-before-import.mdb", "before-import", "2025-12-31 23:59:59", false, 0, 0,
         false},
    };
    ASSERT_EQ(copies.size(), std::size(expected));
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(fs::path(copies[i].path).filename().string(), expected[i].name);
        EXPECT_EQ(copies[i].tag, expected[i].tag);
        EXPECT_EQ(copies[i].time, expected[i].time);
        EXPECT_EQ(copies[i].readable, expected[i].readable);
        EXPECT_EQ(copies[i].entries, expected[i].entries);
        EXPECT_EQ(copies[i].needsRepair, expected[i].needsRepair);
        // A lastDate of 0 in the table means the copy must report no last entry date at all.
        if (expected[i].lastDate == 0) {
            EXPECT_FALSE(copies[i].lastEntryDate.has_value());
        } else {
            ASSERT_TRUE(copies[i].lastEntryDate.has_value());
            EXPECT_EQ(*copies[i].lastEntryDate, expected[i].lastDate);
        }
    }
    // Comparing the whole snapshot catches a rewritten, added or removed file in backups.
    EXPECT_EQ(filesIn(dir.path() / "backups"), before) << "listing changed or added a file";
    EXPECT_EQ(readFileBytes(log), logWithRecords(2));
}

// Without a backups folder the list is empty, and listing must not create the folder.
TEST(KeptCopyListTest, NoFolderNoCopies) {
    TempDir dir;
    writeFileBytes(dir.file("car.mdb"), logWithRecords(1));
    EXPECT_TRUE(listKeptCopies(dir.file("car.mdb")).empty());
    EXPECT_FALSE(fs::exists(dir.path() / "backups"));
}

TEST(KeptCopyListTest, EveryKindTheProgramMakesHasAPlainChineseName) {
    const std::pair<const char*, const char*> names[] = {
        {"daily", "\xc3\xbf\xc8\xd5"},                          // 每日
        {"before-purge", "\xc9\xbe\xb3\xfd\xc7\xb0"},           // 删除前
        {"before-import", "\xb5\xbc\xc8\xeb\xc7\xb0"},          // 导入前
        {"before-repair", "\xd0\xde\xb8\xb4\xc7\xb0"},          // 修复前
        {"before-cut", "\xd0\xde\xb8\xb4\xc7\xb0"},             // 修复前
        {"before-restore", "\xbb\xd6\xb8\xb4\xc7\xb0"},         // 恢复前
        {"sync-conflict", "\xcd\xac\xb2\xbd\xb3\xe5\xcd\xbb"},  // 同步冲突
        {"before-other", "\xb8\xc4\xb6\xaf\xc7\xb0"},           // 改动前
    };
    // Each tag's display name is compared byte for byte; before-cut is expected to give the same
    // bytes as before-repair.
    for (const auto& [tag, name] : names) EXPECT_EQ(keptCopyKindName(tag), name) << tag;
}

// Conflict copies lying beside the log join the kept copies in one list ordered by their time.
TEST(KeptCopyListTest, ConflictCopiesBesideTheLogAreListedAmongTheKeptCopiesByTheirTime) {
    TempDir dir;
    const std::string log = dir.file("car.mdb");
    writeFileBytes(log, logWithRecords(2));
    fs::create_directory(dir.path() / "backups");
    writeFileBytes((dir.path() / "backups" / "car-20260102-080910-123-daily.mdb").string(),
                   logWithRecords(3));
    // The stamp in this sync-conflict name gives the time "2026-01-03 09:15:00".
    writeFileBytes(dir.file("car.sync-conflict-20260103-091500-ABCDEFG.mdb"), logWithRecords(4));
    writeFileBytes(dir.file("car (Li's conflicted copy 2026-01-01).mdb"), "torn");
    writeFileBytes(dir.file("car (conflicted copy 2026-01-01 1200).mdb"), logWithRecords(1));  // no copy

    const std::vector<KeptCopyInfo> copies = listKeptCopies(log);

    // Three entries: the sync-conflict copy, the daily copy, and the date-only conflicted copy;
    // the conflicted name carrying a time after the date is not listed.
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].path, dir.file("car.sync-conflict-20260103-091500-ABCDEFG.mdb"));
    EXPECT_EQ(copies[0].tag, "sync-conflict");
    EXPECT_EQ(copies[0].time, "2026-01-03 09:15:00");
    EXPECT_TRUE(copies[0].readable);
    EXPECT_EQ(copies[0].entries, 4);
    EXPECT_EQ(copies[1].tag, "daily");
    EXPECT_EQ(copies[2].path, dir.file("car (Li's conflicted copy 2026-01-01).mdb"));
    // A name with only a date shows only the date, and the copy is listed even though its bytes do
    // not read as a log.
    EXPECT_EQ(copies[2].time, "2026-01-01");
    EXPECT_FALSE(copies[2].readable);
}

}  // namespace
}  // namespace tankora
