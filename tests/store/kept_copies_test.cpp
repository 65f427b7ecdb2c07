#include "store/kept_copies.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_TRUE(
        nameFits(fs::path(before.path).filename().string(), "car-########-######-###-before-purge.mdb"))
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
                                              "car-20200101-000000-000-daily.txt",
                                              "other-20200101-000000-000-daily.mdb"};
    for (const std::string& name : foreign) writeFileBytes(folder.file("backups/" + name), "x");
    // Older copies left by earlier runs count toward the ten.
    writeFileBytes(folder.file("backups/car-20200101-000000-000-daily.mdb"), sampleLog(0));
    writeFileBytes(folder.file("backups/car-20200101-000000-000-before-cut.mdb"), sampleLog(0));

    std::vector<std::string> beforeChange;
    for (int i = 0; i < 12; ++i) {
        const KeptCopy copy = keepCopy(log, KeptCopyKind::BeforeChange, i % 2 ? "purge" : "repair");
        ASSERT_TRUE(copy.made);
        beforeChange.push_back(fs::path(copy.path).filename().string());
    }
    std::vector<std::string> daily;
    for (int i = 0; i < 3; ++i)
        daily.push_back(fs::path(keepCopy(log, KeptCopyKind::Daily, "daily").path).filename().string());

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
    writeFileBytes(folder.file("backups/car-20200101-000000-000-daily.mdb"), sampleLog(0));
    for (int n = 2; n <= 9; ++n)
        writeFileBytes(folder.file("backups/car-20200101-000000-000-daily-" + std::to_string(n) + ".mdb"),
                       sampleLog(0));
    writeFileBytes(folder.file("backups/car-20200101-000000-000-daily-10.mdb"), sampleLog(0));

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
    EXPECT_EQ(blocked.failure, KeptCopyFailure::BackupsNotAFolder);
    EXPECT_EQ(keptCopiesFolder(log), folder.file("backups"));
    EXPECT_EQ(readFileBytes(folder.file("backups")), "in the way");
}

TEST(KeptCopiesTest, WhatDoesNotReadAsALogIsNeitherCopiedNorCountedNorRemoved) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");
    writeFileBytes(log, "not a log");
    const KeptCopy refused = keepCopy(log, KeptCopyKind::Daily, "daily");
    EXPECT_FALSE(refused.made);
    EXPECT_EQ(refused.failure, KeptCopyFailure::NotALog);
    EXPECT_TRUE(namesIn(folder.file("backups")).empty()) << "nor a temporary file left";

    // An empty file under today's daily name (as a copy stopped by older versions left
    // it) and cut-short ones under old names: not today's copy, not among the ten.
    writeFileBytes(log, sampleLog(2));
    const KeptCopy first = keepCopy(log, KeptCopyKind::Daily, "daily");
    ASSERT_TRUE(first.made);
    const std::string todayName = fs::path(first.path).filename().string();
    fs::remove(first.path);
    writeFileBytes(first.path, "");
    std::string newerVersion = sampleLog(0);
    newerVersion[6] = '';  // format version 0x00020000
    const std::vector<std::pair<std::string, std::string>> unreadable = {
        {"car-20200101-000000-000-daily.mdb", sampleLog(0).substr(0, 100)},
        {"car-20200102-000000-000-daily.mdb", sampleLog(0).substr(0, 500)},
        {"car-20200103-000000-000-daily.mdb", newerVersion}};
    for (const auto& [name, bytes] : unreadable) writeFileBytes(folder.file("backups/" + name), bytes);
    EXPECT_FALSE(keptCopyMadeToday(log, KeptCopyKind::Daily));

    std::vector<std::string> made;
    for (int i = 0; i < 12; ++i)
        made.push_back(fs::path(keepCopy(log, KeptCopyKind::Daily, "daily").path).filename().string());
    EXPECT_TRUE(keptCopyMadeToday(log, KeptCopyKind::Daily));
    std::vector<std::string> expected(made.end() - 10, made.end());
    expected.push_back(todayName);
    for (const auto& [name, bytes] : unreadable) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder.file("backups")), expected);
    EXPECT_EQ(readFileBytes(folder.file("backups/" + todayName)), "");
}

TEST(KeptCopiesTest, CopiesStampedInTheFutureGoFirstAndDoNotStarveTheRotation) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");
    writeFileBytes(log, sampleLog(1));
    fs::create_directory(folder.file("backups"));
    std::vector<std::string> future;
    for (int n = 1; n <= 9; ++n) {
        future.push_back("car-2099010" + std::to_string(n) + "-120000-000-daily.mdb");
        writeFileBytes(folder.file("backups/" + future.back()), sampleLog(0));
    }
    std::vector<std::string> real;
    for (int i = 0; i < 4; ++i) {
        real.push_back(fs::path(keepCopy(log, KeptCopyKind::Daily, "daily").path).filename().string());
        const std::vector<std::string> left = namesIn(folder.file("backups"));
        ASSERT_EQ(left.size(), std::min<std::size_t>(10, 9 + real.size()));
        for (const std::string& name : real)
            EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << "every real copy stays: " << name;
    }
    // The earliest-stamped future copies went first.
    const std::vector<std::string> left = namesIn(folder.file("backups"));
    EXPECT_EQ(std::count(left.begin(), left.end(), future[0]), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), future[2]), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), future[3]), 1);
}

TEST(KeptCopiesTest, RotationTouchesOnlyTheNamesItMakesExactly) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");
    writeFileBytes(log, sampleLog(1));
    fs::create_directory(folder.file("backups"));
    // Old, readable logs under names close to ours but never made by it.
    const std::vector<std::string> near = {"car-20200101-000000-000-before-purge-01.mdb",
                                           "car-20200101-000000-000-before-purge-1.mdb",
                                           "car-20200101-000000-000-before-purge-100.mdb",
                                           "car-20200101-000000-000-daily-0.mdb",
                                           "car-20200101-000000-000-before-Purge.mdb",
                                           "car-20201301-000000-000-daily.mdb",
                                           "car-20200101-250000-000-daily.mdb",
                                           "car-20200101-000000-000-before-.mdb",
                                           "car-20200101-000000-000-daily.mdb.bak",
                                           "car-20200101-000000-000-dailyx.mdb"};
    for (const std::string& name : near) writeFileBytes(folder.file("backups/" + name), sampleLog(0));
    std::vector<std::string> made;
    for (int i = 0; i < 11; ++i) {
        for (const KeptCopyKind kind : {KeptCopyKind::Daily, KeptCopyKind::BeforeChange})
            made.push_back(fs::path(keepCopy(log, kind, "purge").path).filename().string());
    }
    const std::vector<std::string> left = namesIn(folder.file("backups"));
    EXPECT_EQ(left.size(), near.size() + 20);
    for (const std::string& name : near) EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << name;
}

TEST(KeptCopiesTest, ACopyIsNamedOnlyWhenWholeAndAStoppedOneLeavesNoCopyThatCounts) {
    TempFolder folder;
    const std::string log = folder.file("car.mdb");
    const std::string bytes = sampleLog(2000);
    writeFileBytes(log, bytes);

    // Seen from inside: at the last step the bytes are all there, the name is not yet.
    KeptCopyHooks look;
    std::string seenTemporary;
    look.beforeNaming = [&](const std::string& temporary) {
        seenTemporary = temporary;
        EXPECT_EQ(readFileBytes(temporary), bytes);
        for (const std::string& name : namesIn(folder.file("backups")))
            EXPECT_NE(name.find(".tmp-"), std::string::npos) << "only the temporary file exists: " << name;
    };
    const KeptCopy seen = keepCopy(log, KeptCopyKind::BeforeChange, "import", look);
    ASSERT_TRUE(seen.made);
    EXPECT_EQ(seenTemporary.rfind(seen.path + ".tmp-", 0), 0u) << seenTemporary;
    EXPECT_FALSE(fs::exists(seenTemporary));
    fs::remove_all(folder.file("backups"));

    // A copy killed there, as a power cut or a kill would stop it.
    const pid_t child = ::fork();
    if (child == 0) {
        KeptCopyHooks stop;
        stop.beforeNaming = [](const std::string&) { ::raise(SIGKILL); };
        keepCopy(log, KeptCopyKind::Daily, "daily", stop);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> stopped = namesIn(folder.file("backups"));
    ASSERT_EQ(stopped.size(), 1u);
    const std::string leftover = stopped[0];
    EXPECT_NE(leftover.find(".tmp-" + std::to_string(child)), std::string::npos) << leftover;
    EXPECT_FALSE(keptCopyMadeToday(log, KeptCopyKind::Daily));

    // Temporary files that are not a stopped copy's stay: a live process's, other names.
    const std::string live = fs::path(leftover).replace_extension().string() + ".tmp-1";
    const std::string other = "notes.txt.tmp-" + std::to_string(child);
    writeFileBytes(folder.file("backups/" + live), bytes);
    writeFileBytes(folder.file("backups/" + other), "x");

    // The next copy is made whole and takes the stopped one's leftover away.
    const KeptCopy next = keepCopy(log, KeptCopyKind::Daily, "daily");
    ASSERT_TRUE(next.made);
    EXPECT_EQ(readFileBytes(next.path), bytes);
    EXPECT_TRUE(keptCopyMadeToday(log, KeptCopyKind::Daily));
    std::vector<std::string> expected = {fs::path(next.path).filename().string(), live, other};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder.file("backups")), expected);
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
    writeFileBytes(folder.file("backups/car-20200101-000000-000-daily.mdb"), sampleLog(0));
    EXPECT_FALSE(keptCopyMadeToday(log, KeptCopyKind::Daily));
    ASSERT_TRUE(keepCopy(log, KeptCopyKind::Daily, "daily").made);
    EXPECT_TRUE(keptCopyMadeToday(log, KeptCopyKind::Daily));
}

}  // namespace
}  // namespace tankora
