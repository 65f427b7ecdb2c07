#include "store/fuel_log_store.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "store/byte_order.h"
#include "store/fatal_error.h"
#include "store/field_codec.h"
#include "store/kept_copies.h"
#include "store/lock_table.h"
#include "store/log_file.h"
#include "store/log_file_format.h"
#include "store/log_reorder.h"
#include "store/log_restore.h"
#include "store/purge_leftovers.h"
#include "store/record_compaction.h"
#include "store/repaired_log_view.h"
#include "text/value_text.h"

namespace tankora {
namespace {

// The reasons of the two fatal reads.
const std::string kMissingFieldReason =
    "\xd6\xb8\xb6\xa8\xd7\xd6\xb6\xce\xb2\xbb\xb4\xe6\xd4\xda";  // 指定字段不存在
// 未指定当前数据库或者指定数据库未打开
const std::string kNoStoreReason =
    "\xce\xb4\xd6\xb8\xb6\xa8\xb5\xb1\xc7\xb0\xca\xfd\xbe\xdd\xbf\xe2\xbb\xf2\xd5\xdf\xd6\xb8\xb6\xa8\xca\xfd"
    "\xbe"
    "\xdd\xbf\xe2\xce\xb4\xb4\xf2\xbf\xaa";

[[noreturn]] void stopWithRuntimeError(const std::string& reason) { fatalError(runtimeErrorText(reason)); }

constexpr std::int64_t kCountLockOffset = kStoredRecordsOffset;  // byte 16
constexpr std::int64_t kSingleByte = 1;
constexpr std::int64_t kCountLockPatienceMs = 2000;
constexpr std::int64_t kCountLockPauseMs = 20;  // plus the tick modulo the same, 20 .. 39 ms
// Records and fields are written from buffers of at most this size, so a hostile
// recordLength or textWidth never makes the store allocate gigabytes.
constexpr std::int64_t kWritePieceBytes = 65536;
// Fields up to this width (every field of the log) are read on the stack with one
// system call; the list refresh reads eight of them per record.
constexpr std::int64_t kSmallFieldBytes = 256;
// Records up to this length (the log's is 85 bytes) are read by readRecord into one
// buffer kept by the store, without asking the file's length first.
constexpr std::int64_t kSmallRecordBytes = 65536;
// A run of records read under one lock: a few pages, so that other programs' single
// record locks meet a hold no longer than a few records' reads.
constexpr std::int64_t kMostRunBytes = 8192;
// Each round of the repair at open removes a few thousand leftovers (purge_leftovers.h).
constexpr int kMostRepairRounds = 64;

std::int64_t monotonicMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One store per file in this process. Files are told apart by device and inode, so
// that two paths to one file (other letter case on a folding file system, "..", links)
// count as the same file.
class OpenFileRegistry {
public:
    static bool claim(const FileIdentity& identity) {
        std::lock_guard guard(mutex());
        auto& open = identities();
        if (std::find(open.begin(), open.end(), identity) != open.end()) return false;
        open.push_back(identity);
        return true;
    }
    static void release(const FileIdentity& identity) {
        std::lock_guard guard(mutex());
        auto& open = identities();
        open.erase(std::remove(open.begin(), open.end(), identity), open.end());
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<FileIdentity>& identities() {
        static std::vector<FileIdentity> list;
        return list;
    }
};

std::string fullPathOf(const std::string& pathText) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(pathText, error);
    if (error) return pathText;
    return full.lexically_normal().string();
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// Bytes placed at an offset inside a region that is otherwise zero or kept.
struct Overlay {
    std::int64_t offset;
    std::string bytes;
};

// Copies the part of each overlay that falls into [regionStart, regionStart + size).
void applyOverlays(std::uint8_t* region, std::int64_t regionStart, std::int64_t size,
                   const std::vector<Overlay>& overlays) {
    for (const Overlay& overlay : overlays) {
        const std::int64_t from = std::max(regionStart, overlay.offset);
        const std::int64_t to =
            std::min(regionStart + size, overlay.offset + static_cast<std::int64_t>(overlay.bytes.size()));
        if (from < to)
            std::memcpy(region + (from - regionStart), overlay.bytes.data() + (from - overlay.offset),
                        to - from);
    }
}

struct CountPair {
    std::int32_t storedRecords;
    std::int32_t nextRecordId;
};

}  // namespace

struct FuelLogStore::Impl {
    explicit Impl(std::shared_ptr<LogFileOpener> o) : opener(std::move(o)) {}

    std::shared_ptr<LogFileOpener> opener;
    std::unique_ptr<LogFile> file;
    std::string fullPath;
    FileIdentity identity;
    std::int32_t recordLength = 0;
    std::vector<FieldDescriptor> fields;
    std::int64_t dataStart = 0;
    std::int32_t position = 0;
    LockTable locks;
    std::vector<std::uint8_t> recordBuffer;  // readRecord's, kept from record to record
    StoreFailure lastFailure = StoreFailure::None;
    bool copyKeptThisOpen = false;  // one kept copy covers every repair of one open
    OpenMode mode = OpenMode::ReadWrite;
    bool needsRepair = false;  // ReadOnly: the file is read through a RepairedLogView

    bool fail(StoreFailure failure) {
        lastFailure = failure;
        return false;
    }
    bool begin() {
        lastFailure = StoreFailure::None;
        return file ? true : fail(StoreFailure::NotOpen);
    }
    bool beginChange() {
        if (!begin()) return false;
        return mode == OpenMode::ReadOnly ? fail(StoreFailure::ReadOnly) : true;
    }

    std::int64_t recordStart(std::int64_t index) const { return dataStart + index * recordLength; }
    bool fitsRecord(const FieldDescriptor& field) const {
        return static_cast<std::int64_t>(field.offset) + field.width <= recordLength;
    }

    // --- locks ---
    bool lock(std::int64_t offset, std::int64_t length) {
        switch (locks.acquire(*file, offset, length)) {
            case LockResult::Granted:
                return true;
            case LockResult::Refused:
                return fail(StoreFailure::Locked);
            case LockResult::Failed:
                break;
        }
        return fail(StoreFailure::IoError);
    }
    void unlock(std::int64_t offset, std::int64_t length) { locks.release(*file, offset, length); }

    // The count lock of recordCount, goTo and skip: a refusal is tried again for a while.
    // The clock is read only once refused: the refresh takes this lock once per record.
    bool lockCountWaiting() {
        std::optional<std::int64_t> start;
        return lockWaiting(kCountLockOffset, kSingleByte, start);
    }
    // A lock tried again until the count's patience has passed since `start`, the first
    // refusal (set here when empty), so that several waits can share one patience.
    bool lockWaiting(std::int64_t offset, std::int64_t length, std::optional<std::int64_t>& start) {
        for (;;) {
            const LockResult result = locks.acquire(*file, offset, length);
            if (result == LockResult::Granted) return true;
            if (result == LockResult::Failed) return fail(StoreFailure::IoError);
            const std::int64_t now = monotonicMilliseconds();
            if (!start) start = now;
            if (now - *start >= kCountLockPatienceMs) return fail(StoreFailure::Locked);
            std::this_thread::sleep_for(
                std::chrono::milliseconds(kCountLockPauseMs + now % kCountLockPauseMs));
        }
    }

    // --- reads and writes ---
    // Reads exactly `size` bytes; the length check first, so nothing beyond the file is
    // ever allocated.
    std::optional<std::vector<std::uint8_t>> readExactly(std::int64_t offset, std::int64_t size) {
        const std::int64_t fileLength = file->length();
        if (fileLength < 0) return fail(StoreFailure::IoError), std::nullopt;
        if (offset >= fileLength) return fail(StoreFailure::OutOfFile), std::nullopt;
        if (size > fileLength - offset) return fail(StoreFailure::ShortRead), std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        const std::int64_t got = file->readAt(offset, bytes.data(), bytes.size());
        if (got < 0) return fail(StoreFailure::IoError), std::nullopt;
        if (got != size) return fail(StoreFailure::ShortRead), std::nullopt;
        return bytes;
    }

    // Reads exactly `size` bytes into `buffer` without asking the file's length: the
    // read's own count tells a place at or past the end from a short read.
    bool readInto(std::int64_t offset, std::uint8_t* buffer, std::int64_t size) {
        const std::int64_t got = file->readAt(offset, buffer, static_cast<std::size_t>(size));
        if (got < 0) return fail(StoreFailure::IoError);
        if (got == 0 && size > 0) return fail(StoreFailure::OutOfFile);
        if (got != size) return fail(StoreFailure::ShortRead);
        return true;
    }

    bool writeBytes(std::int64_t offset, const void* data, std::size_t size) {
        return file->writeAt(offset, data, size) ? true : fail(StoreFailure::ShortWrite);
    }

    // Writes `size` bytes at `start`: zeros with the overlays placed on them.
    bool writeOverlaid(std::int64_t start, std::int64_t size, const std::vector<Overlay>& overlays) {
        std::vector<std::uint8_t> piece;
        for (std::int64_t done = 0; done < size;) {
            const std::int64_t n = std::min(kWritePieceBytes, size - done);
            piece.assign(static_cast<std::size_t>(n), 0);
            applyOverlays(piece.data(), done, n, overlays);
            if (!writeBytes(start + done, piece.data(), piece.size())) return false;
            done += n;
        }
        return true;
    }

    bool sync() { return file->sync() ? true : fail(StoreFailure::SyncFailed); }
    // The sync after the last write of an operation: on failure the change is in the file.
    bool finalSync() { return file->sync() ? true : fail(StoreFailure::WrittenNotSynced); }

    std::optional<CountPair> readCounts() {
        std::uint8_t bytes[kCountPairLength];
        const std::int64_t got = file->readAt(kStoredRecordsOffset, bytes, sizeof bytes);
        if (got != static_cast<std::int64_t>(sizeof bytes)) {
            fail(got < 0 ? StoreFailure::IoError : StoreFailure::ShortRead);
            return std::nullopt;
        }
        return CountPair{std::max(0, loadInt32(bytes)), std::max(1, loadInt32(bytes + 4))};
    }

    std::optional<std::int32_t> readStoredRecordsWaiting() {
        if (!lockCountWaiting()) return std::nullopt;
        const std::optional<CountPair> counts = readCounts();
        unlock(kCountLockOffset, kSingleByte);
        if (!counts) return std::nullopt;
        return counts->storedRecords;
    }

    // The values given for the fields, placed at the fields' offsets; fails on a kind
    // mismatch or a field that does not fit inside the record.
    bool encodeGivenValues(const std::vector<OptionalFieldValue>& values, std::vector<Overlay>& overlays) {
        const std::size_t paired = std::min(values.size(), fields.size());
        for (std::size_t i = 0; i < paired; ++i) {
            if (!values[i]) continue;
            const FieldDescriptor& field = fields[i];
            if (!accepts(field, *values[i])) return fail(StoreFailure::KindMismatch);
            if (!fitsRecord(field)) return fail(StoreFailure::FieldOutsideRecord);
            overlays.push_back({field.offset, encodeValue(field, *values[i])});
        }
        return true;
    }

    bool prepareWrite(const FieldWrite& write, const FieldDescriptor*& field, std::string& bytes);
    bool writeWhenDifferent(std::int64_t start, std::uint8_t* record, const FieldDescriptor& field,
                            const std::string& bytes);
    void decodeRecord(const std::uint8_t* record, RecordSnapshot& into) const;
    bool openFile(const std::string& path, OpenMode openMode);
    void closeFile();
    bool validateAndRepair();
    bool finishStoppedRestore();
    bool dropMarkedRecords();
    bool sortRecordsByDate(const char* keptCopyReason, std::int32_t& moved);
    std::optional<DateOrderPlan> planOrder();
    bool keepCopyBeforeChange(const char* reason);
    bool removePurgeLeftovers(std::int32_t storedRecords);
    bool recordsCanBeToldApart() const;
    bool readAsRepaired(std::int32_t storedRecords, std::int64_t wholeRecords, std::int64_t fileLength);
    bool lowerCount(std::int32_t kept);
    bool writeLoweredCount(std::int32_t kept);  // the count, then the file cut to it; no sync
    void keep(KeptCopyKind kind, const char* reason) { keepCopy(fullPath, kind, reason); }
};

// --- open and close ---------------------------------------------------------------

bool FuelLogStore::Impl::openFile(const std::string& path, OpenMode openMode) {
    lastFailure = StoreFailure::None;
    if (file) return fail(StoreFailure::AlreadyOpen);  // one file per store object
    if (path.empty()) return fail(StoreFailure::EmptyPath);
    const std::string full = fullPathOf(path);
    std::unique_ptr<LogFile> opened =
        openMode == OpenMode::ReadOnly ? opener->openForReading(full) : opener->open(full);
    if (!opened) return fail(StoreFailure::CannotOpen);
    if (!OpenFileRegistry::claim(opened->identity())) return fail(StoreFailure::AlreadyOpen);
    file = std::move(opened);
    identity = file->identity();
    fullPath = full;
    copyKeptThisOpen = false;
    mode = openMode;
    needsRepair = false;
    // Writing and ReadOnly wait their turn behind another writer, one patience for both locks.
    std::optional<std::int64_t> firstRefusal;
    const bool waits = openMode != OpenMode::ReadWrite;
    if (!(waits ? lockWaiting(kWholeFileLockOffset, kWholeFileLockLength, firstRefusal)
                : lock(kWholeFileLockOffset, kWholeFileLockLength))) {
        closeFile();
        return false;
    }
    if (!finishStoppedRestore()) {
        closeFile();
        return false;
    }
    const bool valid = validateAndRepair();
    unlock(kWholeFileLockOffset, kWholeFileLockLength);
    // Held until close; nothing is decided before it is held, so the gap since the whole
    // file's lock hides nothing.
    if (!valid ||
        (openMode == OpenMode::Writing && !lockWaiting(kCountLockOffset, kSingleByte, firstRefusal))) {
        closeFile();
        return false;
    }
    position = 0;
    return true;
}

// A restore stopped part-way (log_restore.h) is completed before anything is read; a
// read-only open reads the restored bytes from its journal instead, writing nothing.
bool FuelLogStore::Impl::finishStoppedRestore() {
    if (!restorePending(fullPath)) return true;
    if (mode != OpenMode::ReadOnly)
        return completePendingRestore(*file, fullPath) ? true : fail(StoreFailure::IoError);
    std::unique_ptr<LogFile> restored = opener->openForReading(restoreJournalPath(fullPath));
    if (!restored) return fail(StoreFailure::CannotOpen);
    locks.clear();
    file = std::move(restored);
    return lock(kWholeFileLockOffset, kWholeFileLockLength);
}

bool FuelLogStore::Impl::validateAndRepair() {
    std::uint8_t header[kHeaderLength];
    if (file->readAt(0, header, sizeof header) != kHeaderLength) return fail(StoreFailure::BadHeader);
    if (!headerAccepted(header)) {
        // A later version may lay out the rest differently: told apart, so that the user
        // is never told that a newer program's log is no log at all.
        const bool newer = std::memcmp(header + kMagicOffset, kLogMagic.data(), kLogMagic.size()) == 0 &&
                           loadInt32(header + kFormatVersionOffset) > kFormatVersion;
        return fail(newer ? StoreFailure::NewerVersion : StoreFailure::BadHeader);
    }
    const std::int32_t length = loadInt32(header + kRecordLengthOffset);
    std::int32_t storedRecords = loadInt32(header + kStoredRecordsOffset);

    std::uint8_t countBytes[4];
    if (file->readAt(kFieldCountOffset, countBytes, sizeof countBytes) != 4)
        return fail(StoreFailure::BadFieldTable);
    const std::int32_t fieldCount = loadInt32(countBytes);
    if (fieldCount <= 0) return fail(StoreFailure::BadFieldTable);
    const std::int64_t tableLength = kFieldEntryLength * fieldCount;
    const std::int64_t fileLength = file->length();
    if (fileLength < 0) return fail(StoreFailure::IoError);
    if (tableLength > fileLength - kFieldTableOffset) return fail(StoreFailure::BadFieldTable);
    std::vector<std::uint8_t> table(static_cast<std::size_t>(tableLength));
    if (file->readAt(kFieldTableOffset, table.data(), table.size()) != tableLength) {
        return fail(StoreFailure::BadFieldTable);
    }

    // Exactly storedRecords whole records, nothing after them. Cutting one partial
    // record needs no copy; lowering the count or cutting whole records removes entries a
    // damaged count or length may only hide, so it waits for a kept copy.
    dataStart = kFieldTableOffset + tableLength;
    recordLength = length;
    const std::int64_t wholeRecords = (fileLength - dataStart) / recordLength;
    if (mode != OpenMode::ReadOnly) {
        if (wholeRecords != storedRecords && !keepCopyBeforeChange("cut")) return false;
        if (wholeRecords < storedRecords) {
            storedRecords = static_cast<std::int32_t>(wholeRecords);
            std::uint8_t bytes[4];
            storeInt32(bytes, storedRecords);
            if (!writeBytes(kStoredRecordsOffset, bytes, sizeof bytes)) return false;
        }
        const std::int64_t exactLength = recordStart(storedRecords);
        if (fileLength != exactLength && !file->setLength(exactLength)) return fail(StoreFailure::IoError);
    }

    fields.clear();
    fields.reserve(static_cast<std::size_t>(fieldCount));
    for (std::int32_t i = 0; i < fieldCount; ++i) {
        const std::uint8_t* entry = table.data() + static_cast<std::size_t>(i) * kFieldEntryLength;
        const std::uint8_t* nameEnd = entry + kEntryNameOffset + kEntryNameTerminatorWithin;
        if (std::find(entry + kEntryNameOffset, nameEnd, std::uint8_t{0}) == nameEnd) {
            return fail(StoreFailure::BadFieldTable);
        }
        FieldDescriptor field;
        field.type = loadInt32(entry + kEntryTypeOffset);
        field.offset = loadInt32(entry + kEntryFieldOffsetOffset);
        field.textWidth = loadInt32(entry + kEntryTextWidthOffset);
        if (field.offset < 0 || field.type < kLowestFieldType || field.type > kHighestFieldType) {
            return fail(StoreFailure::BadFieldTable);
        }
        if (field.type == kTextFieldType && field.textWidth <= 0) return fail(StoreFailure::BadFieldTable);
        field.width = fieldWidthOfType(field.type, field.textWidth);
        fields.push_back(field);
    }
    // Only a file that is accepted whole, and whose layout makes sense, is searched for
    // what an interrupted purge left.
    if (mode == OpenMode::ReadOnly) return readAsRepaired(storedRecords, wholeRecords, fileLength);
    return removePurgeLeftovers(storedRecords);
}

// The repair of a read-write open, found but not made: the file is read from now on
// through a view of what that repair would leave.
bool FuelLogStore::Impl::readAsRepaired(std::int32_t storedRecords, std::int64_t wholeRecords,
                                        std::int64_t fileLength) {
    const std::int64_t kept = std::min<std::int64_t>(storedRecords, wholeRecords);
    std::vector<std::int64_t> removed;
    for (int round = 0; recordsCanBeToldApart() && round < kMostRepairRounds; ++round) {
        // Each round scans what the rounds before would have left, as the repair does.
        RepairedLogView left(*file, dataStart, recordLength, kept, removed);
        const LeftoverScan scan = findPurgeLeftovers(left, dataStart, recordLength, left.records());
        if (scan.readFailed) return fail(StoreFailure::IoError);
        for (const std::int32_t index : scan.leftovers) removed.push_back(left.physicalIndex(index));
        std::sort(removed.begin(), removed.end());
        if (scan.leftovers.empty() || !scan.more) break;
    }
    needsRepair = fileLength != recordStart(storedRecords) || !removed.empty();
    if (needsRepair)
        file = std::make_unique<RepairedLogView>(std::move(file), dataStart, recordLength, kept,
                                                 std::move(removed));
    return true;
}

bool FuelLogStore::Impl::recordsCanBeToldApart() const {
    std::vector<FieldSpan> spans;
    spans.reserve(fields.size());
    for (const FieldDescriptor& field : fields) spans.push_back({field.offset, field.width});
    return layoutMakesSense(recordLength, std::move(spans));
}

bool FuelLogStore::Impl::keepCopyBeforeChange(const char* reason) {
    if (copyKeptThisOpen) return true;
    if (!keepCopy(fullPath, KeptCopyKind::BeforeChange, reason).made) return fail(StoreFailure::CopyFailed);
    copyKeptThisOpen = true;
    return true;
}

bool FuelLogStore::Impl::removePurgeLeftovers(std::int32_t storedRecords) {
    if (!recordsCanBeToldApart()) return true;
    bool syncFailed = false;
    for (int round = 0; round < kMostRepairRounds; ++round) {
        LeftoverScan scan = findPurgeLeftovers(*file, dataStart, recordLength, storedRecords);
        if (scan.readFailed) return fail(StoreFailure::IoError);
        if (scan.leftovers.empty()) break;
        if (!keepCopyBeforeChange("repair")) return false;
        std::size_t next = 0;
        const CompactionResult result = compactRecords(
            {*file, dataStart, recordLength}, storedRecords, [&](std::int64_t index, const std::uint8_t*) {
                if (next >= scan.leftovers.size() || scan.leftovers[next] != index) return false;
                ++next;
                return true;
            });
        if (!result.done) return fail(result.readFailed ? StoreFailure::ShortRead : StoreFailure::ShortWrite);
        storedRecords = static_cast<std::int32_t>(result.kept);
        // The moves go to the disk before the lowered count. A failing sync does not stop
        // the repair: the copy kept first holds every entry, and a log left with its copies
        // would list entries twice. Open goes on and tells it as WrittenNotSynced.
        const bool movesSynced = file->sync();
        if (!writeLoweredCount(storedRecords)) return false;
        syncFailed = !file->sync() || !movesSynced || syncFailed;
        if (!scan.more) break;
    }
    if (syncFailed) fail(StoreFailure::WrittenNotSynced);  // told, yet the open goes on
    return true;
}

// After the purge moved records down: they reach the disk before the lowered count does.
bool FuelLogStore::Impl::lowerCount(std::int32_t kept) {
    return sync() && writeLoweredCount(kept) && finalSync();
}

bool FuelLogStore::Impl::writeLoweredCount(std::int32_t kept) {
    std::uint8_t keptBytes[4];
    storeInt32(keptBytes, kept);
    if (!writeBytes(kStoredRecordsOffset, keptBytes, sizeof keptBytes)) return false;
    return file->setLength(recordStart(kept)) || fail(StoreFailure::IoError);
}

void FuelLogStore::Impl::closeFile() {
    if (!file) return;
    locks.clear();
    file.reset();  // closing the description drops every lock it holds
    OpenFileRegistry::release(identity);
    fields.clear();
    fullPath.clear();
    position = 0;
}

// --- purge ------------------------------------------------------------------------

// The purge proper, under the whole-file lock. A copy of the log is kept before the first
// record is moved; a failed copy does not stop the purge.
bool FuelLogStore::Impl::dropMarkedRecords() {
    std::uint8_t countBytes[4];
    if (file->readAt(kStoredRecordsOffset, countBytes, sizeof countBytes) != 4)
        return fail(StoreFailure::ShortRead);
    const std::int32_t storedRecords = std::max(0, loadInt32(countBytes));
    if (recordLength < kRecordIdLength) return true;  // no room for ids, so none is marked
    const std::int64_t fileLength = file->length();
    if (fileLength < 0) return fail(StoreFailure::IoError);
    // A data area shorter than its count is refused before anything moves.
    if (fileLength < recordStart(storedRecords)) return fail(StoreFailure::ShortRead);
    bool copyTried = false;
    const CompactionResult result = compactRecords({*file, dataStart, recordLength}, storedRecords,
                                                   [&](std::int64_t, const std::uint8_t* record) {
                                                       if (loadInt32(record + kRecordIdOffset) >= 0)
                                                           return false;
                                                       if (!copyTried)
                                                           keep(KeptCopyKind::BeforeChange, "purge");
                                                       copyTried = true;
                                                       return true;
                                                   });
    // Stopped part-way, the file holds copies of moved records; the next open removes them.
    if (!result.done) return fail(result.readFailed ? StoreFailure::ShortRead : StoreFailure::ShortWrite);
    if (result.dropped == 0) return true;
    return lowerCount(static_cast<std::int32_t>(result.kept));
}

// --- date order ----------------------------------------------------------------------

namespace {

double numberOfField(const FieldValue& value) {
    return value.kind == FieldKind::Integer ? static_cast<double>(value.integer) : value.real;
}

bool holdsNumbers(const FieldDescriptor& field) {
    const std::optional<FieldKind> kind = kindOfType(field.type);
    return kind && *kind != FieldKind::Text && *kind != FieldKind::Logical;
}

}  // namespace

// The date order of the records as they stand, read under the whole-file lock.
std::optional<DateOrderPlan> FuelLogStore::Impl::planOrder() {
    const std::optional<CountPair> counts = readCounts();
    if (!counts) return std::nullopt;
    const std::int64_t fileLength = file->length();
    if (fileLength < 0) return fail(StoreFailure::IoError), std::nullopt;
    if (fileLength < recordStart(counts->storedRecords)) return fail(StoreFailure::ShortRead), std::nullopt;
    const FieldDescriptor& date = fields[kDateField - 1];
    const FieldDescriptor& odometer = fields[kOdometerField - 1];
    DateOrderPlan plan = planDateOrder(
        {*file, dataStart, recordLength}, counts->storedRecords, [&](const std::uint8_t* record) {
            return DateOrderKey{numberOfField(decodeFieldOfRecord(date, record, recordLength)),
                                numberOfField(decodeFieldOfRecord(odometer, record, recordLength))};
        });
    if (plan.readFailed) return fail(StoreFailure::ShortRead), std::nullopt;
    return plan;
}

bool FuelLogStore::Impl::sortRecordsByDate(const char* keptCopyReason, std::int32_t& moved) {
    if (fields.size() < static_cast<std::size_t>(kOdometerField) || !holdsNumbers(fields[kDateField - 1]) ||
        !holdsNumbers(fields[kOdometerField - 1]) || recordLength < kRecordIdLength) {
        return fail(StoreFailure::BadFieldTable);
    }
    std::optional<DateOrderPlan> plan = planOrder();
    if (!plan) return false;
    if (plan->moved == 0) return true;
    if (keptCopyReason != nullptr && !keepCopy(fullPath, KeptCopyKind::BeforeChange, keptCopyReason).made)
        return fail(StoreFailure::CopyFailed);
    // Marked records go first, so that every record moved is an entry and the ids can
    // ascend in file order again.
    if (plan->anyMarked) {
        if (!dropMarkedRecords()) return false;
        plan = planOrder();
        if (!plan) return false;
        if (plan->moved == 0) return true;
    }
    const FieldDescriptor& serialField = fields[kSerialField - 1];
    const bool serialWritable = holdsNumbers(serialField) && fitsRecord(serialField);
    const auto setSerial = [&](std::uint8_t* record, std::int32_t serial) {
        if (!serialWritable) return;
        const std::string bytes = encodeValue(serialField, FieldValue::ofInteger(serial));
        std::memcpy(record + serialField.offset, bytes.data(), bytes.size());
    };
    switch (writeInDateOrder(*file, fullPath, {*file, dataStart, recordLength}, *plan, setSerial)) {
        case ReorderFailure::None:
            moved = plan->moved;
            return true;
        case ReorderFailure::ReadFailed:
            return fail(StoreFailure::ShortRead);
        case ReorderFailure::JournalFailed:
            return fail(StoreFailure::IoError);
        case ReorderFailure::WriteFailed:
            break;
    }
    return fail(StoreFailure::ShortWrite);
}

// --- the public operations ----------------------------------------------------------

FuelLogStore::FuelLogStore() : FuelLogStore(posixLogFileOpener()) {}
FuelLogStore::FuelLogStore(std::shared_ptr<LogFileOpener> opener)
    : impl_(std::make_unique<Impl>(std::move(opener))) {}
FuelLogStore::~FuelLogStore() { impl_->closeFile(); }

bool FuelLogStore::open(const std::string& path, OpenMode mode) { return impl_->openFile(path, mode); }

void FuelLogStore::close(const std::string& pathText) {
    Impl& s = *impl_;
    if (!s.file || pathText.empty()) return;
    const std::string stem = std::filesystem::path(s.fullPath).stem().string();
    if (equalsIgnoringAsciiCase(fullPathOf(pathText), s.fullPath) ||
        equalsIgnoringAsciiCase(pathText, stem)) {
        s.closeFile();
    }
}

std::int32_t FuelLogStore::recordCount() {
    Impl& s = *impl_;
    if (!s.begin()) return 0;
    return s.readStoredRecordsWaiting().value_or(0);
}

bool FuelLogStore::goTo(std::int32_t recordNumber) {
    Impl& s = *impl_;
    if (!s.begin()) return false;
    const std::optional<std::int32_t> stored = s.readStoredRecordsWaiting();
    if (!stored) return false;
    const std::int64_t index = std::min<std::int64_t>(*stored - 1, std::int64_t{recordNumber} - 1);
    s.position = static_cast<std::int32_t>(std::max<std::int64_t>(0, index));
    return true;
}

bool FuelLogStore::skip(std::int32_t step) {
    Impl& s = *impl_;
    if (!s.begin()) return false;
    if (step == 0) return true;
    const std::optional<std::int32_t> stored = s.readStoredRecordsWaiting();
    if (!stored) return false;
    if (*stored == 0) return s.fail(StoreFailure::BadPosition);
    if (step > 0 && s.position >= *stored) return s.fail(StoreFailure::BadPosition);
    if (step < 0 && s.position < 0) return s.fail(StoreFailure::BadPosition);
    const std::int64_t moved = std::min<std::int64_t>(*stored, std::int64_t{s.position} + step);
    s.position = static_cast<std::int32_t>(std::max<std::int64_t>(-1, moved));
    return true;
}

FieldValue FuelLogStore::readField(int fieldNumber) {
    Impl& s = *impl_;
    if (!s.file) stopWithRuntimeError(kNoStoreReason);
    if (fieldNumber < 1 || static_cast<std::size_t>(fieldNumber) > s.fields.size()) {
        stopWithRuntimeError(kMissingFieldReason);
    }
    s.lastFailure = StoreFailure::None;
    const FieldDescriptor& field = s.fields[static_cast<std::size_t>(fieldNumber - 1)];
    const std::optional<FieldKind> kind = kindOfType(field.type);
    if (!kind) {
        s.fail(StoreFailure::KindMismatch);
        return FieldValue{};
    }
    if (s.position < 0) return s.fail(StoreFailure::BadPosition), emptyValueOf(*kind);
    if (!s.fitsRecord(field)) return s.fail(StoreFailure::FieldOutsideRecord), emptyValueOf(*kind);
    const std::int64_t start = s.recordStart(s.position);
    if (!s.lock(start, kSingleByte)) return emptyValueOf(*kind);
    // Eight of these per record in every refresh: the value is built once, in place.
    if (field.width <= kSmallFieldBytes) {
        std::uint8_t buffer[kSmallFieldBytes];
        const bool read = s.readInto(start + field.offset, buffer, field.width);
        s.unlock(start, kSingleByte);
        return read ? decodeValue(*kind, buffer, static_cast<std::size_t>(field.width)) : emptyValueOf(*kind);
    }
    const auto bytes = s.readExactly(start + field.offset, field.width);
    s.unlock(start, kSingleByte);
    return bytes ? decodeValue(*kind, bytes->data(), bytes->size()) : emptyValueOf(*kind);
}

bool FuelLogStore::writeField(int fieldNumber, const OptionalFieldValue& value) {
    Impl& s = *impl_;
    if (!s.beginChange()) return false;
    if (fieldNumber < 1 || static_cast<std::size_t>(fieldNumber) > s.fields.size()) {
        return s.fail(StoreFailure::BadFieldTable);
    }
    const FieldDescriptor& field = s.fields[static_cast<std::size_t>(fieldNumber - 1)];
    const std::optional<FieldKind> kind = kindOfType(field.type);
    if (!kind || (value && !accepts(field, *value))) return s.fail(StoreFailure::KindMismatch);
    if (s.position < 0) return s.fail(StoreFailure::BadPosition);
    if (!s.fitsRecord(field)) return s.fail(StoreFailure::FieldOutsideRecord);
    const std::int64_t start = s.recordStart(s.position);
    if (!s.lock(start, kSingleByte)) return false;
    const std::int64_t place = start + field.offset;
    const std::string bytes = encodeValue(field, value ? *value : emptyValueOf(*kind));
    bool written = false;
    if (field.width <= kSmallFieldBytes) {
        // The refresh's serial, once per record: on the stack, one system call, and never
        // past the end, where it would leave a partial record behind the last one.
        std::uint8_t buffer[kSmallFieldBytes] = {};
        std::memcpy(buffer, bytes.data(), std::min<std::size_t>(bytes.size(), field.width));
        switch (s.file->writeInside(place, buffer, static_cast<std::size_t>(field.width))) {
            case InsideWrite::Written:
                written = true;
                break;
            case InsideWrite::Outside:
                s.fail(StoreFailure::OutOfFile);
                break;
            case InsideWrite::Failed:
                s.fail(StoreFailure::ShortWrite);
                break;
        }
    } else {
        const std::int64_t fileLength = s.file->length();
        if (fileLength < 0) {
            s.fail(StoreFailure::IoError);
        } else if (place >= fileLength || field.width > fileLength - place) {
            s.fail(StoreFailure::OutOfFile);
        } else {
            written = s.writeOverlaid(place, field.width, {{0, bytes}});
        }
    }
    s.unlock(start, kSingleByte);
    return written;
}

// The field a read writes, checked as writeField checks it, before anything is locked;
// `bytes` gets its stored bytes at the field's full width.
bool FuelLogStore::Impl::prepareWrite(const FieldWrite& write, const FieldDescriptor*& field,
                                      std::string& bytes) {
    if (write.fieldNumber < 1 || static_cast<std::size_t>(write.fieldNumber) > fields.size()) {
        return fail(StoreFailure::BadFieldTable);
    }
    field = &fields[static_cast<std::size_t>(write.fieldNumber - 1)];
    if (!kindOfType(field->type) || !accepts(*field, write.value)) return fail(StoreFailure::KindMismatch);
    if (!fitsRecord(*field)) return fail(StoreFailure::FieldOutsideRecord);
    bytes = encodeValue(*field, write.value);
    bytes.resize(static_cast<std::size_t>(field->width), '\0');
    return true;
}

// Writes the field into the record read at `start` (its bytes at `record`) when its
// stored bytes differ; as writeField, never past the end, where it would leave a partial
// record behind the last one.
bool FuelLogStore::Impl::writeWhenDifferent(std::int64_t start, std::uint8_t* record,
                                            const FieldDescriptor& field, const std::string& bytes) {
    std::uint8_t* place = record + field.offset;
    if (std::memcmp(place, bytes.data(), bytes.size()) == 0) return true;
    switch (file->writeInside(start + field.offset, bytes.data(), bytes.size())) {
        case InsideWrite::Written:
            std::memcpy(place, bytes.data(), bytes.size());
            return true;
        case InsideWrite::Outside:
            return fail(StoreFailure::OutOfFile);
        case InsideWrite::Failed:
            break;
    }
    return fail(StoreFailure::ShortWrite);
}

void FuelLogStore::Impl::decodeRecord(const std::uint8_t* record, RecordSnapshot& into) const {
    into.fields_.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        into.fields_[i] = decodeFieldOfRecord(fields[i], record, recordLength);
}

bool FuelLogStore::readRecord(std::int32_t recordNumber, RecordSnapshot& into, const FieldWrite* write) {
    Impl& s = *impl_;
    if (!s.begin()) return false;
    const FieldDescriptor* writtenField = nullptr;
    std::string writtenBytes;
    if (write != nullptr && !s.prepareWrite(*write, writtenField, writtenBytes)) return false;
    if (recordNumber < 1) return s.fail(StoreFailure::BadPosition);
    // Current whether or not it can be read, as after goTo: what the caller does next on
    // the current record meets the same lock or end.
    s.position = recordNumber - 1;
    const std::int64_t start = s.recordStart(s.position);
    if (!s.lock(start, kSingleByte)) return false;

    std::uint8_t* record = nullptr;
    std::optional<std::vector<std::uint8_t>> large;
    if (s.recordLength <= kSmallRecordBytes) {
        s.recordBuffer.resize(static_cast<std::size_t>(s.recordLength));
        if (s.readInto(start, s.recordBuffer.data(), s.recordLength)) record = s.recordBuffer.data();
    } else if ((large = s.readExactly(start, s.recordLength))) {
        record = large->data();
    }
    bool done = record != nullptr;
    if (done && writtenField != nullptr)
        done = s.writeWhenDifferent(start, record, *writtenField, writtenBytes);
    s.unlock(start, kSingleByte);
    if (!done) return false;
    s.decodeRecord(record, into);
    return true;
}

bool FuelLogStore::readRecords(std::int32_t first, std::vector<RecordSnapshot>& into,
                               const std::vector<FieldWrite>& writes) {
    Impl& s = *impl_;
    if (!s.begin()) return false;
    if (into.empty()) return true;
    const auto count = static_cast<std::int64_t>(into.size());
    if (count > runLength()) return s.fail(StoreFailure::BadPosition);
    if (!writes.empty() && writes.size() != into.size()) return s.fail(StoreFailure::BadFieldTable);
    std::vector<const FieldDescriptor*> writtenFields(writes.size(), nullptr);
    std::vector<std::string> writtenBytes(writes.size());
    for (std::size_t k = 0; k < writes.size(); ++k) {
        if (!s.prepareWrite(writes[k], writtenFields[k], writtenBytes[k])) return false;
    }
    if (first < 1 || count > std::numeric_limits<std::int32_t>::max() - first + 1)
        return s.fail(StoreFailure::BadPosition);
    s.position = static_cast<std::int32_t>(first - 1 + count - 1);
    const std::int64_t start = s.recordStart(first - 1);
    // From the first record's first byte to the last one's, both included.
    const std::int64_t span = (count - 1) * s.recordLength + kSingleByte;
    if (!s.lock(start, span)) return false;
    const std::int64_t bytes = count * s.recordLength;
    s.recordBuffer.resize(static_cast<std::size_t>(bytes));
    bool done = s.readInto(start, s.recordBuffer.data(), bytes);
    for (std::size_t k = 0; done && k < writes.size(); ++k) {
        const std::int64_t at = static_cast<std::int64_t>(k) * s.recordLength;
        done =
            s.writeWhenDifferent(start + at, s.recordBuffer.data() + at, *writtenFields[k], writtenBytes[k]);
    }
    s.unlock(start, span);
    if (!done) return false;
    for (std::size_t k = 0; k < into.size(); ++k)
        s.decodeRecord(s.recordBuffer.data() + static_cast<std::int64_t>(k) * s.recordLength, into[k]);
    return true;
}

void FuelLogStore::makeCurrent(std::int32_t recordNumber) { impl_->position = recordNumber - 1; }

std::int32_t FuelLogStore::runLength() const {
    const Impl& s = *impl_;
    // Through the view of a repair not made, a run's records need not stand side by side
    // in the file, and one lock over a span would hold other records' bytes.
    if (!s.file || s.needsRepair || s.recordLength <= 0) return 0;
    return static_cast<std::int32_t>(kMostRunBytes / s.recordLength);
}

const FieldValue& RecordSnapshot::field(int fieldNumber) const {
    if (fieldNumber < 1 || static_cast<std::size_t>(fieldNumber) > fields_.size())
        stopWithRuntimeError(kMissingFieldReason);
    return fields_[static_cast<std::size_t>(fieldNumber - 1)];
}

bool FuelLogStore::addRecord(const std::vector<OptionalFieldValue>& values) {
    Impl& s = *impl_;
    if (!s.beginChange()) return false;
    std::vector<Overlay> overlays{{kRecordIdOffset, std::string(kRecordIdLength, '\0')}};  // id first
    if (!s.encodeGivenValues(values, overlays)) return false;
    if (s.recordLength < kRecordIdLength) return s.fail(StoreFailure::FieldOutsideRecord);

    if (!s.lock(kCountLockOffset, kSingleByte)) return false;
    bool added = false;
    if (const std::optional<CountPair> counts = s.readCounts()) {
        const std::int32_t maximum = std::numeric_limits<std::int32_t>::max();
        if (counts->storedRecords == maximum || counts->nextRecordId == maximum) {
            s.fail(StoreFailure::CountLimit);
        } else {
            const std::int64_t slot = s.recordStart(counts->storedRecords);
            const std::int64_t fileLength = s.file->length();
            if (fileLength < 0) {
                s.fail(StoreFailure::IoError);
            } else if (slot > fileLength) {
                // A count raised past the records since the open: appending would leave a
                // hole of records that were never written.
                s.fail(StoreFailure::OutOfFile);
            } else if (s.lock(slot, kSingleByte)) {
                storeInt32(reinterpret_cast<std::uint8_t*>(overlays.front().bytes.data()),
                           counts->nextRecordId);
                std::uint8_t newCounts[kCountPairLength];
                storeInt32(newCounts, counts->storedRecords + 1);
                storeInt32(newCounts + 4, counts->nextRecordId + 1);
                // The record reaches the disk before the count that makes it part of the log.
                // nextRecordId is raised before storedRecords: a count raised alone would
                // hand this record's id to the next append.
                const bool counted = s.writeOverlaid(slot, s.recordLength, overlays) && s.sync() &&
                                     s.writeBytes(kNextRecordIdOffset, newCounts + 4, 4) &&
                                     s.writeBytes(kStoredRecordsOffset, newCounts, 4);
                added = counted && s.finalSync();
                if (counted) s.position = counts->storedRecords;
                // An uncounted record is no entry: the file gets its old length back.
                if (!counted && fileLength == slot) s.file->setLength(slot);
                s.unlock(slot, kSingleByte);
            }
        }
    }
    s.unlock(kCountLockOffset, kSingleByte);
    return added;
}

bool FuelLogStore::addRecords(const std::vector<std::vector<OptionalFieldValue>>& records) {
    Impl& s = *impl_;
    if (!s.beginChange()) return false;
    if (records.empty()) return true;
    if (s.recordLength < kRecordIdLength) return s.fail(StoreFailure::FieldOutsideRecord);
    std::vector<std::vector<Overlay>> overlays(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        overlays[i].push_back({kRecordIdOffset, std::string(kRecordIdLength, '\0')});
        if (!s.encodeGivenValues(records[i], overlays[i])) return false;
    }
    const std::int64_t maximum = std::numeric_limits<std::int32_t>::max();
    const auto added = static_cast<std::int64_t>(records.size());

    if (!s.lock(kCountLockOffset, kSingleByte)) return false;
    bool done = false;
    if (const std::optional<CountPair> counts = s.readCounts()) {
        const std::int64_t slot = s.recordStart(counts->storedRecords);
        const std::int64_t fileLength = s.file->length();
        if (counts->storedRecords + added > maximum || counts->nextRecordId + added > maximum) {
            s.fail(StoreFailure::CountLimit);
        } else if (fileLength < 0) {
            s.fail(StoreFailure::IoError);
        } else if (slot > fileLength) {
            s.fail(StoreFailure::OutOfFile);
        } else if (s.lock(slot, kSingleByte)) {
            bool written = true;
            for (std::size_t i = 0; written && i < records.size(); ++i) {
                storeInt32(reinterpret_cast<std::uint8_t*>(overlays[i].front().bytes.data()),
                           counts->nextRecordId + static_cast<std::int32_t>(i));
                written = s.writeOverlaid(slot + static_cast<std::int64_t>(i) * s.recordLength,
                                          s.recordLength, overlays[i]);
            }
            std::uint8_t newCounts[kCountPairLength];
            storeInt32(newCounts, counts->storedRecords + static_cast<std::int32_t>(added));
            storeInt32(newCounts + 4, counts->nextRecordId + static_cast<std::int32_t>(added));
            // As in addRecord: the records first, then nextRecordId, then the count.
            done = written && s.sync() && s.writeBytes(kNextRecordIdOffset, newCounts + 4, 4) &&
                   s.writeBytes(kStoredRecordsOffset, newCounts, 4) && s.sync();
            if (done) {
                s.position = counts->storedRecords + static_cast<std::int32_t>(added) - 1;
            } else {
                // Put back what the header said and drop the new slots; the failure stays
                // the one that stopped the append.
                const StoreFailure failure = s.lastFailure;
                std::uint8_t oldCounts[kCountPairLength];
                storeInt32(oldCounts, counts->storedRecords);
                storeInt32(oldCounts + 4, counts->nextRecordId);
                s.file->writeAt(kStoredRecordsOffset, oldCounts, sizeof oldCounts);
                s.file->setLength(fileLength);
                s.file->sync();
                s.lastFailure = failure;
            }
            s.unlock(slot, kSingleByte);
        }
    }
    s.unlock(kCountLockOffset, kSingleByte);
    return done;
}

bool FuelLogStore::modifyRecord(const std::vector<OptionalFieldValue>& values) {
    Impl& s = *impl_;
    if (!s.beginChange()) return false;
    std::vector<Overlay> overlays;
    if (!s.encodeGivenValues(values, overlays)) return false;
    if (s.position < 0) return s.fail(StoreFailure::BadPosition);
    const std::int64_t start = s.recordStart(s.position);
    if (!s.lock(start, kSingleByte)) return false;
    bool modified = false;
    if (auto record = s.readExactly(start, s.recordLength)) {
        const std::vector<std::uint8_t> old = *record;
        applyOverlays(record->data(), 0, s.recordLength, overlays);
        if (s.recordLength <= kRecordIdLength) {
            modified = true;  // nothing after the record id to write back
        } else if (s.writeBytes(start + kRecordIdLength, record->data() + kRecordIdLength,
                                record->size() - kRecordIdLength)) {
            modified = s.finalSync();
        } else {
            // A write cut part-way must not leave half an entry: the old bytes go back.
            s.file->writeAt(start + kRecordIdLength, old.data() + kRecordIdLength,
                            old.size() - kRecordIdLength);
        }
    }
    s.unlock(start, kSingleByte);
    return modified;
}

bool FuelLogStore::deleteRecord() {
    Impl& s = *impl_;
    if (!s.beginChange()) return false;
    if (s.position < 0) return s.fail(StoreFailure::BadPosition);
    if (s.recordLength < kRecordIdLength) return s.fail(StoreFailure::FieldOutsideRecord);
    const std::int64_t start = s.recordStart(s.position);
    if (!s.lock(start, kSingleByte)) return false;
    bool marked = false;
    if (auto idBytes = s.readExactly(start + kRecordIdOffset, kRecordIdLength)) {
        const std::int32_t id = loadInt32(idBytes->data());
        if (id > 0) {
            marked =
                (markRecordDeleted(*s.file, start, id) || s.fail(StoreFailure::ShortWrite)) && s.finalSync();
        } else {
            marked = true;  // already marked
        }
    }
    s.unlock(start, kSingleByte);
    return marked;
}

bool FuelLogStore::purgeDeleted() {
    Impl& s = *impl_;
    if (!s.beginChange()) return false;
    if (!s.lock(kWholeFileLockOffset, kWholeFileLockLength)) return false;
    const bool purged = s.dropMarkedRecords();
    if (purged) s.position = 0;
    s.unlock(kWholeFileLockOffset, kWholeFileLockLength);
    return purged;
}

bool FuelLogStore::sortByDate(const char* keptCopyReason, std::int32_t* moved) {
    Impl& s = *impl_;
    std::int32_t movedHere = 0;
    if (moved != nullptr) *moved = 0;
    if (!s.beginChange()) return false;
    std::optional<std::int64_t> firstRefusal;
    if (!s.lockWaiting(kWholeFileLockOffset, kWholeFileLockLength, firstRefusal)) return false;
    const bool sorted = s.sortRecordsByDate(keptCopyReason, movedHere);
    if (sorted) s.position = 0;
    s.unlock(kWholeFileLockOffset, kWholeFileLockLength);
    if (moved != nullptr) *moved = movedHere;
    return sorted;
}

bool FuelLogStore::isOpen() const { return impl_->file != nullptr; }
bool FuelLogStore::needsRepair() const { return impl_->needsRepair; }
std::int32_t FuelLogStore::position() const { return impl_->position; }
StoreFailure FuelLogStore::lastFailure() const { return impl_->lastFailure; }

}  // namespace tankora
