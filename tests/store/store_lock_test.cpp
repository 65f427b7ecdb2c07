/*
 * Tests the byte-range locks the store takes on the log. Byte 16 guards the count and appends,
 * each record's first byte guards that record, and a whole-file lock guards open. Holders outside
 * the store use open-file-description locks, from this process or from a forked child, so they
 * conflict with the store's own descriptor. Record operations fail at once with Locked when their
 * byte is held, while count reads, skip and open retry for about two seconds. Journalled runs pin
 * the exact lock, read, write and unlock sequence, and LockTable's counting of holds is checked on
 * its own at the end.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <limits>
#include <thread>
#include <tuple>

#include "store/fuel_log_store.h"
#include "store/lock_table.h"
#include "store/log_image.h"
#include "support/fault_injecting_file.h"

namespace tankora {
namespace {

// Length of a lock meant to cover the whole log from offset 0.
constexpr std::int64_t kWholeFile = 0x7FFFFFFF;

// Another open file description of the log holding a lock, as another program would.
class LockHolder {
public:
    // The holder opens its own descriptor, so its lock belongs to a different open file
    // description than the store's.
    LockHolder(const std::string& path, std::int64_t offset, std::int64_t length)
        : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)), offset_(offset), length_(length) {
        EXPECT_GE(fd_, 0);
        // F_OFD_SETLK does not wait. If the range is already held, the lock fails and the test
        // records it rather than blocking.
        EXPECT_EQ(set(F_WRLCK), 0) << "the holder could not take its lock";
    }
    // Closing the descriptor drops any lock still held on it.
    ~LockHolder() { ::close(fd_); }
    void letGo() { set(F_UNLCK); }

private:
    // Open-file-description locks conflict with the store even inside one process, which classic
    // per-process fcntl locks would not.
    int set(short type) {
        struct flock request {};
        request.l_type = type;
        request.l_whence = SEEK_SET;
        request.l_start = offset_;
        request.l_len = length_;
        return ::fcntl(fd_, F_OFD_SETLK, &request);
    }
    int fd_;
    std::int64_t offset_;
    std::int64_t length_;
};

class StoreLocks : public test::LogFileTest {
protected:
    // Every test starts with three records and record 2 current.
    void SetUp() override {
        put(test::logWithRecords(3));
        ASSERT_TRUE(store.open(path));
        ASSERT_TRUE(store.goTo(2));
    }
    // The store counts its patience in whole milliseconds of a monotonic tick, so the
    // wait it gives up after may measure up to one millisecond short of it here.
    static constexpr std::int64_t kGivesUpAfterMs = 2000 - 1;
    // Truncates to whole milliseconds, the unit kGivesUpAfterMs is compared in.
    static std::int64_t elapsedMs(std::chrono::steady_clock::time_point since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
            .count();
    }
    FuelLogStore store;
};

struct Held {
    const char* name;
    std::int64_t offset;
    std::int64_t length;
};
// The three ranges the tests hold: the count byte, record 2's first byte at 836 + 85 = 921, and
// the whole file.
const Held kCountByte{"byte 16", 16, 1};
const Held kRecordByte{"first byte of record 2", 836 + 85, 1};
const Held kWhole{"whole file", 0, kWholeFile};

struct Operation {
    const char* name;
    std::function<bool(FuelLogStore&)> run;
    bool failsUnder[3];  // byte 16, record 2's first byte, whole file
};

TEST_F(StoreLocks, ALockHeldElsewhereFailsEachOperationAtOnceOrLetsItThrough) {
    // Operations on record 2 fail under its first byte or the whole file but ignore byte 16.
    // addRecord needs byte 16 and the free slot, not record 2. purgeDeleted fails under all three.
    // readField passes only if it returns record 2's odometer, so a locked read that yields 0.0
    // counts as a failure.
    const Operation operations[] = {
        {"readField",
         [](FuelLogStore& s) { return s.readField(kOdometerField) == FieldValue::ofReal(1020.0); },
         {false, true, true}},
        {"writeField",
         [](FuelLogStore& s) { return s.writeField(kSerialField, FieldValue::ofInteger(2)); },
         {false, true, true}},
        {"modifyRecord",
         [](FuelLogStore& s) {
             return s.modifyRecord({std::nullopt, FieldValue::ofDateTime(1)});
         },
         {false, true, true}},
        {"deleteRecord", [](FuelLogStore& s) { return s.deleteRecord(); }, {false, true, true}},
        {"readRecord",
         [](FuelLogStore& s) {
             RecordSnapshot record;
             return s.readRecord(2, record) && record.field(kOdometerField) == FieldValue::ofReal(1020.0);
         },
         {false, true, true}},
        {"readRecord writing a serial that differs",
         [](FuelLogStore& s) {
             RecordSnapshot record;
             // Serial 7 differs from the one record 2 holds, so this case writes as well as reads.
             const FieldWrite serial{kSerialField, FieldValue::ofInteger(7)};
             return s.readRecord(2, record, &serial) &&
                    record.field(kSerialField) == FieldValue::ofInteger(7);
         },
         {false, true, true}},
        {"addRecord",
         [](FuelLogStore& s) { return s.addRecord({FieldValue::ofReal(4)}); },
         {true, false, true}},
        {"purgeDeleted", [](FuelLogStore& s) { return s.purgeDeleted(); }, {true, true, true}},
    };
    const Held held[] = {kCountByte, kRecordByte, kWhole};
    for (int h = 0; h < 3; ++h) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(std::string(held[h].name) + ": " + op.name);
            // Each case starts from a fresh image with record 2 current, since an operation that
            // succeeds changes the file or the position.
            put(test::logWithRecords(3));
            ASSERT_TRUE(store.goTo(2));
            LockHolder holder(path, held[h].offset, held[h].length);
            const std::string before = bytes();
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(op.run(store), !op.failsUnder[h]);
            EXPECT_LT(elapsedMs(start), 1000) << "no waiting";
            if (op.failsUnder[h]) {
                EXPECT_EQ(store.lastFailure(), StoreFailure::Locked);
                // A refused operation leaves the file as it was.
                EXPECT_EQ(bytes(), before);
            }
            // The lock is released before the next case's holder takes its own.
            holder.letGo();
        }
    }
}

TEST_F(StoreLocks, OpenFailsWhileAnyPartOfTheFileIsHeld) {
    // The store is closed first, since open itself is under test.
    store.close(path);
    for (const Held& held : {kCountByte, kRecordByte, kWhole}) {
        SCOPED_TRACE(held.name);
        LockHolder holder(path, held.offset, held.length);
        // Open fails whichever part of the file is held, and the same store opens once the holder
        // lets go.
        EXPECT_FALSE(store.open(path));
        EXPECT_EQ(store.lastFailure(), StoreFailure::Locked);
        holder.letGo();
        EXPECT_TRUE(store.open(path));
        store.close(path);
    }
}

TEST_F(StoreLocks, CountReadsWaitTwoSecondsForByteSixteenThenGiveNothing) {
    LockHolder holder(path, 16, 1);
    auto start = std::chrono::steady_clock::now();
    // recordCount returns 0 and sets Locked only after about two seconds with byte 16 still held.
    EXPECT_EQ(store.recordCount(), 0);
    EXPECT_EQ(store.lastFailure(), StoreFailure::Locked);
    // The wait is at least the patience, less the one-millisecond allowance in kGivesUpAfterMs.
    EXPECT_GE(elapsedMs(start), kGivesUpAfterMs);

    start = std::chrono::steady_clock::now();
    // goTo waits just as long on byte 16 and then fails, leaving position 1.
    EXPECT_FALSE(store.goTo(3));
    EXPECT_EQ(store.position(), 1) << "goTo that fails leaves the position";
    EXPECT_GE(elapsedMs(start), kGivesUpAfterMs);
}

TEST_F(StoreLocks, SkipWaitsForTheWholeFileLikewise) {
    // skip waits the same patience on a whole-file lock and then fails, with the position
    // unchanged.
    LockHolder holder(path, 0, kWholeFile);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.skip());
    EXPECT_EQ(store.position(), 1);
    EXPECT_GE(elapsedMs(start), kGivesUpAfterMs);
    EXPECT_TRUE(store.skip(0)) << "a step of 0 reads nothing";
}

TEST_F(StoreLocks, CountReadSucceedsWhenTheHolderLetsGoInTime) {
    LockHolder holder(path, 16, 1);
    // Released after 300 ms, well inside the two-second patience, so the waiting count read then
    // succeeds with 3.
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.letGo();
    });
    EXPECT_EQ(store.recordCount(), 3);
    release.join();
}

TEST_F(StoreLocks, WritingAndReadOnlyOpensWaitTheirTurnOnePatienceForBoth) {
    store.close(path);
    // In both modes an open waits on each held range and goes through when the holder lets go in
    // time.
    for (const OpenMode mode : {OpenMode::Writing, OpenMode::ReadOnly}) {
        SCOPED_TRACE(mode == OpenMode::Writing ? "Writing" : "ReadOnly");
        for (const Held& held : {kCountByte, kRecordByte, kWhole}) {
            SCOPED_TRACE(held.name);
            // Let go in time: the open goes through.
            LockHolder holder(path, held.offset, held.length);
            std::thread release([&holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                holder.letGo();
            });
            EXPECT_TRUE(store.open(path, mode));
            release.join();
            EXPECT_EQ(store.recordCount(), 3);
            store.close(path);
        }
        // Held on: refused after the patience, with nothing of the log held.
        LockHolder holder(path, 16, 1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(store.open(path, mode));
        EXPECT_EQ(store.lastFailure(), StoreFailure::Locked);
        EXPECT_GE(elapsedMs(start), kGivesUpAfterMs);
        // Under twice the patience: all of open's lock waits share one two-second budget.
        EXPECT_LT(elapsedMs(start), 2 * kGivesUpAfterMs) << "one patience, not one per lock";
        // A refused open leaves the store closed.
        EXPECT_FALSE(store.isOpen());
    }
}

TEST_F(StoreLocks, AStoreOpenForWritingHoldsTheCountUntilClosedAndStillWorksItself) {
    // Reopened in Writing mode, which keeps byte 16 locked for as long as the store stays open.
    store.close(path);
    ASSERT_TRUE(store.open(path, OpenMode::Writing));
    // A second, separate file on the same log, as another program would open it.
    auto otherFile = posixLogFileOpener()->open(path);
    ASSERT_TRUE(otherFile);
    EXPECT_EQ(otherFile->lock(16, 1), LockResult::Refused) << "no other append or count read";
    EXPECT_EQ(otherFile->lock(0, kWholeFile), LockResult::Refused) << "no other open or purge";
    // Record bytes stay free for others; the probe lock is dropped at once.
    EXPECT_EQ(otherFile->lock(836 + 85, 1), LockResult::Granted) << "records stay free";
    otherFile->unlock(836 + 85, 1);

    // The holder itself counts, reads and appends as usual, and keeps its hold through them.
    EXPECT_EQ(store.recordCount(), 3);
    ASSERT_TRUE(store.goTo(3));
    EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(3));
    EXPECT_TRUE(store.addRecord({FieldValue::ofReal(4)}));
    EXPECT_EQ(store.recordCount(), 4);
    // Still refused after the append, so the append's own take and release of byte 16 did not end
    // the hold from open.
    EXPECT_EQ(otherFile->lock(16, 1), LockResult::Refused);

    store.close(path);
    // Closing the store frees byte 16.
    EXPECT_EQ(otherFile->lock(16, 1), LockResult::Granted);
}

// A child process holds a range until told to let go through a pipe.
class ChildHolder {
public:
    // Two pipes. Ready carries the child's y or n after its lock attempt; the parent closes go to
    // let the child finish.
    ChildHolder(const std::string& path, std::int64_t offset, std::int64_t length) {
        int ready[2];
        int go[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(go), 0);
        pid_ = ::fork();
        // The child locks the range on its own descriptor, reports, and blocks until go closes. It
        // then leaves with _exit, which skips exit handlers and stdio flushing copied from the
        // test process, and its lock ends with it.
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const int fd = ::open(path.c_str(), O_RDWR);
            struct flock request {};
            request.l_type = F_WRLCK;
            request.l_whence = SEEK_SET;
            request.l_start = offset;
            request.l_len = length;
            // y only when the file opened and the non-blocking lock was granted.
            const char ok = (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &request) == 0) ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char ignored;
            (void)!::read(go[0], &ignored, 1);  // returns when the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        go_ = go[1];
        char ok = 'n';
        // The constructor waits for the child's answer, so the range is held before it returns.
        EXPECT_EQ(::read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'y');
        ::close(ready[0]);
    }
    ~ChildHolder() { letGo(); }
    // Closing go ends the child's blocked read, and waitpid makes sure the child, and so its lock,
    // is gone before letGo returns. Since go_ is then -1, a second call does nothing.
    void letGo() {
        if (go_ < 0) return;
        ::close(go_);
        go_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
};

TEST_F(StoreLocks, AnotherProcessHoldingARecordOrTheCountBlocksTheSameOperations) {
    {
        // With record 2's first byte held by another process, reading record 2 gives 0 with
        // Locked. An append, which locks byte 16 and slot 4, still goes through.
        ChildHolder child(path, 836 + 85, 1);
        EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(0));
        EXPECT_EQ(store.lastFailure(), StoreFailure::Locked);
        EXPECT_TRUE(store.addRecord({FieldValue::ofReal(4)}));
        ASSERT_TRUE(store.goTo(2));
        child.letGo();
        // Once the child is gone, record 2 reads as usual.
        EXPECT_EQ(store.readField(kSerialField), FieldValue::ofInteger(2));
    }
    ChildHolder child(path, 16, 1);
    // With byte 16 held, an append is refused. recordCount instead waits and gets 4 once the child
    // lets go after 200 ms.
    EXPECT_FALSE(store.addRecord({FieldValue::ofReal(5)}));
    std::thread release([&child] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        child.letGo();
    });
    EXPECT_EQ(store.recordCount(), 4);
    release.join();
}

TEST_F(StoreLocks, AnotherProcessHoldingARecordFailsItsWholeReadAndItsSerialWrite) {
    const std::string before = bytes();
    ChildHolder child(path, 836 + 85, 1);
    RecordSnapshot record;
    const FieldWrite serial{kSerialField, FieldValue::ofInteger(9)};
    const auto start = std::chrono::steady_clock::now();
    // The serial write is never tried: the lock on record 2's first byte is refused first, with no
    // waiting.
    EXPECT_FALSE(store.readRecord(2, record, &serial));
    EXPECT_EQ(store.lastFailure(), StoreFailure::Locked);
    EXPECT_LT(elapsedMs(start), 1000) << "no waiting";
    EXPECT_EQ(store.position(), 1) << "the record asked is current, read or not";
    // writeField on the same record fails too, and the file is unchanged.
    EXPECT_FALSE(store.writeField(kSerialField, FieldValue::ofInteger(9)));
    EXPECT_EQ(bytes(), before);
    // Its neighbours are read as ever.
    EXPECT_TRUE(store.readRecord(1, record));
    EXPECT_EQ(record.field(kSerialField), FieldValue::ofInteger(1));
    EXPECT_TRUE(store.readRecord(3, record));
    EXPECT_EQ(record.field(kSerialField), FieldValue::ofInteger(3));
    child.letGo();
    // After the child has gone, the same call reads the record and writes the serial.
    EXPECT_TRUE(store.readRecord(2, record, &serial));
    EXPECT_EQ(record.field(kSerialField), FieldValue::ofInteger(9));
}

// One hold per record: its first byte locked, the record read once, the serial written
// only when it differs, the byte released; no count read.
TEST_F(StoreLocks, ReadRecordHoldsTheRecordsFirstByteOnceAroundOneReadAndAWriteOnlyWhenItDiffers) {
    store.close(path);
    auto plan = std::make_shared<FaultPlan>();
    FuelLogStore traced(std::make_shared<FaultInjectingOpener>(plan));
    ASSERT_TRUE(traced.open(path));
    // Record 2's first byte, the one readRecord locks.
    const std::int64_t second = 836 + 85;
    // Drops the Length queries from the journal, leaving locks, reads, writes and unlocks.
    auto calls = [&plan] {
        std::vector<std::tuple<FileOp, std::int64_t, std::int64_t>> ops;
        for (const FileOpRecord& r : plan->journal()) {
            if (r.op != FileOp::Length) ops.emplace_back(r.op, r.offset, r.size);
        }
        return ops;
    };
    RecordSnapshot record;
    const FieldWrite same{kSerialField, FieldValue::ofInteger(2)};
    plan->clearJournal();
    // Serial 2 matches what record 2 holds, so nothing is written between the read and the unlock.
    ASSERT_TRUE(traced.readRecord(2, record, &same));
    EXPECT_EQ(calls(),
              (std::vector<std::tuple<FileOp, std::int64_t, std::int64_t>>{
                  {FileOp::Lock, second, 1}, {FileOp::Read, second, 85}, {FileOp::Unlock, second, 1}}));

    const FieldWrite other{kSerialField, FieldValue::ofInteger(5)};
    plan->clearJournal();
    ASSERT_TRUE(traced.readRecord(2, record, &other));
    // A different serial adds one 4-byte write at +4 inside the same hold.
    EXPECT_EQ(calls(),
              (std::vector<std::tuple<FileOp, std::int64_t, std::int64_t>>{{FileOp::Lock, second, 1},
                                                                           {FileOp::Read, second, 85},
                                                                           {FileOp::Write, second + 4, 4},
                                                                           {FileOp::Unlock, second, 1}}));
    EXPECT_EQ(record.field(kSerialField), FieldValue::ofInteger(5));
    traced.close(path);
    // The new serial is in the file after close.
    EXPECT_EQ(test::int32At(bytes(), second + 4), 5);
}

// A run: one lock from the first record's first byte to the last one's, one read of the
// run, a write for each serial that differs only, the lock released; no count read.
TEST_F(StoreLocks, ReadRecordsHoldsTheRunsFirstBytesOnceAroundOneReadAndWritesOnlyWhatDiffers) {
    store.close(path);
    auto plan = std::make_shared<FaultPlan>();
    FuelLogStore traced(std::make_shared<FaultInjectingOpener>(plan));
    ASSERT_TRUE(traced.open(path));
    using Ops = std::vector<std::tuple<FileOp, std::int64_t, std::int64_t>>;
    auto calls = [&plan] {
        Ops ops;
        for (const FileOpRecord& r : plan->journal()) {
            if (r.op != FileOp::Length) ops.emplace_back(r.op, r.offset, r.size);
        }
        // This lambda also clears the journal, so each check sees only the call before it.
        plan->clearJournal();
        return ops;
    };
    // One serial write per record of the run.
    auto serials = [](std::vector<std::int32_t> values) {
        std::vector<FieldWrite> writes;
        for (std::int32_t v : values) writes.push_back({kSerialField, FieldValue::ofInteger(v)});
        return writes;
    };
    const std::int64_t first = 836;
    std::vector<RecordSnapshot> run(3);
    plan->clearJournal();
    ASSERT_TRUE(traced.readRecords(1, run, serials({1, 2, 3})));
    // Three records from 836. The lock runs from record 1's first byte to record 3's, 2*85+1 = 171
    // bytes, and one read takes all 255 bytes.
    EXPECT_EQ(calls(), (Ops{{FileOp::Lock, first, 2 * 85 + 1},
                            {FileOp::Read, first, 3 * 85},
                            {FileOp::Unlock, first, 2 * 85 + 1}}));
    EXPECT_EQ(traced.position(), 2) << "the last record of the run is current";

    // Only record 2's serial differs (7 against 2), so only it is written, at 836 + 85 + 4.
    ASSERT_TRUE(traced.readRecords(1, run, serials({1, 7, 3})));
    EXPECT_EQ(calls(), (Ops{{FileOp::Lock, first, 2 * 85 + 1},
                            {FileOp::Read, first, 3 * 85},
                            {FileOp::Write, first + 85 + 4, 4},
                            {FileOp::Unlock, first, 2 * 85 + 1}}));
    EXPECT_EQ(run[1].field(kSerialField), FieldValue::ofInteger(7));
    // Record 3's serial matched and stays 3 in the snapshot.
    EXPECT_EQ(run[2].field(kSerialField), FieldValue::ofInteger(3));

    // Without writes, a run of two from record 2.
    std::vector<RecordSnapshot> two(2);
    ASSERT_TRUE(traced.readRecords(2, two));
    // Two records from record 2: a lock from 921 for 86 bytes and one read of 170 bytes.
    EXPECT_EQ(calls(), (Ops{{FileOp::Lock, first + 85, 85 + 1},
                            {FileOp::Read, first + 85, 2 * 85},
                            {FileOp::Unlock, first + 85, 85 + 1}}));
    // This reads the 7 written by the previous run.
    EXPECT_EQ(two[0].field(kSerialField), FieldValue::ofInteger(7));
    traced.close(path);
    EXPECT_EQ(test::int32At(bytes(), first + 85 + 4), 7);
}

// Any record of a run held elsewhere fails the whole run at once with nothing written;
// what holds no record's first byte (the count, the slot an append takes) blocks nothing.
TEST_F(StoreLocks, ARunFailsAtOnceWhenAnyOfItsRecordsIsHeldElsewhereAndOnlyThen) {
    struct Case {
        const char* held;
        std::int64_t offset;
        std::int64_t length;
        bool fails;
    };
    // A run of records 1 to 3 locks 836 through 1006. Byte 16 and slot 4 at 1091 lie outside that
    // range and do not stop it.
    const Case cases[] = {
        {"first byte of record 1", 836, 1, true},
        {"first byte of record 3, the last of the run", 836 + 2 * 85, 1, true},
        {"whole file", 0, kWholeFile, true},
        {"byte 16, the count", 16, 1, false},
        {"first byte of the slot after the last record", 836 + 3 * 85, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        const std::string before = bytes();
        // The child holds the range for this case only and lets go as it leaves scope.
        ChildHolder child(path, c.offset, c.length);
        std::vector<RecordSnapshot> run(3);
        std::vector<FieldWrite> writes;
        // Serials 11 to 13 differ from the stored 1 to 3, so a run that goes through writes all
        // three.
        for (std::int32_t k = 1; k <= 3; ++k) writes.push_back({kSerialField, FieldValue::ofInteger(10 + k)});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(store.readRecords(1, run, writes), !c.fails);
        EXPECT_LT(elapsedMs(start), 1000) << "no waiting";
        if (c.fails) {
            EXPECT_EQ(store.lastFailure(), StoreFailure::Locked);
            EXPECT_EQ(bytes(), before);
        } else {
            // The passing cases wrote the new serials, which the loop below subtracts 10 from and
            // writes again.
            EXPECT_EQ(run[2].field(kSerialField), FieldValue::ofInteger(13));
            // Back as they were for the next case.
            for (FieldWrite& w : writes) w.value = FieldValue::ofInteger(w.value.integer - 10);
            EXPECT_TRUE(store.readRecords(1, run, writes));
        }
    }
}

// A run longer than the store takes, one reaching past the end, or one starting before
// record 1 fails as a whole; the caller reads those records one by one.
TEST_F(StoreLocks, ARunBeyondItsBoundsFails) {
    // 8192 / 85 = 96 whole records per run.
    const std::int32_t most = store.runLength();
    EXPECT_EQ(most, 8192 / 85);
    std::vector<RecordSnapshot> tooLong(static_cast<std::size_t>(most) + 1);
    EXPECT_FALSE(store.readRecords(1, tooLong));
    std::vector<RecordSnapshot> run(2);
    // Records 3 and 4 of a three-record log: the first exists, so the read runs short rather than
    // out of file.
    EXPECT_FALSE(store.readRecords(3, run));
    EXPECT_EQ(store.lastFailure(), StoreFailure::ShortRead);
    // A run starting at 4, past the last record, is out of file.
    EXPECT_FALSE(store.readRecords(4, run));
    EXPECT_EQ(store.lastFailure(), StoreFailure::OutOfFile);
    EXPECT_FALSE(store.readRecords(0, run));
    EXPECT_EQ(store.lastFailure(), StoreFailure::BadPosition);
    // A start at the largest int32 fails too.
    EXPECT_FALSE(store.readRecords(std::numeric_limits<std::int32_t>::max(), run));
    std::vector<RecordSnapshot> none;
    // An empty run succeeds with nothing to read.
    EXPECT_TRUE(store.readRecords(1, none));
}

TEST_F(StoreLocks, AddTakesTheCountByteThenTheSlotAndReleasesInReverse) {
    store.close(path);
    auto plan = std::make_shared<FaultPlan>();
    FuelLogStore traced(std::make_shared<FaultInjectingOpener>(plan));
    ASSERT_TRUE(traced.open(path));
    plan->clearJournal();
    ASSERT_TRUE(traced.addRecord({FieldValue::ofReal(4)}));
    std::vector<std::pair<FileOp, std::int64_t>> locks;
    for (const FileOpRecord& r : plan->journal()) {
        if (r.op == FileOp::Lock || r.op == FileOp::Unlock) locks.emplace_back(r.op, r.offset);
    }
    const std::int64_t slot = 836 + 3 * 85;
    // Byte 16 first, then the slot the record goes to, released in reverse order.
    EXPECT_EQ(locks,
              (std::vector<std::pair<FileOp, std::int64_t>>{
                  {FileOp::Lock, 16}, {FileOp::Lock, slot}, {FileOp::Unlock, slot}, {FileOp::Unlock, 16}}));
}

TEST_F(StoreLocks, HoldCountsTakeEachRangeOnceAndNothingInsideTheWholeFile) {
    auto plan = std::make_shared<FaultPlan>();
    FaultInjectingOpener opener(plan);
    std::unique_ptr<LogFile> file = opener.open(path);
    ASSERT_NE(file, nullptr);
    LockTable table;
    // Unlike the other tests' lambdas, this keeps every journalled op.
    auto osLocks = [&plan] {
        std::vector<std::tuple<FileOp, std::int64_t, std::int64_t>> ops;
        for (const FileOpRecord& r : plan->journal()) ops.emplace_back(r.op, r.offset, r.size);
        plan->clearJournal();
        return ops;
    };
    using Ops = std::vector<std::tuple<FileOp, std::int64_t, std::int64_t>>;

    // A second acquire of the same range only counts. The OS sees one lock, and after one release,
    // no unlock.
    EXPECT_EQ(table.acquire(*file, 900, 1), LockResult::Granted);
    EXPECT_EQ(table.acquire(*file, 900, 1), LockResult::Granted);
    table.release(*file, 900, 1);
    EXPECT_EQ(osLocks(), (Ops{{FileOp::Lock, 900, 1}}));
    EXPECT_EQ(table.holds(900, 1), 1);

    // While the whole file is held, acquiring a range inside it makes no OS call. Releasing inner
    // ranges, 900 included, makes no unlock that would open a gap in the whole-file lock.
    EXPECT_EQ(table.acquire(*file, 0, kWholeFile), LockResult::Granted);
    EXPECT_EQ(table.acquire(*file, 16, 1), LockResult::Granted);
    table.release(*file, 16, 1);
    table.release(*file, 900, 1);
    EXPECT_EQ(osLocks(), (Ops{{FileOp::Lock, 0, kWholeFile}}))
        << "no unlock punches a hole in the whole file";
    EXPECT_TRUE(table.holdsWholeFile());

    // 920 is taken while the whole file is held, so it gets no OS lock of its own until the whole
    // file is released.
    EXPECT_EQ(table.acquire(*file, 920, 1), LockResult::Granted);
    table.release(*file, 0, kWholeFile);
    EXPECT_EQ(osLocks(), (Ops{{FileOp::Unlock, 0, kWholeFile}, {FileOp::Lock, 920, 1}}))
        << "a range still held keeps its own lock once the whole file goes";
    table.release(*file, 920, 1);
    EXPECT_EQ(osLocks(), (Ops{{FileOp::Unlock, 920, 1}}));

    // Another description holds byte 950, so the refused acquire leaves no count behind.
    LockHolder other(path, 950, 1);
    EXPECT_EQ(table.acquire(*file, 950, 1), LockResult::Refused);
    EXPECT_EQ(table.holds(950, 1), 0);
}

}  // namespace
}  // namespace tankora
