// The cursor-style record store over the log file: the only code that reads or
// changes car.mdb. Every operation reports failure by its result; none shows anything.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/field_value.h"

namespace tankora {

class LogFileOpener;  // store/log_file.h: how files are reached (real, or fault-injecting)

enum class StoreFailure {
    None,
    EmptyPath,
    AlreadyOpen,
    CannotOpen,
    Locked,
    ShortRead,
    ShortWrite,
    BadHeader,
    NewerVersion,  // a log header of a later format version than this program reads
    BadFieldTable,
    NotOpen,
    BadPosition,
    KindMismatch,
    OutOfFile,
    SyncFailed,        // before the change was complete: the log holds what it held
    WrittenNotSynced,  // the whole change is in the file, but its sync failed: the disk is suspect
    IoError,
    FieldOutsideRecord,  // the field (or the record id) does not fit inside recordLength
    CountLimit,          // storedRecords or nextRecordId cannot grow past the int32 range
    CopyFailed,          // a repair that removes whole records found no kept copy made
    ReadOnly             // a change asked of a store opened for reading only
};

// How a store opens its file.
enum class OpenMode {
    // Read and write: the tail repaired, what an interrupted purge left removed. A lock
    // held by another process fails the open at once. The window's handlers open so.
    ReadWrite,
    // As ReadWrite, but a lock held by another process is waited for as the count is (up
    // to 2 s in all), and once open the store holds the log for writing until it is
    // closed: it keeps the count's lock, so no other process appends, purges or opens the
    // file meanwhile, while this store reads, appends and copies it as usual. What an
    // import decides, copies and appends stays one step to every other writer.
    Writing,
    // Reading only, waiting as Writing does: nothing is written, repaired or copied. A log
    // that needs the repair is read as the repair would leave it (needsRepair).
    ReadOnly
};

// One record as readRecord read it, whole, under one hold of its lock: every field from
// the same moment. Kept by the caller and filled again record after record, so a walk
// allocates nothing per record.
class RecordSnapshot {
public:
    // Field k (1-based), decoded as readField decodes it. A field number the file lacks
    // is fatal, as in readField.
    const FieldValue& field(int fieldNumber) const;

private:
    friend class FuelLogStore;
    std::vector<FieldValue> fields_;
};

// A field readRecord makes hold a value under the same hold: written only when its stored
// bytes differ (the refresh's serials, which are nearly always right already).
struct FieldWrite {
    int fieldNumber = 0;
    FieldValue value;
};

class FuelLogStore {
public:
    FuelLogStore();  // real files, OFD locks
    explicit FuelLogStore(std::shared_ptr<LogFileOpener> opener);
    ~FuelLogStore();  // closes what is still open
    FuelLogStore(const FuelLogStore&) = delete;
    FuelLogStore& operator=(const FuelLogStore&) = delete;

    // Opens an existing file (never creates one), repairs its tail, validates it, removes
    // what an interrupted purge left (purge_leftovers.h); record 1 is then current. A repair
    // that removes whole records or lowers the count first keeps a copy of the log
    // (kept_copies.h); when that copy cannot be made, open fails with nothing changed. A
    // repair whose writes all succeeded but whose syncs failed still opens, with
    // lastFailure() WrittenNotSynced. Fails when this process already has a store open on
    // the same file (same device and inode, whatever the path) or this store is open already.
    [[nodiscard]] bool open(const std::string& path, OpenMode mode = OpenMode::ReadWrite);
    // Closes when the text is the full path or the bare file name (no folder, no
    // extension), letters without case; any other text does nothing.
    void close(const std::string& pathText);

    // storedRecords; 0 on any failure. This, goTo and skip wait up to 2 s for the count.
    std::int32_t recordCount();
    [[nodiscard]] bool goTo(std::int32_t recordNumber);  // clamped into the records
    [[nodiscard]] bool skip(std::int32_t step = 1);      // to one past either end at most
    // Field k (1-based) of the current record. A field number the file lacks, or no store
    // open, is fatal. A failed read gives the kind's empty value; so does a field of a
    // type the log does not use (1, 2, 4, 5, 9, 11, 12), whose bytes are never taken as
    // a value, and one that does not fit inside the record.
    FieldValue readField(int fieldNumber);
    // Exactly the field's width; an omitted value writes the kind's empty value. Not synced.
    [[nodiscard]] bool writeField(int fieldNumber, const OptionalFieldValue& value);
    // Record n (1-based) whole, under one hold of its first byte's lock with one read, so
    // its fields are one consistent snapshot. The record becomes current, read or not
    // (as after goTo), so the next cursor operation meets the same record. The count is
    // not read: the caller reads it where it walks. With `write`, that field is written
    // first under the same hold, as writeField writes it, but only when its stored bytes
    // differ; the snapshot then holds the value written. Fails as readField and
    // writeField fail: a lock held elsewhere at once, a record at or past the end, a
    // failed write (the snapshot is then not to be used). Not synced.
    [[nodiscard]] bool readRecord(std::int32_t recordNumber, RecordSnapshot& into,
                                  const FieldWrite* write = nullptr);
    // Records first .. first + into.size() - 1 as readRecord reads each, `writes` (one per
    // record, or empty for none) made the same way, but the run's first bytes held by one
    // lock over the span from the first record's first byte to the last one's, around one
    // read of the run. No other bytes of a record are ever locked by anyone, so the span
    // meets exactly the holds that the records' own bytes meet. Fails as a whole, the
    // caller then reading record by record to learn which one fails and why: a lock held
    // elsewhere on any of them, a run reaching past the end, a failed read or write, or a
    // run longer than runLength(). The last record becomes current. Not synced.
    [[nodiscard]] bool readRecords(std::int32_t first, std::vector<RecordSnapshot>& into,
                                   const std::vector<FieldWrite>& writes = {});
    // Makes record n current, as readRecord does, without reading it: a walk that read it
    // in a run hands the cursor on to what the caller does with that record.
    void makeCurrent(std::int32_t recordNumber);
    // The most records readRecords takes at once (a few kilobytes of them); 0 when none
    // is open, its records are too long for a run, or it is read as repaired (ReadOnly).
    std::int32_t runLength() const;
    // The writes below are true only once their change is synced. A false with
    // lastFailure() WrittenNotSynced means the change is in the file all the same; any
    // other failure means the log's records are as they were.
    //
    // One value per field in table order, each may be omitted. The record is on disk
    // before the count that includes it; a failed append takes a grown file back.
    [[nodiscard]] bool addRecord(const std::vector<OptionalFieldValue>& values);
    // Appends several records as one change: all of them reach the disk before the count
    // that includes them, so a failure part-way leaves the log as it was (the file cut
    // back to its old length). The last new record becomes current.
    [[nodiscard]] bool addRecords(const std::vector<std::vector<OptionalFieldValue>>& records);
    // Rewrites the current record after its id, keeping omitted fields; a failed write
    // puts the old bytes back.
    [[nodiscard]] bool modifyRecord(const std::vector<OptionalFieldValue>& values);
    // Marks the current record by negating its id. A marked record stays marked.
    [[nodiscard]] bool deleteRecord();
    // Drops the marked records, chunk by chunk; record 1 is then current. Synced when it
    // changed the file; WrittenNotSynced only when its last sync failed. A copy of the
    // log is kept first (a failed copy does not stop it). Stopped part-way (a failed read
    // or write, a crash), it leaves copies of moved records that the next open removes;
    // no live record is lost.
    [[nodiscard]] bool purgeDeleted();
    // Puts the records in date order: by date, then odometer reading, records with equal
    // keys in their stored order. Under the whole-file lock, waited for as the count is,
    // so other processes wait and then read the finished log. Nothing is written when the
    // records are in order already. Else a copy of the log is kept first with the reason
    // `keptCopyReason` (no copy when null: the caller kept one in this hold; a failed
    // copy stops the sort, CopyFailed), marked records are purged, and the new order is
    // written through a journal (log_reorder.h), serials following the new places; record
    // 1 is then current. Any other failure but ShortWrite leaves the log as it was;
    // ShortWrite: the log was written part-way, and the next open completes the new order.
    // `moved` gets how many records changed place.
    [[nodiscard]] bool sortByDate(const char* keptCopyReason, std::int32_t* moved = nullptr);

    bool isOpen() const;
    // Opened ReadOnly: whether the open of the program would repair the log (lower its
    // count, cut its tail, remove what an interrupted purge left). It is read as repaired.
    bool needsRepair() const;
    std::int32_t position() const;  // index: -1 .. storedRecords
    StoreFailure lastFailure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tankora
