// The date-order sort stopped as by a power cut: at each of its writes into the log (none
// of the write landing, a few bytes, part of a record), then the next open stopped at
// each of its writes, then a normal open. The log holds exactly the old records in their
// old order or exactly the sorted ones, never an entry lost or listed twice. And a
// process that waits for the log while the sort runs reads the finished order.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "reliability/log_records.h"
#include "store/fuel_log_store.h"
#include "store/log_restore.h"
#include "support/fault_injecting_file.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 1000;  // a journal larger than the piece it is written in by
constexpr std::size_t kDateAt = 8;
constexpr std::size_t kWriteCuts[] = {0, 3, 40};

enum class Stopped { Finished, AtTheWrite, Otherwise };

// Every third entry dated a year later than the rest: the order of a log into which old
// history was imported now and then.
std::string unsortedLog() {
    std::string image = test::logWithRecords(kEntries);
    for (int i = 0; i < kEntries; i += 3) test::putDouble(image, test::recordAt(i) + kDateAt, 40000.0 + i);
    return image;
}

// The same log in date order, built byte by byte: the undisturbed entries, then those
// moved a year on, with ids and serials following their places.
std::string sortedLog() {
    const std::string image = unsortedLog();
    std::vector<int> order;
    for (int i = 0; i < kEntries; ++i)
        if (i % 3 != 0) order.push_back(i);
    for (int i = 0; i < kEntries; i += 3) order.push_back(i);
    std::string sorted = image.substr(0, test::kDataAt);
    for (std::size_t place = 0; place < order.size(); ++place) {
        std::string record = image.substr(test::recordAt(order[place]), test::kRecordBytes);
        test::putInt32(record, 0, static_cast<std::int32_t>(place + 1));
        test::putInt32(record, 4, static_cast<std::int32_t>(place + 1));
        sorted += record;
    }
    return sorted;
}

class SortCrash : public ::testing::Test {
protected:
    static std::string memoryFolder() {
        std::string pattern =
            (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
            "tankora-sort-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        return pattern;
    }
    ~SortCrash() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void put(const std::string& bytes) {
        std::error_code ignored;
        fs::remove(restoreJournalPath(path), ignored);
        test::writeFileBytes(path, bytes);
    }
    std::string bytes() const { return test::readFileBytes(path); }

    // Runs `work` in a child whose n-th write into the log is cut to `kept` bytes and
    // ends the process.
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
    static void sort(FuelLogStore& store, const std::string& path) {
        if (!store.open(path) || !store.sortByDate("sort")) ::_exit(1);
    }
    static void openOnly(FuelLogStore& store, const std::string& path) {
        if (!store.open(path)) ::_exit(1);
    }

    const std::string folder = memoryFolder();
    const std::string path = folder + "/car.mdb";
};

TEST_F(SortCrash, AStopAtAnyWriteLeavesTheOldOrderOrTheSortedOne) {
    const std::string before = unsortedLog();
    const std::string sorted = sortedLog();
    int sortStops = 0;
    int openStops = 0;
    for (const std::size_t sortCut : kWriteCuts) {
        for (int sortWrite = 1;; ++sortWrite) {
            SCOPED_TRACE(::testing::Message()
                         << "sort stopped at write " << sortWrite << ", " << sortCut << " bytes of it");
            put(before);
            const Stopped sortStop = runStopped(sortWrite, sortCut, sort);
            ASSERT_NE(sortStop, Stopped::Otherwise);
            if (sortStop == Stopped::Finished) {
                EXPECT_EQ(bytes(), sorted);
                break;
            }
            ++sortStops;
            const std::string afterSort = bytes();
            const bool journalLeft = restorePending(path);
            const std::string journal = journalLeft ? test::readFileBytes(restoreJournalPath(path)) : "";
            for (int openWrite = 1;; ++openWrite) {
                SCOPED_TRACE(::testing::Message() << "next open stopped at write " << openWrite);
                test::writeFileBytes(path, afterSort);
                if (journalLeft) test::writeFileBytes(restoreJournalPath(path), journal);
                const Stopped openStop = runStopped(openWrite, sortCut, openOnly);
                ASSERT_NE(openStop, Stopped::Otherwise);
                if (openStop == Stopped::AtTheWrite) ++openStops;
                FuelLogStore store;
                ASSERT_TRUE(store.open(path)) << "the log no longer opens";
                store.close(path);
                const std::string now = bytes();
                ASSERT_TRUE(now == before || now == sorted) << "records lost, doubled or mixed";
                // Once the first byte of the log changed, only the new order can follow.
                if (afterSort != before) {
                    ASSERT_EQ(now, sorted);
                }
                if (openStop == Stopped::Finished) break;
            }
        }
    }
    EXPECT_GT(sortStops, 0);
    EXPECT_GT(openStops, 0);
}

// The sort of an import: the log held for writing, then sorted, while another process
// waits to open it. The waiting process reads the sorted log, whole.
TEST_F(SortCrash, AProcessWaitingForTheLogReadsTheFinishedOrder) {
    put(unsortedLog());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t sorter = ::fork();
    if (sorter == 0) {
        ::close(ready[0]);
        FuelLogStore store;
        if (!store.open(path, OpenMode::Writing)) ::_exit(3);
        const char held = 'h';
        if (::write(ready[1], &held, 1) != 1) ::_exit(4);
        ::usleep(300 * 1000);  // the reader is waiting by now
        ::_exit(store.sortByDate(nullptr) ? 0 : 5);
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    {
        FuelLogStore reader;
        ASSERT_TRUE(reader.open(path, OpenMode::ReadOnly)) << "the wait was not long enough";
        const std::int32_t count = reader.recordCount();
        ASSERT_EQ(count, kEntries);
        RecordSnapshot record;
        double lastDate = -1.0;
        for (std::int32_t n = 1; n <= count; ++n) {
            ASSERT_TRUE(reader.readRecord(n, record));
            const double date = record.field(kDateField).real;
            ASSERT_GE(date, lastDate) << "record " << n << " read out of order";
            lastDate = date;
            ASSERT_EQ(record.field(kSerialField).integer, n);
        }
        reader.close(path);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(sorter, &status, 0), sorter);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(bytes(), sortedLog());
}

}  // namespace
}  // namespace tankora
