// The words for each kind of store failure, and what a handler's open shows: the path,
// then the words when the path alone does not tell why; a repair whose sync failed is
// told even though the log opened.
#include "log/log_failure_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "log/log_database.h"
#include "log/test_log_file.h"
#include "store/byte_order.h"
#include "support/fake_toolkit.h"
#include "support/fault_injecting_file.h"
#include "text/gbk_codec.h"

namespace tankora::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kUntouched = utf8ToGbk("原封未动");
const std::string kNewerVersion = utf8ToGbk("较新版本");
const std::string kCheckTheDisk = utf8ToGbk("请检查磁盘");

TEST(LogFailureText, EachKindHasItsOwnWordsNamingTheLog) {
    const std::string log = "/home/u/.local/share/Tankora/car.mdb";
    std::set<std::string> seen;
    for (int kind = static_cast<int>(StoreFailure::None); kind <= static_cast<int>(StoreFailure::ReadOnly);
         ++kind) {
        const auto failure = static_cast<StoreFailure>(kind);
        SCOPED_TRACE(kind);
        const std::string words(logFailureWords(failure));
        EXPECT_TRUE(seen.insert(words).second) << "the same words for two kinds of failure";
        // Written as GBK: it reads back as the same text.
        EXPECT_EQ(utf8ToGbk(gbkToUtf8(words)), words);
        const std::string text = logFailureText(words, log);
        if (failure != StoreFailure::EmptyPath) {
            EXPECT_THAT(text, HasSubstr(log));
        }
        EXPECT_THAT(text, Not(HasSubstr("%")));
    }
}

TEST(LogFailureText, ARefusedRepairSaysTheLogIsUntouchedAndWhereTheCopiesAre) {
    const std::string text =
        logFailureText(logFailureWords(StoreFailure::CopyFailed), "/data/Tankora/car.mdb");
    EXPECT_THAT(text, HasSubstr(kUntouched));
    EXPECT_THAT(text, HasSubstr("/data/Tankora/backups"));
    EXPECT_THAT(text, HasSubstr("/data/Tankora/car.mdb"));
    // A path in file-system bytes is shown as GBK, as every text of the logic.
    const std::string named = logFailureText(logFailureWords(StoreFailure::CopyFailed), "/data/日志/car.mdb");
    EXPECT_THAT(named, HasSubstr(utf8ToGbk("/data/日志/backups")));
}

TEST(LogFailureText, AnOpenOfALogThatIsNotThereSaysSo) {
    TempFolder folder;
    const std::string present = folder.file("car.mdb");
    writeFileBytes(present, "x");
    const std::string missing = folder.file("gone.mdb");
    EXPECT_EQ(logOpenFailureWords(StoreFailure::CannotOpen, present),
              logFailureWords(StoreFailure::CannotOpen));
    EXPECT_NE(logOpenFailureWords(StoreFailure::CannotOpen, missing),
              logFailureWords(StoreFailure::CannotOpen));
    EXPECT_THAT(logFailureText(logOpenFailureWords(StoreFailure::CannotOpen, missing), missing),
                HasSubstr(missing));
    // Other kinds are told as they are, file or no file.
    EXPECT_EQ(logOpenFailureWords(StoreFailure::Locked, missing), logFailureWords(StoreFailure::Locked));
}

// A handler's open of the log: the boxes it shows and whether it opened.
class OpenLogDatabaseTest : public ::testing::Test {
public:
    void setStoredRecords(std::int32_t count) { patchHeader(kStoredRecordsOffset, count); }
    void patchHeader(std::int64_t offset, std::int32_t value) {
        std::string bytes = log.bytes();
        std::uint8_t four[4];
        storeInt32(four, value);
        bytes.replace(static_cast<std::size_t>(offset), 4, reinterpret_cast<const char*>(four), 4);
        writeFileBytes(log.path(), bytes);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const ShownMessage& m : messages.shown) result.push_back(m.text);
        return result;
    }

    TestLogFile log;
    FakeMessageBoxes messages;
};

TEST_F(OpenLogDatabaseTest, AFailureThePathDoesNotExplainIsToldAfterThePath) {
    struct Case {
        const char* name;
        std::function<void(OpenLogDatabaseTest&)> prepare;
        std::string told;  // words after the path; empty: the path alone
    };
    const Case cases[] = {
        {"a missing log", [](OpenLogDatabaseTest& t) { std::filesystem::remove(t.log.path()); }, ""},
        {"no log at all", [](OpenLogDatabaseTest& t) { writeFileBytes(t.log.path(), "not a log"); }, ""},
        {"a log of a newer version",
         [](OpenLogDatabaseTest& t) { t.patchHeader(kFormatVersionOffset, kFormatVersion + 1); },
         kNewerVersion},
        {"a repair refused for want of a kept copy",
         [](OpenLogDatabaseTest& t) {
             t.setStoredRecords(1);  // two whole records behind a count of one: the cut needs a copy
             writeFileBytes((t.log.folder() / "backups").string(), "a file where the folder would go");
         },
         kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.add({entry(45000, 1000, 40, 300), entry(45010, 1500, 38, 290)});
        c.prepare(*this);
        const std::string before = log.bytes();
        messages.shown.clear();
        FuelLogStore store;
        EXPECT_FALSE(openLogDatabase(store, log.path(), messages));
        ASSERT_EQ(messages.shown.size(), c.told.empty() ? 1u : 2u);
        EXPECT_EQ(messages.shown[0].text, log.path());
        EXPECT_EQ(messages.shown[0].title, "");
        if (!c.told.empty()) {
            EXPECT_THAT(messages.shown[1].text, HasSubstr(c.told));
            EXPECT_THAT(messages.shown[1].text, HasSubstr(log.path()));
            EXPECT_EQ(messages.shown[1].title, kFailureTitle);
        }
        if (std::filesystem::exists(log.path())) {
            EXPECT_EQ(log.bytes(), before);
        }
        std::filesystem::remove_all(log.folder() / "backups");
        writeFileBytes(log.path(), emptyLogTemplate());
    }
}

TEST_F(OpenLogDatabaseTest, ARepairWhoseSyncFailedOpensAndIsTold) {
    log.add({entry(45000, 1000, 40, 300), entry(45010, 1500, 38, 290)});
    // An interrupted purge left an exact copy of the last record behind it.
    const std::string bytes = log.bytes();
    writeFileBytes(log.path(), bytes + bytes.substr(bytes.size() - kLogRecordLength));
    setStoredRecords(3);
    auto plan = std::make_shared<FaultPlan>();
    plan->failFromNth(FileOp::Sync, 1);
    FuelLogStore store(std::make_shared<FaultInjectingOpener>(plan));
    ASSERT_TRUE(openLogDatabase(store, log.path(), messages));
    EXPECT_EQ(store.recordCount(), 2);
    closeLogDatabase(store, log.path());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_THAT(messages.shown[0].text, HasSubstr(kCheckTheDisk));
    EXPECT_THAT(messages.shown[0].text, HasSubstr(log.path()));
    EXPECT_EQ(messages.shown[0].title, kDiskErrorTitle);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);

    // Opened again, nothing is left to repair and nothing is said.
    messages.shown.clear();
    FuelLogStore again;
    ASSERT_TRUE(openLogDatabase(again, log.path(), messages));
    closeLogDatabase(again, log.path());
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace tankora::testing
