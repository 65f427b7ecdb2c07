/*
 * Presents a log that still needs the open-time repair as the repair would leave it, without
 * changing the file. View record indices map to file indices by stepping past the sorted removed
 * list. Reads take the header from the file with its count bytes replaced, then fetch each record
 * piece from its place in the file, and single-byte locks follow the same mapping.
 */
#include "store/repaired_log_view.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "store/byte_order.h"
#include "store/log_file_format.h"

namespace tankora {

// inner_ is a plain pointer, so a borrowed file must outlive the view.
RepairedLogView::RepairedLogView(LogFile& inner, std::int64_t dataStart, std::int64_t recordLength,
                                 std::int64_t physicalRecords, std::vector<std::int64_t> removed)
    : inner_(&inner),
      dataStart_(dataStart),
      recordLength_(recordLength),
      physicalRecords_(physicalRecords),
      removed_(std::move(removed)) {}

RepairedLogView::RepairedLogView(std::unique_ptr<LogFile> inner, std::int64_t dataStart,
                                 std::int64_t recordLength, std::int64_t physicalRecords,
                                 std::vector<std::int64_t> removed)
    : RepairedLogView(*inner, dataStart, recordLength, physicalRecords, std::move(removed)) {
    // Moving the unique_ptr keeps the object's address, so inner_, set by the delegated
    // constructor, stays valid and the view now frees the file.
    owned_ = std::move(inner);
}

// The smallest file index p with p - (removed indices up to p) == index: the records
// removed before it push it up, and a removed p shares its count with a smaller one.
std::int64_t RepairedLogView::physicalIndex(std::int64_t index) const {
    std::int64_t skipped = 0;
    // Each pass counts the removed indices at or below the candidate and retries until that count
    // stops growing. With removed {1, 2} and index 1, p 1 counts 1, p 2 counts 2 and p 3 still
    // counts 2, so 3 is returned.
    for (;;) {
        const std::int64_t p = index + skipped;
        const auto upTo = static_cast<std::int64_t>(std::upper_bound(removed_.begin(), removed_.end(), p) -
                                                    removed_.begin());
        if (upTo == skipped) return p;
        skipped = upTo;
    }
}

std::int64_t RepairedLogView::readAt(std::int64_t offset, void* buffer, std::size_t size) {
    if (offset < 0) return -1;
    const std::int64_t end = length();
    if (offset >= end) return 0;
    const std::int64_t wanted = std::min<std::int64_t>(
        static_cast<std::int64_t>(std::min<std::size_t>(size, std::numeric_limits<std::int64_t>::max())),
        end - offset);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::int64_t done = 0;
    if (offset < dataStart_) {
        const std::int64_t n = std::min(wanted, dataStart_ - offset);
        const std::int64_t got = inner_->readAt(offset, bytes, static_cast<std::size_t>(n));
        if (got < 0) return -1;
        // The count as the repair writes it.
        std::uint8_t count[4];
        storeInt32(count, static_cast<std::int32_t>(records()));
        for (std::int64_t i = 0; i < 4; ++i) {
            const std::int64_t at = kStoredRecordsOffset + i - offset;
            // Only count bytes that fall inside this read and were actually read are replaced, so
            // a read starting mid-count or cut short still gets the right bytes.
            if (at >= 0 && at < got) bytes[at] = count[i];
        }
        if (got != n) return got;
        done = n;
    }
    // Each pass reads at most the rest of one view record, since the next view record may lie
    // elsewhere in the file; a short read ends the loop with what was read.
    while (done < wanted) {
        const std::int64_t inData = offset + done - dataStart_;
        const std::int64_t index = inData / recordLength_;
        const std::int64_t within = inData % recordLength_;
        const std::int64_t n = std::min(wanted - done, recordLength_ - within);
        const std::int64_t at = dataStart_ + physicalIndex(index) * recordLength_ + within;
        const std::int64_t got = inner_->readAt(at, bytes + done, static_cast<std::size_t>(n));
        if (got < 0) return -1;
        done += got;
        if (got != n) break;
    }
    return done;
}

std::int64_t RepairedLogView::physicalOffset(std::int64_t offset, std::int64_t length) const {
    // Only a single byte in the data area is mapped, since a wider range may span view records
    // that are not adjacent in the file.
    if (offset < dataStart_ || length != 1) return offset;
    const std::int64_t inData = offset - dataStart_;
    return dataStart_ + physicalIndex(inData / recordLength_) * recordLength_ + inData % recordLength_;
}

LockResult RepairedLogView::lock(std::int64_t offset, std::int64_t length) {
    return inner_->lock(physicalOffset(offset, length), length);
}

void RepairedLogView::unlock(std::int64_t offset, std::int64_t length) {
    inner_->unlock(physicalOffset(offset, length), length);
}

}  // namespace tankora
