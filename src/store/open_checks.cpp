// What an open checks before the log is used, and the repairs it makes: a stopped restore
// completed, the header and field table validated, a torn tail cut, what an interrupted
// purge left removed. A store opened for reading only finds the same repair and reads the
// log as it would leave it, writing nothing.
#include <algorithm>
#include <cstring>

#include "store/byte_order.h"
#include "store/fuel_log_store_impl.h"
#include "store/log_file_format.h"
#include "store/log_restore.h"
#include "store/purge_leftovers.h"
#include "store/record_compaction.h"
#include "store/repaired_log_view.h"

namespace tankora {
namespace {

// Each round of the repair at open removes a few thousand leftovers (purge_leftovers.h).
constexpr int kMostRepairRounds = 64;

}  // namespace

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

}  // namespace tankora
