/*
 * Counts nested holds on byte ranges of one LogFile, so a range is locked on its first hold and
 * unlocked on its last. The whole-file range has its own counter; other ranges sit in a short list
 * keyed by exact offset and length. While the whole file is held, ranges inside it are counted but
 * not locked, and releasing its last hold locks them again. Releasing a range with no hold does
 * nothing.
 */
#include "store/lock_table.h"

#include "store/log_file_format.h"

namespace tankora {

namespace {
// The most a store holds besides the whole file: the count byte and one record's byte.
constexpr std::size_t kUsualRangeHolds = 4;
}  // namespace

LockTable::LockTable() { rangeHolds_.reserve(kUsualRangeHolds); }

// Only an exact match counts; an overlapping range of another length is a separate hold.
LockTable::RangeHold* LockTable::find(std::int64_t offset, std::int64_t length) {
    for (RangeHold& hold : rangeHolds_) {
        if (hold.offset == offset && hold.length == length) return &hold;
    }
    return nullptr;
}

bool LockTable::isWholeFile(std::int64_t offset, std::int64_t length) {
    return offset == kWholeFileLockOffset && length == kWholeFileLockLength;
}

bool LockTable::insideWholeFile(std::int64_t offset, std::int64_t length) {
    // Compares length with the room left after offset instead of adding offset and length.
    return offset >= kWholeFileLockOffset && length <= kWholeFileLockOffset + kWholeFileLockLength - offset;
}

bool LockTable::coveredByWholeFile(std::int64_t offset, std::int64_t length) const {
    return wholeFileHolds_ > 0 && insideWholeFile(offset, length);
}

int LockTable::holds(std::int64_t offset, std::int64_t length) const {
    if (isWholeFile(offset, length)) return wholeFileHolds_;
    for (const RangeHold& hold : rangeHolds_) {
        if (hold.offset == offset && hold.length == length) return hold.count;
    }
    return 0;
}

LockResult LockTable::acquire(LogFile& file, std::int64_t offset, std::int64_t length) {
    if (isWholeFile(offset, length)) {
        // Only the first hold locks; a refused lock leaves the count unchanged, so a failed
        // acquire needs no release.
        if (wholeFileHolds_ == 0) {
            const LockResult result = file.lock(offset, length);
            if (result != LockResult::Granted) return result;
        }
        ++wholeFileHolds_;
        return LockResult::Granted;
    }
    if (RangeHold* held = find(offset, length)) {
        ++held->count;
        return LockResult::Granted;
    }
    // Example: with the whole file held, acquiring the count byte records a hold but locks
    // nothing.
    if (!coveredByWholeFile(offset, length)) {
        const LockResult result = file.lock(offset, length);
        if (result != LockResult::Granted) return result;
    }
    rangeHolds_.push_back({offset, length, 1});
    return LockResult::Granted;
}

void LockTable::release(LogFile& file, std::int64_t offset, std::int64_t length) {
    if (isWholeFile(offset, length)) {
        // A release beyond the last hold is ignored.
        if (wholeFileHolds_ == 0 || --wholeFileHolds_ > 0) return;
        file.unlock(offset, length);
        // Ranges still held lost their lock with the whole file's; take them again.
        for (const RangeHold& hold : rangeHolds_) {
            if (insideWholeFile(hold.offset, hold.length)) file.lock(hold.offset, hold.length);
        }
        return;
    }
    RangeHold* held = find(offset, length);
    if (held == nullptr || --held->count > 0) return;
    *held = rangeHolds_.back();  // order carries no meaning
    rangeHolds_.pop_back();
    if (!coveredByWholeFile(offset, length)) file.unlock(offset, length);
}

void LockTable::clear() {
    wholeFileHolds_ = 0;
    rangeHolds_.clear();
}

}  // namespace tankora
