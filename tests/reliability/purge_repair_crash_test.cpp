// Two stops in a row: a purge stopped at each of its writes (whole, or cut inside the id
// or inside the fields), then the next open's repair stopped at each of its writes, then
// a normal open. No entry is lost or listed twice, no marked copy of an entry is left,
// and deleting any row afterwards removes exactly that entry.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "reliability/log_records.h"
#include "store/fuel_log_store.h"
#include "support/fault_injecting_file.h"

namespace tankora {
namespace {

using test::StoredRecord;
namespace fs = std::filesystem;

constexpr int kEntries = 12;
constexpr std::size_t kOdometerAt = 16;
// Bytes of the stopped write that land: none, the sign byte alone, inside the id, inside
// the fields, a whole record.
#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every fork is slow: the cuts that reach each kind of slot state.
constexpr std::size_t kPurgeWriteCuts[] = {0, 3, 40};
constexpr std::size_t kRepairWriteCuts[] = {0, 40};
#else
constexpr std::size_t kPurgeWriteCuts[] = {0, 1, 3, 40, 84};
constexpr std::size_t kRepairWriteCuts[] = {0, 3, 40};
#endif

struct Case {
    const char* name;
    std::vector<int> marked;  // entries whose delete ran, their purge still to come
};

enum class Stopped { Finished, AtTheWrite, Otherwise };

// Thousands of opens, each syncing the log and a kept copy: the folder is on a memory
// file system where there is one, where a sync costs nothing.
class PurgeRepairCrash : public ::testing::Test {
protected:
    static std::string memoryFolder() {
        std::string pattern =
            (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
            "tankora-crash-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        return pattern;
    }
    ~PurgeRepairCrash() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void put(const std::string& bytes) { test::writeFileBytes(path, bytes); }
    std::string bytes() const { return test::readFileBytes(path); }

    const std::string folder = memoryFolder();
    const std::string path = folder + "/car.mdb";

    // Runs `work` in a child whose n-th write is cut to `kept` bytes and ends the process.
    Stopped runStopped(int n, std::size_t kept, void (*work)(FuelLogStore&, const std::string&)) {
        const pid_t child = ::fork();
        if (child == 0) {
            auto plan = std::make_shared<FaultPlan>();
            plan->stopAtNthWrite(n, kept);
            FuelLogStore store(std::make_shared<FaultInjectingOpener>(plan));
            work(store, path);
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return Stopped::Otherwise;
        if (WEXITSTATUS(status) == 0) return Stopped::Finished;
        return WEXITSTATUS(status) == FaultPlan::kStopExitCode ? Stopped::AtTheWrite : Stopped::Otherwise;
    }

    // Failing where no write was stopped is a fault: the child ends with another code.
    static void purge(FuelLogStore& store, const std::string& path) {
        if (!store.open(path) || !store.purgeDeleted()) ::_exit(1);
    }
    static void openOnly(FuelLogStore& store, const std::string& path) {
        if (!store.open(path)) ::_exit(1);
    }

    // The log after a normal open, against the entries it must hold.
    void checkLog(const std::string& original, const std::set<std::int32_t>& liveIds) {
        FuelLogStore store;
        ASSERT_TRUE(store.open(path)) << "the log no longer opens";
        store.close(path);
        const std::string log = bytes();
        const std::vector<StoredRecord> rows = test::recordsIn(log);
        std::set<std::int32_t> seen;
        std::int32_t lastId = 0;
        std::set<double> odometers;
        for (const StoredRecord& row : rows) {
            EXPECT_TRUE(odometers.insert(test::doubleAt(row.bytes, kOdometerAt)).second)
                << "an entry is listed twice (id " << row.id << ")";
            if (row.id > 0) {
                EXPECT_GT(row.id, lastId) << "ids out of order";
                lastId = row.id;
                EXPECT_TRUE(seen.insert(row.id).second);
                EXPECT_EQ(row.bytes, original.substr(test::recordAt(row.id - 1), test::kRecordBytes))
                    << "entry " << row.id << " changed";
            }
        }
        for (const std::int32_t id : liveIds) {
            if (!seen.count(id)) {
                ++entriesLost;
                ADD_FAILURE() << "entry " << id << " lost";
            }
        }
        EXPECT_EQ(seen.size(), liveIds.size()) << "a deleted entry came back";
    }

    // From the log as it stands: deleting row r, as the program does, removes its entry.
    void checkDeletingEachRow(const std::string& log) {
        const std::vector<StoredRecord> rows = test::recordsIn(log);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE(::testing::Message() << "deleting row " << r + 1);
            put(log);
            {
                FuelLogStore store;
                ASSERT_TRUE(store.open(path));
                ASSERT_TRUE(store.goTo(static_cast<std::int32_t>(r + 1)));
                ASSERT_TRUE(store.deleteRecord());
                ASSERT_TRUE(store.purgeDeleted());
                store.close(path);
                ASSERT_TRUE(store.open(path));
                store.close(path);
            }
            std::set<std::int32_t> expected;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (i != r && rows[i].id > 0) expected.insert(rows[i].id);
            }
            std::set<std::int32_t> now;
            for (const StoredRecord& row : test::recordsIn(bytes())) {
                EXPECT_GT(row.id, 0) << "a marked row is left";
                now.insert(row.id);
            }
            EXPECT_EQ(now, expected);
        }
    }

    int purgeStops = 0;
    int repairStops = 0;
    int entriesLost = 0;
};

TEST_F(PurgeRepairCrash, NoEntryLostOrListedTwiceAndEachRowDeletesItsEntry) {
    const Case cases[] = {{"first entry deleted", {1}},
                          {"a middle entry deleted", {5}},
                          {"two entries deleted", {3, 4}},
                          {"entries apart deleted", {2, 9}},
                          {"three entries deleted", {4, 5, 11}}};
    std::set<std::string> finalLogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string original = test::logWithRecords(kEntries);
        for (int i = 0; i < kEntries; ++i) test::putDouble(original, test::recordAt(i) + 24, 3.5 * i);
        std::string marked = original;
        std::set<std::int32_t> liveIds;
        for (int id = 1; id <= kEntries; ++id) liveIds.insert(id);
        for (const int n : c.marked) {
            test::putInt32(marked, test::recordAt(n - 1), -n);
            liveIds.erase(n);
        }
        for (const std::size_t purgeCut : kPurgeWriteCuts) {
            for (int purgeWrite = 1;; ++purgeWrite) {
                SCOPED_TRACE(::testing::Message() << "purge stopped at write " << purgeWrite << ", "
                                                  << purgeCut << " bytes of it");
                put(marked);
                const Stopped purgeStop = runStopped(purgeWrite, purgeCut, purge);
                ASSERT_NE(purgeStop, Stopped::Otherwise);
                if (purgeStop == Stopped::Finished) break;
                ++purgeStops;
                const std::string afterPurge = bytes();
                for (const std::size_t repairCut : kRepairWriteCuts) {
                    for (int repairWrite = 1;; ++repairWrite) {
                        SCOPED_TRACE(::testing::Message() << "repair stopped at write " << repairWrite << ", "
                                                          << repairCut << " bytes of it");
                        put(afterPurge);
                        const Stopped repairStop = runStopped(repairWrite, repairCut, openOnly);
                        ASSERT_NE(repairStop, Stopped::Otherwise);
                        if (repairStop == Stopped::AtTheWrite) ++repairStops;
                        checkLog(original, liveIds);
                        if (HasFailure()) return;
                        finalLogs.insert(bytes());
                        if (repairStop == Stopped::Finished) break;
                    }
                }
            }
        }
    }
    for (const std::string& log : finalLogs) {
        checkDeletingEachRow(log);
        if (HasFailure()) return;
    }
    EXPECT_GT(purgeStops, 100);
    EXPECT_GT(repairStops, 1000);
    EXPECT_EQ(entriesLost, 0);
    RecordProperty("purgeStops", purgeStops);
    RecordProperty("repairStops", repairStops);
    RecordProperty("entriesLost", entriesLost);
    std::printf("purge stops %d, repair stops %d, distinct logs after them %zu, entries lost %d\n",
                purgeStops, repairStops, finalLogs.size(), entriesLost);
}

}  // namespace
}  // namespace tankora
