// The purge of marked records, under the whole-file lock, and the lowered count that
// ends it (shared with the repair at open).
#include <algorithm>

#include "store/byte_order.h"
#include "store/fuel_log_store_impl.h"
#include "store/log_file_format.h"
#include "store/record_compaction.h"

namespace tankora {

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

}  // namespace tankora
