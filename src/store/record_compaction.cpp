#include "store/record_compaction.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "store/byte_order.h"
#include "store/log_file_format.h"

namespace tankora {
namespace {

constexpr std::int64_t kSignByteOffset = kRecordIdOffset + kRecordIdLength - 1;  // little-endian top byte

std::uint8_t signByteOf(std::int32_t value) {
    std::uint8_t bytes[kRecordIdLength];
    storeInt32(bytes, value);
    return bytes[kSignByteOffset - kRecordIdOffset];
}

class Compactor {
public:
    Compactor(const DataArea& area, std::int64_t records, const DropTest& drop)
        : area_(area),
          length_(area.recordLength),
          records_(records),
          chunkRecords_(std::max<std::int64_t>(1, kPurgeChunkBytes / area.recordLength)),
          drop_(drop) {}

    CompactionResult run() {
        chunk_.resize(static_cast<std::size_t>(std::min(chunkRecords_, records_) * length_));
        dropped_.resize(static_cast<std::size_t>(std::min(chunkRecords_, records_)));
        for (chunkFirst_ = 0; chunkFirst_ < records_; chunkFirst_ += chunkRecords_) {
            const std::int64_t count = std::min(chunkRecords_, records_ - chunkFirst_);
            const std::int64_t bytes = count * length_;
            if (area_.file.readAt(slot(chunkFirst_), chunk_.data(), static_cast<std::size_t>(bytes)) != bytes) {
                result_.readFailed = true;
                return result_;
            }
            // Asked once per record, in file order.
            for (std::int64_t i = 0; i < count; ++i)
                dropped_[static_cast<std::size_t>(i)] = drop_(chunkFirst_ + i, record(chunkFirst_ + i));
            for (std::int64_t i = 0; i < count;) {
                if (dropped_[static_cast<std::size_t>(i)]) {
                    ++result_.dropped;
                    ++i;
                    continue;
                }
                std::int64_t run = 1;  // kept records in a row, within this chunk
                while (i + run < count && !dropped_[static_cast<std::size_t>(i + run)]) ++run;
                if (result_.dropped > 0 && !moveRun(chunkFirst_ + i, run)) return result_;
                result_.kept += run;
                i += run;
            }
        }
        result_.done = true;
        return result_;
    }

private:
    std::int64_t slot(std::int64_t index) const { return area_.dataStart + index * length_; }
    std::uint8_t* record(std::int64_t index) { return chunk_.data() + (index - chunkFirst_) * length_; }

    // The id the slot holds now: nothing was written to a slot not yet reached, so it is
    // its original record's, from the chunk when it lies there.
    bool currentId(std::int64_t index, std::int32_t& id) {
        if (index >= chunkFirst_) {
            id = loadInt32(record(index) + kRecordIdOffset);
            return true;
        }
        std::uint8_t bytes[kRecordIdLength];
        if (area_.file.readAt(slot(index) + kRecordIdOffset, bytes, sizeof bytes) != kRecordIdLength) {
            result_.readFailed = true;
            return false;
        }
        id = loadInt32(bytes);
        return true;
    }

    // Moves the kept records [first, first + count) down by the records dropped so far,
    // in groups of at most that many: the slots a group fills then hold records that are
    // dead, or already moved below the group, never one of the group's own sources.
    // Each write ends one group (its final ids; its other bytes are rewritten unchanged)
    // and starts the next (its targets killed, their bytes after the id written).
    bool moveRun(std::int64_t first, std::int64_t count) {
        const std::int64_t shift = result_.dropped;
        const std::int64_t groupSize = std::min(shift, count);
        std::int64_t finishedFrom = first;  // the group whose final ids are still to be written
        std::int64_t finishedCount = 0;
        for (std::int64_t start = first;; start += groupSize) {
            const std::int64_t size = std::max<std::int64_t>(0, std::min(groupSize, first + count - start));
            std::vector<std::uint8_t>& savedIds = savedIds_;
            savedIds.clear();
            for (std::int64_t k = 0; k < size; ++k) {
                std::uint8_t* id = record(start + k) + kRecordIdOffset;
                savedIds.insert(savedIds.end(), id, id + kRecordIdLength);
                std::int32_t targetId = 0;
                if (!currentId(start + k - shift, targetId)) return false;
                storeInt32(id, deadIdFor(targetId));
            }
            const std::int64_t bytes = (finishedCount + size) * length_;
            const std::uint8_t* from = record(finishedFrom);
            // A group's first write begins at its first target's sign byte.
            const std::int64_t skip = finishedCount == 0 ? kSignByteOffset : 0;
            const bool written =
                bytes > skip && area_.file.writeAt(slot(finishedFrom - shift) + skip, from + skip,
                                                   static_cast<std::size_t>(bytes - skip));
            for (std::int64_t k = 0; k < size; ++k) {
                std::memcpy(record(start + k) + kRecordIdOffset, savedIds.data() + k * kRecordIdLength,
                            kRecordIdLength);
            }
            if (!written && bytes > skip) return false;
            finishedFrom = start;
            finishedCount = size;
            if (size == 0) break;
        }
        return true;
    }

    // The id a target slot holds while it is being filled: a live id with only its top
    // byte negated (a dead id whose low bytes still name it), a dead id as it is, and for
    // an empty slot (id 0) the lowest int32, so that the slot never reads as live or empty.
    static std::int32_t deadIdFor(std::int32_t id) {
        if (id < 0) return id;
        if (id == 0) return std::numeric_limits<std::int32_t>::min();
        std::uint8_t bytes[kRecordIdLength];
        storeInt32(bytes, id);
        bytes[kSignByteOffset - kRecordIdOffset] = signByteOf(-id);
        return loadInt32(bytes);
    }

    const DataArea& area_;
    const std::int64_t length_;
    const std::int64_t records_;
    const std::int64_t chunkRecords_;
    const DropTest& drop_;
    std::vector<std::uint8_t> chunk_;
    std::vector<char> dropped_;          // this chunk's answers of the drop test
    std::vector<std::uint8_t> savedIds_;  // a group's own ids while its targets' stand in
    std::int64_t chunkFirst_ = 0;
    CompactionResult result_;
};

}  // namespace

CompactionResult compactRecords(const DataArea& area, std::int64_t records, const DropTest& drop) {
    return Compactor(area, records, drop).run();
}

bool markRecordDeleted(LogFile& file, std::int64_t slot, std::int32_t id) {
    std::uint8_t negated[kRecordIdLength];
    storeInt32(negated, -id);
    constexpr std::size_t kSign = kSignByteOffset - kRecordIdOffset;
    return file.writeAt(slot + kSignByteOffset, negated + kSign, 1) &&
           file.writeAt(slot + kRecordIdOffset, negated, kSign);
}

}  // namespace tankora
