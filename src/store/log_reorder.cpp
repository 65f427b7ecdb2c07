/*
 * Reorders the log's records by date, then odometer. planDateOrder reads the records chunk by
 * chunk, collecting their ids and keys, and computes the new order. writeInDateOrder then writes
 * the unchanged header plus the reordered records into a temporary journal, syncs it, renames it
 * to the path completePendingRestore looks for, and lets that function copy it over the log. The
 * ids are sorted and handed out by place, so they ascend in file order afterwards.
 */
#include "store/log_reorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <numeric>

#include "store/byte_order.h"
#include "store/kept_copies.h"
#include "store/log_file_format.h"
#include "store/log_restore.h"

namespace tankora {
namespace {

namespace fs = std::filesystem;

// Suffix for the journal while it is still being written; completePendingRestore looks only at the
// named path, so a half-written file is never applied.
constexpr const char* kTemporaryTag = ".tmp";

// A total order on reals with every NaN after every number, so that a damaged value
// never breaks the sort.
int compareReals(double a, double b) {
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    // Two NaNs compare equal, so they keep their stored order under the stable sort.
    if (aNaN || bNaN) return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::int64_t chunkRecordsOf(const DataArea& area) {
    // Records per chunk: with 85-byte records, 163840 / 85 gives 1927. The floor of 1 covers
    // records longer than a chunk.
    return std::max<std::int64_t>(1, kPurgeChunkBytes / area.recordLength);
}

class JournalFile {
public:
    explicit JournalFile(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600)) {}
    ~JournalFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool writeAt(std::int64_t offset, const std::uint8_t* data, std::int64_t size) {
        while (size > 0) {
            const ssize_t put =
                ::pwrite(fd_, data, static_cast<std::size_t>(size), static_cast<off_t>(offset));
            if (put < 0 && errno == EINTR) continue;
            // A zero-byte write counts as failure so the loop cannot spin forever.
            if (put <= 0) return false;
            data += put;
            offset += put;
            size -= put;
        }
        return true;
    }
    bool syncAndClose() {
        // The descriptor is closed even when fsync fails, and fd_ is set to -1 so the destructor
        // does not close it twice.
        const bool synced = ::fsync(fd_) == 0;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return synced && closed;
    }

private:
    int fd_;
};

// The journal's records: the log's, read in file order chunk by chunk, each given its
// new serial and the id of its new place, and written at that place. Runs of records
// that stay neighbours are written with one call.
bool writeRecordsInOrder(LogFile& log, JournalFile& journal, const DataArea& area, const DateOrderPlan& plan,
                         const SetSerial& setSerial) {
    const auto records = static_cast<std::int64_t>(plan.order.size());
    // placeOf inverts order, so placeOf[i] is the new place of the record at file index i; for
    // order {2,0,1}, placeOf is {1,2,0}.
    std::vector<std::int32_t> placeOf(plan.order.size());
    for (std::size_t place = 0; place < plan.order.size(); ++place)
        placeOf[static_cast<std::size_t>(plan.order[place])] = static_cast<std::int32_t>(place);

    const std::int64_t length = area.recordLength;
    const std::int64_t chunkRecords = chunkRecordsOf(area);
    // Only one chunk is held in memory, or fewer records when the log has fewer; with no records
    // the loop never runs.
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(chunkRecords, records) * length));
    for (std::int64_t first = 0; first < records; first += chunkRecords) {
        const std::int64_t count = std::min(chunkRecords, records - first);
        const std::int64_t bytes = count * length;
        if (log.readAt(area.dataStart + first * length, chunk.data(), static_cast<std::size_t>(bytes)) !=
            bytes)
            return false;
        std::int64_t runStart = 0;  // in the chunk
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int32_t place = placeOf[static_cast<std::size_t>(first + i)];
            std::uint8_t* record = chunk.data() + i * length;
            // Place p gets the p-th smallest id, because plan.ids is sorted.
            storeInt32(record + kRecordIdOffset, plan.ids[static_cast<std::size_t>(place)]);
            setSerial(record, place + 1);
            // A run goes on while the next file record lands in the next place. With placeOf
            // {1,2,0}, records 0 and 1 are written at place 1 in one call, and record 2 alone at
            // place 0. A run always ends at the chunk's end.
            const bool runEnds =
                i + 1 == count || placeOf[static_cast<std::size_t>(first + i + 1)] != place + 1;
            if (!runEnds) continue;
            const std::int32_t runPlace = placeOf[static_cast<std::size_t>(first + runStart)];
            // The journal is a full image of the log: the head at 0 and each record at dataStart +
            // place * length.
            if (!journal.writeAt(area.dataStart + runPlace * length, chunk.data() + runStart * length,
                                 (i + 1 - runStart) * length)) {
                return false;
            }
            runStart = i + 1;
        }
    }
    return true;
}

ReorderFailure writeOrThrow(LogFile& log, const std::string& databasePath, const DataArea& area,
                            const DateOrderPlan& plan, const SetSerial& setSerial,
                            const ReorderHooks& hooks) {
    // A journal left by a stopped restore or reorder is written in first: it is the log.
    if (!completePendingRestore(log, databasePath)) return ReorderFailure::WriteFailed;

    const std::string journalPath = restoreJournalPath(databasePath);
    const std::string temporary = journalPath + kTemporaryTag;
    const fs::path folder = fs::path(journalPath).parent_path();
    std::error_code ignored;
    // Errors are ignored here; a missing folder shows up as the journal failing to open.
    fs::create_directory(folder, ignored);
    fs::remove(temporary, ignored);  // what a reorder or restore stopped before naming its journal left

    // The header and field table, copied over unchanged.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(area.dataStart));
    if (log.readAt(0, head.data(), head.size()) != area.dataStart) return ReorderFailure::ReadFailed;
    bool written = false;
    {
        JournalFile journal(temporary);
        if (!journal.isOpen()) return ReorderFailure::JournalFailed;
        // Records are written only if the head was written, and the sync only after both.
        written = journal.writeAt(0, head.data(), area.dataStart) &&
                  writeRecordsInOrder(log, journal, area, plan, setSerial) && journal.syncAndClose();
    }
    // The journal went out of scope above, so its descriptor is already closed when the temporary
    // file is removed.
    if (!written) {
        fs::remove(temporary, ignored);
        return ReorderFailure::JournalFailed;
    }
    if (hooks.beforeJournalNamed) hooks.beforeJournalNamed();
    // Named, and the name on the disk, before the first byte of the log changes.
    if (::rename(temporary.c_str(), journalPath.c_str()) != 0 || !syncFolderEntries(folder.string())) {
        fs::remove(temporary, ignored);
        fs::remove(journalPath, ignored);
        return ReorderFailure::JournalFailed;
    }
    // This writes the journal into the log, sets the log's length, syncs and removes the journal;
    // on failure the journal stays for the next open.
    return completePendingRestore(log, databasePath) ? ReorderFailure::None : ReorderFailure::WriteFailed;
}

}  // namespace

std::vector<std::int32_t> dateOrder(const std::vector<DateOrderKey>& keys) {
    std::vector<std::int32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps the stored order for equal keys; a tie on date is broken by the odometer
    // reading.
    std::stable_sort(order.begin(), order.end(), [&keys](std::int32_t a, std::int32_t b) {
        const DateOrderKey& x = keys[static_cast<std::size_t>(a)];
        const DateOrderKey& y = keys[static_cast<std::size_t>(b)];
        const int byDate = compareReals(x.date, y.date);
        return byDate != 0 ? byDate < 0 : compareReals(x.odometer, y.odometer) < 0;
    });
    return order;
}

std::int32_t recordsMoved(const std::vector<std::int32_t>& order) {
    std::int32_t moved = 0;
    for (std::size_t place = 0; place < order.size(); ++place)
        if (order[place] != static_cast<std::int32_t>(place)) ++moved;
    return moved;
}

DateOrderPlan planDateOrder(const DataArea& area, std::int64_t records, const RecordKey& key) {
    DateOrderPlan plan;
    try {
        std::vector<DateOrderKey> keys;
        // Reserving up front makes a bad_alloc surface inside the try.
        keys.reserve(static_cast<std::size_t>(records));
        plan.ids.reserve(static_cast<std::size_t>(records));
        const std::int64_t length = area.recordLength;
        const std::int64_t chunkRecords = chunkRecordsOf(area);
        std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(chunkRecords, records) * length));
        for (std::int64_t first = 0; first < records; first += chunkRecords) {
            const std::int64_t count = std::min(chunkRecords, records - first);
            const std::int64_t bytes = count * length;
            if (area.file.readAt(area.dataStart + first * length, chunk.data(),
                                 static_cast<std::size_t>(bytes)) != bytes) {
                plan.readFailed = true;
                return plan;
            }
            for (std::int64_t i = 0; i < count; ++i) {
                const std::uint8_t* record = chunk.data() + i * length;
                const std::int32_t id = loadInt32(record + kRecordIdOffset);
                // Records marked deleted still take part in the order; the flag only reports them.
                plan.anyMarked = plan.anyMarked || id < 0;
                plan.ids.push_back(id);
                keys.push_back(key(record));
            }
        }
        plan.order = dateOrder(keys);
        plan.moved = recordsMoved(plan.order);
        // order indexes keys, not ids, so sorting the ids afterwards leaves it valid.
        std::sort(plan.ids.begin(), plan.ids.end());
    } catch (const std::bad_alloc&) {
        // Partly filled vectors are dropped; callers see only readFailed.
        plan = DateOrderPlan{};
        plan.readFailed = true;
    }
    return plan;
}

ReorderFailure writeInDateOrder(LogFile& log, const std::string& databasePath, const DataArea& area,
                                const DateOrderPlan& plan, const SetSerial& setSerial,
                                const ReorderHooks& hooks) {
    try {
        return writeOrThrow(log, databasePath, area, plan, setSerial, hooks);
    } catch (
        ...) {  // out of memory: before the journal is named nothing changed, after it the open completes it
        std::error_code ignored;
        // The result depends on whether a named journal exists: if it does, the next completion
        // applies it, so the answer is WriteFailed; if not, the log is unchanged, so it is
        // JournalFailed.
        fs::remove(restoreJournalPath(databasePath) + kTemporaryTag, ignored);
        return restorePending(databasePath) ? ReorderFailure::WriteFailed : ReorderFailure::JournalFailed;
    }
}

}  // namespace tankora
