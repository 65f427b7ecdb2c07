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
#include "store/fuel_log_store_impl.h"
#include "store/log_file.h"
#include "store/log_file_format.h"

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

}  // namespace

// --- locks ------------------------------------------------------------------------

bool FuelLogStore::Impl::lock(std::int64_t offset, std::int64_t length) {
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

// The count lock of recordCount, goTo and skip: a refusal is tried again for a while.
// The clock is read only once refused: the refresh takes this lock once per record.
bool FuelLogStore::Impl::lockCountWaiting() {
    std::optional<std::int64_t> start;
    return lockWaiting(kCountLockOffset, kSingleByte, start);
}

// A lock tried again until the count's patience has passed since `start`, the first
// refusal (set here when empty), so that several waits can share one patience.
bool FuelLogStore::Impl::lockWaiting(std::int64_t offset, std::int64_t length,
                                     std::optional<std::int64_t>& start) {
    for (;;) {
        const LockResult result = locks.acquire(*file, offset, length);
        if (result == LockResult::Granted) return true;
        if (result == LockResult::Failed) return fail(StoreFailure::IoError);
        const std::int64_t now = monotonicMilliseconds();
        if (!start) start = now;
        if (now - *start >= kCountLockPatienceMs) return fail(StoreFailure::Locked);
        std::this_thread::sleep_for(std::chrono::milliseconds(kCountLockPauseMs + now % kCountLockPauseMs));
    }
}

// --- reads and writes ---------------------------------------------------------------

// Reads exactly `size` bytes; the length check first, so nothing beyond the file is
// ever allocated.
std::optional<std::vector<std::uint8_t>> FuelLogStore::Impl::readExactly(std::int64_t offset,
                                                                         std::int64_t size) {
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
bool FuelLogStore::Impl::readInto(std::int64_t offset, std::uint8_t* buffer, std::int64_t size) {
    const std::int64_t got = file->readAt(offset, buffer, static_cast<std::size_t>(size));
    if (got < 0) return fail(StoreFailure::IoError);
    if (got == 0 && size > 0) return fail(StoreFailure::OutOfFile);
    if (got != size) return fail(StoreFailure::ShortRead);
    return true;
}

bool FuelLogStore::Impl::writeBytes(std::int64_t offset, const void* data, std::size_t size) {
    return file->writeAt(offset, data, size) ? true : fail(StoreFailure::ShortWrite);
}

// Writes `size` bytes at `start`: zeros with the overlays placed on them.
bool FuelLogStore::Impl::writeOverlaid(std::int64_t start, std::int64_t size,
                                       const std::vector<Overlay>& overlays) {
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

bool FuelLogStore::Impl::sync() { return file->sync() ? true : fail(StoreFailure::SyncFailed); }
bool FuelLogStore::Impl::finalSync() { return file->sync() ? true : fail(StoreFailure::WrittenNotSynced); }

std::optional<CountPair> FuelLogStore::Impl::readCounts() {
    std::uint8_t bytes[kCountPairLength];
    const std::int64_t got = file->readAt(kStoredRecordsOffset, bytes, sizeof bytes);
    if (got != static_cast<std::int64_t>(sizeof bytes)) {
        fail(got < 0 ? StoreFailure::IoError : StoreFailure::ShortRead);
        return std::nullopt;
    }
    return CountPair{std::max(0, loadInt32(bytes)), std::max(1, loadInt32(bytes + 4))};
}

std::optional<std::int32_t> FuelLogStore::Impl::readStoredRecordsWaiting() {
    if (!lockCountWaiting()) return std::nullopt;
    const std::optional<CountPair> counts = readCounts();
    unlock(kCountLockOffset, kSingleByte);
    if (!counts) return std::nullopt;
    return counts->storedRecords;
}

// The values given for the fields, placed at the fields' offsets; fails on a kind
// mismatch or a field that does not fit inside the record.
bool FuelLogStore::Impl::encodeGivenValues(const std::vector<OptionalFieldValue>& values,
                                           std::vector<Overlay>& overlays) {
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

// --- appends ------------------------------------------------------------------------

// The one slot-and-count path of addRecord and addRecords: under the count's lock and
// the first new slot's, the records after the last counted one, then the counts. Each
// record's overlays begin with its id, filled in here.
bool FuelLogStore::Impl::appendRecords(std::vector<std::vector<Overlay>>& records, AppendFailure onFailure) {
    const std::int64_t maximum = std::numeric_limits<std::int32_t>::max();
    const auto added = static_cast<std::int64_t>(records.size());
    if (!lock(kCountLockOffset, kSingleByte)) return false;
    bool done = false;
    if (const std::optional<CountPair> counts = readCounts()) {
        const std::int64_t slot = recordStart(counts->storedRecords);
        if (counts->storedRecords + added > maximum || counts->nextRecordId + added > maximum) {
            fail(StoreFailure::CountLimit);
        } else if (const std::int64_t fileLength = file->length(); fileLength < 0) {
            fail(StoreFailure::IoError);
        } else if (slot > fileLength) {
            // A count raised past the records since the open: appending would leave a
            // hole of records that were never written.
            fail(StoreFailure::OutOfFile);
        } else if (lock(slot, kSingleByte)) {
            done = writeCountedRecords(records, *counts, fileLength, onFailure);
            unlock(slot, kSingleByte);
        }
    }
    unlock(kCountLockOffset, kSingleByte);
    return done;
}

bool FuelLogStore::Impl::writeCountedRecords(std::vector<std::vector<Overlay>>& records,
                                             const CountPair& counts, std::int64_t fileLength,
                                             AppendFailure onFailure) {
    const std::int64_t slot = recordStart(counts.storedRecords);
    const auto added = static_cast<std::int32_t>(records.size());
    bool written = true;
    for (std::size_t i = 0; written && i < records.size(); ++i) {
        storeInt32(reinterpret_cast<std::uint8_t*>(records[i].front().bytes.data()),
                   counts.nextRecordId + static_cast<std::int32_t>(i));
        written = writeOverlaid(slot + static_cast<std::int64_t>(i) * recordLength, recordLength, records[i]);
    }
    std::uint8_t newCounts[kCountPairLength];
    storeInt32(newCounts, counts.storedRecords + added);
    storeInt32(newCounts + 4, counts.nextRecordId + added);
    // The records reach the disk before the count that makes them part of the log.
    // nextRecordId is raised before storedRecords: a count raised alone would hand the
    // new ids to the next append.
    const bool counted = written && sync() && writeBytes(kNextRecordIdOffset, newCounts + 4, 4) &&
                         writeBytes(kStoredRecordsOffset, newCounts, 4);
    const std::int32_t last = counts.storedRecords + added - 1;
    if (onFailure == AppendFailure::KeepCounted) {
        if (counted) position = last;
        // An uncounted record is no entry: the file gets its old length back.
        if (!counted && fileLength == slot) file->setLength(slot);
        return counted && finalSync();
    }
    if (counted && sync()) {
        position = last;
        return true;
    }
    // Put back what the header said and drop the new slots; the failure stays the one
    // that stopped the append.
    const StoreFailure failure = lastFailure;
    std::uint8_t oldCounts[kCountPairLength];
    storeInt32(oldCounts, counts.storedRecords);
    storeInt32(oldCounts + 4, counts.nextRecordId);
    file->writeAt(kStoredRecordsOffset, oldCounts, sizeof oldCounts);
    file->setLength(fileLength);
    file->sync();
    lastFailure = failure;
    return false;
}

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

void FuelLogStore::Impl::closeFile() {
    if (!file) return;
    locks.clear();
    file.reset();  // closing the description drops every lock it holds
    OpenFileRegistry::release(identity);
    fields.clear();
    fullPath.clear();
    position = 0;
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
    std::vector<std::vector<Overlay>> record(1);
    record.front().push_back({kRecordIdOffset, std::string(kRecordIdLength, '\0')});  // id first
    if (!s.encodeGivenValues(values, record.front())) return false;
    if (s.recordLength < kRecordIdLength) return s.fail(StoreFailure::FieldOutsideRecord);
    return s.appendRecords(record, AppendFailure::KeepCounted);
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
    return s.appendRecords(overlays, AppendFailure::RollBack);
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
