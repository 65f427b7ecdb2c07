#include "store/kept_copies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "store/log_file_format.h"
#include "support/temp_folder.h"

namespace tankora {
namespace {

using testing::readFileBytes;
using testing::TempFolder;
using testing::writeFileBytes;
namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A log with some records' worth of varied bytes, larger than one plain-copy buffer.
std::string sampleLog(std::size_t records) {
    std::string bytes(emptyLogTemplate());
    for (std::size_t i = 0; i < records * kLogRecordLength; ++i)
        bytes += static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

// True when `name` has the shape of `pattern`, where each '#' stands for one digit.
bool nameFits(const std::string& name, const std::string& pattern) {
    if (name.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool fits = pattern[i] == '#' ? (name[i] >= '0' && name[i] <= '9') : name[i] == pattern[i];
        if (!fits) return false;
    }
    return true;
}

TEST(KeptCopiesTest, CopyLiesInBackupsBesideTheLogNamedByDateTimeAndReasonWithEqualBytes) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");
    const std::string bytes = sampleLog(3);
    writeFileBytes(log, bytes);

    const KeptCopy before = keepCopy(log, KeptCopyKind::BeforeChange, "Purge!");
    const KeptCopy daily = keepCopy(log, KeptCopyKind::Daily, "daily");

    ASSERT_TRUE(before.made);
    ASSERT_TRUE(daily.made);
    EXPECT_EQ(fs::path(before.path).parent_path(), fs::path(folder.file("backups")));
    EXPECT_TRUE(nameFits(fs::path(before.path).filename().string(), "car-########-######-###-before-purge.mdb"))
        << before.path;
    EXPECT_TRUE(nameFits(fs::path(daily.path).filename().string(), "car-########-######-###-daily.mdb"))
        << daily.path;
    EXPECT_EQ(readFileBytes(before.path), bytes);
    EXPECT_EQ(readFileBytes(daily.path), bytes);
    EXPECT_EQ(readFileBytes(log), bytes);  // the log itself is untouched
}

TEST(KeptCopiesTest, KeepsTheTenMostRecentOfEachKindAndNothingElseIsRemoved) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");
    writeFileBytes(log, sampleLog(1));
    fs::create_directory(folder.file("backups"));
    const std::vector<std::string> foreign = {"notes.txt", "car.mdb", "car-mine.mdb",
                                              "car-20200101-000000-000-daily.txt", "other-20200101-000000-000-daily.mdb"};
    for (const std::string& name : foreign) writeFileBytes(folder.file("backups/" + name), "x");
    // Older copies left by earlier runs count toward the ten.
    writeFileBytes(folder.file("backups/car-20200101-000000-000-daily.mdb"), "old");
    writeFileBytes(folder.file("backups/car-20200101-000000-000-before-cut.mdb"), "old");

    std::vector<std::string> beforeChange;
    for (int i = 0; i < 12; ++i) {
        const KeptCopy copy = keepCopy(log, KeptCopyKind::BeforeChange, i % 2 ? "purge" : "repair");
        ASSERT_TRUE(copy.made);
        beforeChange.push_back(fs::path(copy.path).filename().string());
    }
    std::vector<std::string> daily;
    for (int i = 0; i < 3; ++i) daily.push_back(fs::path(keepCopy(log, KeptCopyKind::Daily, "daily").path).filename().string());

    std::vector<std::string> expected = foreign;
    expected.insert(expected.end(), beforeChange.end() - 10, beforeChange.end());
    expected.insert(expected.end(), daily.begin(), daily.end());
    expected.push_back("car-20200101-000000-000-daily.mdb");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder.file("backups")), expected);
}

TEST(KeptCopiesTest, CopiesWithinOneMillisecondGetDistinctNamesAndTheOldestGoesFirst) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");
    writeFileBytes(log, sampleLog(1));
    fs::create_directory(folder.file("backups"));
    // Nine copies of one stamp, "-2" to "-9" sorting after the first.
    writeFileBytes(folder.file("backups/car-20200101-000000-000-daily.mdb"), "1");
    for (int n = 2; n <= 9; ++n)
        writeFileBytes(folder.file("backups/car-20200101-000000-000-daily-" + std::to_string(n) + ".mdb"), "n");
    writeFileBytes(folder.file("backups/car-20200101-000000-000-daily-10.mdb"), "10");

    ASSERT_TRUE(keepCopy(log, KeptCopyKind::Daily, "daily").made);

    const std::vector<std::string> left = namesIn(folder.file("backups"));
    EXPECT_EQ(left.size(), 10u);
    EXPECT_EQ(std::count(left.begin(), left.end(), "car-20200101-000000-000-daily.mdb"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), "car-20200101-000000-000-daily-10.mdb"), 1);
}

TEST(KeptCopiesTest, AFailedCopyIsReportedAndLeavesNothingBehind) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");

    // No log to copy.
    EXPECT_FALSE(keepCopy(log, KeptCopyKind::Daily, "daily").made);
    EXPECT_TRUE(namesIn(folder.file("backups")).empty());

    // The log is no regular file.
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    EXPECT_FALSE(keepCopy(log, KeptCopyKind::BeforeChange, "repair").made);
    EXPECT_TRUE(namesIn(folder.file("backups")).empty());
    fs::remove(log);
    fs::remove_all(folder.file("backups"));

    // The backups folder cannot be made: a file has its name.
    writeFileBytes(log, sampleLog(1));
    writeFileBytes(folder.file("backups"), "in the way");
    const KeptCopy blocked = keepCopy(log, KeptCopyKind::BeforeChange, "repair");
    EXPECT_FALSE(blocked.made);
    EXPECT_TRUE(blocked.path.empty());
    EXPECT_EQ(readFileBytes(folder.file("backups")), "in the way");
}

TEST(KeptCopiesTest, EveryCopyMethodGivesTheSameBytes) {
    TempFolder folder;
    for (const std::size_t records : {std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
        const std::string log = folder.file("car.mdb");
        const std::string bytes = sampleLog(records);
        writeFileBytes(log, bytes);
        for (const CopyMethod method : {CopyMethod::Fastest, CopyMethod::PlainRead}) {
            const std::string target = folder.file("copy.mdb");
            ASSERT_TRUE(copyLogFile(log, target, method)) << records;
            EXPECT_EQ(readFileBytes(target), bytes) << records;
            // An existing target is never overwritten.
            EXPECT_FALSE(copyLogFile(log, target, method));
            EXPECT_EQ(readFileBytes(target), bytes);
            fs::remove(target);
        }
    }
}

TEST(KeptCopiesTest, TellsWhetherADailyCopyWasMadeToday) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");
    writeFileBytes(log, sampleLog(1));
    EXPECT_FALSE(keptCopyMadeToday(log, KeptCopyKind::Daily));
    ASSERT_TRUE(keepCopy(log, KeptCopyKind::BeforeChange, "cut").made);
    EXPECT_FALSE(keptCopyMadeToday(log, KeptCopyKind::Daily));
    EXPECT_TRUE(keptCopyMadeToday(log, KeptCopyKind::BeforeChange));
    writeFileBytes(folder.file("backups/car-20200101-000000-000-daily.mdb"), "old");
    EXPECT_FALSE(keptCopyMadeToday(log, KeptCopyKind::Daily));
    ASSERT_TRUE(keepCopy(log, KeptCopyKind::Daily, "daily").made);
    EXPECT_TRUE(keptCopyMadeToday(log, KeptCopyKind::Daily));
}

}  // namespace
}  // namespace tankora
