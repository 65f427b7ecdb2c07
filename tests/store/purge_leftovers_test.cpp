// The repair at open removes the copies an interrupted purge leaves, with a kept copy
// made first, and nothing else.
#include <filesystem>

#include "store/fuel_log_store.h"
#include "store/log_image.h"
#include "store/purge_leftovers.h"
#include "support/fault_injecting_file.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;
using test::idsIn;

using test::logOf;

class PurgeLeftovers : public test::LogFileTest {
protected:
    // Opens through the store's default opener, which runs the repair, and closes again when the
    // open succeeded.
    bool opens() {
        FuelLogStore store;
        const bool opened = store.open(path);
        if (opened) store.close(path);
        return opened;
    }
    // Counts the entries in the backups folder; a missing folder sets the error code and counts 0
    // instead of throwing.
    std::size_t keptCopies() const {
        std::size_t n = 0;
        std::error_code error;
        for (fs::directory_iterator it(dir.path() / "backups", error), end; !error && it != end;
             it.increment(error))
            ++n;
        return n;
    }
};

TEST_F(PurgeLeftovers, RemovesTheCopiesAPurgeLeftKeepingTheFirstAfterKeepingACopyOfTheLog) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> stored;
        std::vector<std::int32_t> repaired;
    };
    // Each case gives the ids stored in order and the ids expected after the repair: repeated runs
    // left behind are dropped, a negated copy of the record just before it goes too, and a marked
    // record that repeats nothing stays.
    const Case cases[] = {
        {"stopped after moving 3 and 4 down over 2", {1, 3, 4, 4, 5}, {1, 3, 4, 5}},
        {"stopped after moving 3 to 5", {1, 3, 4, 5, 4, 5, 6}, {1, 3, 4, 5, 6}},
        {"a copy marked by its negated id", {1, 3, 4, -4, 5}, {1, 3, 4, 5}},
        {"a marked record kept beside the copies", {1, 3, -7, 4, 4, 8}, {1, 3, -7, 4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path() / "backups");
        const std::string before = logOf(c.stored);
        put(before);
        ASSERT_TRUE(opens());
        const std::string after = bytes();
        EXPECT_EQ(idsIn(after), c.repaired);
        // The expected image is logOf the repaired ids with the stored next id put back, so the
        // repair changes records and the count but never the next id.
        EXPECT_EQ(
            after,
            logOf(c.repaired).replace(test::kHeaderNextIdAt, 4, before.substr(test::kHeaderNextIdAt, 4)));
        // The folder is emptied for each case, so exactly one kept copy shows the copy was made
        // once, before the repair.
        ASSERT_EQ(keptCopies(), 1u);
        EXPECT_TRUE(opens());
        EXPECT_EQ(bytes(), after) << "a repaired log opens unchanged";
    }
}

TEST_F(PurgeLeftovers, LeavesEverythingElseAlone) {
    struct Case {
        const char* name;
        std::string log;
    };
    std::string sameIdOtherBytes = logOf({1, 2, 3, 4, 5});
    // Record 4 now carries id 2 but keeps serial 4's values, so it repeats an id without being a
    // copy of record 2.
    test::putInt32(sameIdOtherBytes, test::recordAt(3), 2);  // record 4 holds id 2, its own bytes
    std::string foreignOrder = logOf({5, 4, 3, 2, 1});
    std::string damagedLength = logOf({1, 2, 2, 3});  // a copy, but read with the wrong length
    // The header field at 0x18 is set to 84 and the file is sized for four 84-byte records, so the
    // layout check fails and the repair does not act.
    test::putInt32(damagedLength, 0x18, 84);          // the layout no longer adds up
    damagedLength.resize(test::kDataAt + 4 * 84);
    const Case cases[] = {
        {"a repeated id with other bytes (a file put together elsewhere)", sameIdOtherBytes},
        {"ids in another order", foreignOrder},
        {"marked records", logOf({1, -2, 3, -4, 5})},
        {"a record length that makes no sense", damagedLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path() / "backups");
        put(c.log);
        ASSERT_TRUE(opens());
        EXPECT_EQ(bytes(), c.log);
        // Leaving the log alone also means no kept copy is made.
        EXPECT_EQ(keptCopies(), 0u);
    }
}

TEST_F(PurgeLeftovers, WithoutAKeptCopyTheLogIsRefusedUnchanged) {
    const std::string withCopies = logOf({1, 3, 4, 4, 5});
    std::string countLowered = logOf({1, 2, 3});
    // The header counts 5 records while 3 are stored; the next case counts 1 of 3. Both need a
    // repair, and so a kept copy first.
    test::putInt32(countLowered, test::kHeaderCountAt, 5);
    std::string surplusRecords = logOf({1, 2, 3});
    test::putInt32(surplusRecords, test::kHeaderCountAt, 1);
    for (const std::string& log : {withCopies, countLowered, surplusRecords}) {
        put(log);
        // A plain file named backups stops the folder from being made, so no kept copy can be
        // written and the open is refused with the log untouched.
        test::writeFileBytes(dir.file("backups"), "a file where the folder would go");
        EXPECT_FALSE(opens());
        EXPECT_EQ(bytes(), log);
        fs::remove(dir.file("backups"));
        // With the blocker gone, the same log opens and exactly one kept copy is made.
        EXPECT_TRUE(opens());
        EXPECT_EQ(keptCopies(), 1u);
        fs::remove_all(dir.path() / "backups");
    }
}

// A disk failing its syncs does not stop a repair whose writes succeed: the log opens
// repaired and says the disk reported an error. A failed write still refuses it, and the
// next open finishes the repair.
TEST_F(PurgeLeftovers, FailingSyncsOpenTheRepairedLogAndSaySo) {
    // everyFromNth picks failFromNth, which fails that operation from the nth on, rather than
    // failNth, which fails only the nth.
    struct Case {
        const char* name;
        FileOp op;
        int nth;
        bool everyFromNth;
        bool opens;
    };
    // Record 5 moves over the copy of 4 (two writes), then: sync, count write, cut, sync.
    const Case cases[] = {
        {"every sync", FileOp::Sync, 1, true, true},
        {"the sync of the moves", FileOp::Sync, 1, false, true},
        {"the last sync", FileOp::Sync, 2, false, true},
        {"the move", FileOp::Write, 1, false, false},
        {"the count write", FileOp::Write, 3, false, false},
        {"the cut", FileOp::SetLength, 1, false, false},
    };
    const std::string withCopies = logOf({1, 3, 4, 4, 5});
    const std::string repaired =
        logOf({1, 3, 4, 5}).replace(test::kHeaderNextIdAt, 4, withCopies.substr(test::kHeaderNextIdAt, 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(withCopies);
        auto plan = std::make_shared<FaultPlan>();
        if (c.everyFromNth) {
            plan->failFromNth(c.op, c.nth);
        } else {
            plan->failNth(c.op, c.nth);
        }
        FuelLogStore store(std::make_shared<FaultInjectingOpener>(plan));
        // Failed syncs still let the open succeed, reporting WrittenNotSynced; a failed write or
        // cut refuses the open.
        ASSERT_EQ(store.open(path), c.opens);
        if (c.opens) {
            EXPECT_EQ(store.lastFailure(), StoreFailure::WrittenNotSynced);
            EXPECT_EQ(store.recordCount(), 4);
            store.close(path);
            EXPECT_EQ(bytes(), repaired);
        } else {
            EXPECT_NE(store.lastFailure(), StoreFailure::WrittenNotSynced);
        }
        // Whatever the failed attempt left, a normal open afterwards ends with the same repaired
        // bytes.
        EXPECT_TRUE(opens());
        EXPECT_EQ(bytes(), repaired);
    }

    // A log with nothing to repair performs no sync, so even every sync failing leaves lastFailure
    // None.
    put(repaired);
    auto plan = std::make_shared<FaultPlan>();
    plan->failFromNth(FileOp::Sync, 1);
    FuelLogStore store(std::make_shared<FaultInjectingOpener>(plan));
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.lastFailure(), StoreFailure::None) << "nothing to repair, nothing to sync";
    store.close(path);
}

TEST_F(PurgeLeftovers, OnePartialRecordIsCutWithoutACopy) {
    const std::string log = logOf({1, 2, 3});
    // 40 trailing bytes are less than one 85-byte record; they are cut and no kept copy is made.
    put(log + std::string(40, '\x5a'));
    ASSERT_TRUE(opens());
    EXPECT_EQ(bytes(), log);
    EXPECT_EQ(keptCopies(), 0u);
}

TEST(LayoutMakesSense, TheIdAndTheFieldsMustCoverTheRecordOnce) {
    std::vector<FieldSpan> logFields;
    // Builds each field's span from its offset and the width its type and text width give.
    for (const LogFieldLayout& f : kFuelRecordFields)
        logFields.push_back({f.offset, fieldWidthOfType(f.type, f.textWidth)});
    EXPECT_TRUE(layoutMakesSense(kLogRecordLength, logFields));
    EXPECT_FALSE(layoutMakesSense(kLogRecordLength - 1, logFields));
    EXPECT_FALSE(layoutMakesSense(kLogRecordLength + 2, logFields));
    std::vector<FieldSpan> overlapping = logFields;
    // Shifting field 4 by one byte makes it overlap a neighbour; a zero width for field 7 leaves a
    // gap; an empty list covers nothing, so each is refused like the wrong record lengths above.
    overlapping[4].offset += 1;
    EXPECT_FALSE(layoutMakesSense(kLogRecordLength, overlapping));
    std::vector<FieldSpan> gap = logFields;
    gap[7].width = 0;
    EXPECT_FALSE(layoutMakesSense(kLogRecordLength, gap));
    EXPECT_FALSE(layoutMakesSense(kLogRecordLength, {}));
}

}  // namespace
}  // namespace tankora
