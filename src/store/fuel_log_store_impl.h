// The inside of FuelLogStore, shared by the store's own source files only: the
// operations (fuel_log_store.cpp), the checks and repairs at open (open_checks.cpp), the
// purge (store_purge.cpp) and the date order (store_sort.cpp). Never installed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/field_codec.h"
#include "store/fuel_log_store.h"
#include "store/kept_copies.h"
#include "store/lock_table.h"
#include "store/log_file.h"
#include "store/log_reorder.h"

namespace tankora {

// Bytes placed at an offset inside a region that is otherwise zero or kept.
struct Overlay {
    std::int64_t offset;
    std::string bytes;
};

struct CountPair {
    std::int32_t storedRecords;
    std::int32_t nextRecordId;
};

// What an append does when a record is written but the change is not whole.
enum class AppendFailure {
    // The one record stays once it is counted, even when the last sync fails
    // (WrittenNotSynced); an uncounted record is cut off again.
    KeepCounted,
    // Any failure puts the old counts and the old length back: all records or none.
    RollBack
};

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

    // --- locks, reads and writes (fuel_log_store.cpp) ---
    bool lock(std::int64_t offset, std::int64_t length);  // a refusal fails at once: Locked
    void unlock(std::int64_t offset, std::int64_t length) { locks.release(*file, offset, length); }
    bool lockCountWaiting();
    bool lockWaiting(std::int64_t offset, std::int64_t length, std::optional<std::int64_t>& start);
    std::optional<std::vector<std::uint8_t>> readExactly(std::int64_t offset, std::int64_t size);
    bool readInto(std::int64_t offset, std::uint8_t* buffer, std::int64_t size);
    bool writeBytes(std::int64_t offset, const void* data, std::size_t size);
    bool writeOverlaid(std::int64_t start, std::int64_t size, const std::vector<Overlay>& overlays);
    bool sync();
    bool finalSync();  // after an operation's last write: on failure the change is in the file
    std::optional<CountPair> readCounts();
    std::optional<std::int32_t> readStoredRecordsWaiting();
    bool encodeGivenValues(const std::vector<OptionalFieldValue>& values, std::vector<Overlay>& overlays);
    bool prepareWrite(const FieldWrite& write, const FieldDescriptor*& field, std::string& bytes);
    bool writeWhenDifferent(std::int64_t start, std::uint8_t* record, const FieldDescriptor& field,
                            const std::string& bytes);
    void decodeRecord(const std::uint8_t* record, RecordSnapshot& into) const;
    bool appendRecords(std::vector<std::vector<Overlay>>& records, AppendFailure onFailure);
    bool writeCountedRecords(std::vector<std::vector<Overlay>>& records, const CountPair& counts,
                             std::int64_t fileLength, AppendFailure onFailure);
    bool openFile(const std::string& path, OpenMode openMode);
    void closeFile();

    // --- checks and repairs at open (open_checks.cpp) ---
    bool finishStoppedRestore();
    bool validateAndRepair();
    bool readAsRepaired(std::int32_t storedRecords, std::int64_t wholeRecords, std::int64_t fileLength);
    bool recordsCanBeToldApart() const;
    bool keepCopyBeforeChange(const char* reason);
    bool removePurgeLeftovers(std::int32_t storedRecords);

    // --- purge (store_purge.cpp) ---
    bool dropMarkedRecords();
    bool lowerCount(std::int32_t kept);
    bool writeLoweredCount(std::int32_t kept);  // the count, then the file cut to it; no sync
    void keep(KeptCopyKind kind, const char* reason) { keepCopy(fullPath, kind, reason); }

    // --- date order (store_sort.cpp) ---
    bool sortRecordsByDate(const char* keptCopyReason, std::int32_t& moved);
    std::optional<DateOrderPlan> planOrder();
};

}  // namespace tankora
