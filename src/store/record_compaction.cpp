#include "store/record_compaction.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "store/byte_order.h"
#include "store/log_file_format.h"

namespace tankora {
namespace {

// Ids of target slots below the chunk are read this many bytes at a time.
constexpr std::int64_t kTargetPieceBytes = 16384;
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
        const auto chunkSize = static_cast<std::size_t>(std::min(chunkRecords_, records_));
        chunk_.resize(chunkSize * static_cast<std::size_t>(length_));
        originalIds_.resize(chunkSize);
        moves_.reserve(chunkSize);
        for (chunkFirst_ = 0; chunkFirst_ < records_; chunkFirst_ += chunkRecords_) {
            const std::int64_t count = std::min(chunkRecords_, records_ - chunkFirst_);
            const std::int64_t bytes = count * length_;
            if (area_.file.readAt(slot(chunkFirst_), chunk_.data(), static_cast<std::size_t>(bytes)) !=
                bytes) {
                result_.readFailed = true;
                return result_;
            }
            // Asked once per record, in file order; the kept records that move are slid
            // together at the front of the chunk, each with its target slot.
            moves_.clear();
            for (std::int64_t i = 0; i < count; ++i) {
                std::uint8_t* record = chunk_.data() + i * length_;
                originalIds_[static_cast<std::size_t>(i)] = loadInt32(record + kRecordIdOffset);
                if (drop_(chunkFirst_ + i, record)) {
                    ++result_.dropped;
                    continue;
                }
                ++result_.kept;
                if (result_.dropped == 0) continue;  // nothing dropped before it: it stays
                std::uint8_t* to = chunk_.data() + static_cast<std::int64_t>(moves_.size()) * length_;
                if (to != record) std::memmove(to, record, static_cast<std::size_t>(length_));
                moves_.push_back({static_cast<std::int32_t>(chunkFirst_ + i - result_.dropped),
                                  static_cast<std::int32_t>(result_.dropped)});
            }
            if (!moveGroups()) return result_;
        }
        result_.done = true;
        return result_;
    }

private:
    struct Move {
        std::int32_t target;  // slot index the record goes to
        std::int32_t shift;   // records dropped before it
    };

    std::int64_t slot(std::int64_t index) const { return dataStart() + index * length_; }
    std::int64_t dataStart() const { return area_.dataStart; }
    std::uint8_t* moved(std::size_t k) { return chunk_.data() + static_cast<std::int64_t>(k) * length_; }

    // The id the slot holds now: nothing was written to a slot not yet reached, so it is
    // its original record's, kept aside when it lies in this chunk, else read with the
    // slots after it (targets come in order) into a small piece.
    bool currentId(std::int64_t index, std::int32_t& id) {
        if (index >= chunkFirst_) {
            id = originalIds_[static_cast<std::size_t>(index - chunkFirst_)];
            return true;
        }
        if (index < pieceFirst_ || index >= pieceFirst_ + pieceRecords_) {
            const std::int64_t fit = std::max<std::int64_t>(1, kTargetPieceBytes / length_);
            const std::int64_t records = std::min(fit, chunkFirst_ - index);
            const std::int64_t bytes = (records - 1) * length_ + kRecordIdLength;
            piece_.resize(static_cast<std::size_t>(bytes));
            if (area_.file.readAt(slot(index), piece_.data(), piece_.size()) != bytes) {
                result_.readFailed = true;
                pieceRecords_ = 0;
                return false;
            }
            pieceFirst_ = index;
            pieceRecords_ = records;
        }
        id = loadInt32(piece_.data() + (index - pieceFirst_) * length_ + kRecordIdOffset);
        return true;
    }

    // Writes this chunk's moved records in groups. A group fills consecutive slots and is
    // at most as long as the number of records dropped before its first one, so its slots
    // hold dead records or records already moved below it, never one still to move.
    // Each write ends one group (its final ids; its other bytes are rewritten unchanged)
    // and starts the next (its targets killed, their bytes after the id written).
    bool moveGroups() {
        const std::size_t total = moves_.size();
        std::size_t finishedFrom = 0;  // the group whose final ids are still to be written
        std::size_t finishedCount = 0;
        for (std::size_t start = 0;;) {
            const std::size_t size = start < total
                                         ? static_cast<std::size_t>(std::min<std::int64_t>(
                                               moves_[start].shift, static_cast<std::int64_t>(total - start)))
                                         : 0;
            savedIds_.clear();
            for (std::size_t k = start; k < start + size; ++k) {
                std::uint8_t* id = moved(k) + kRecordIdOffset;
                savedIds_.insert(savedIds_.end(), id, id + kRecordIdLength);
                std::int32_t targetId = 0;
                if (!currentId(moves_[k].target, targetId)) return false;
                storeInt32(id, deadIdFor(targetId));
            }
            const std::int64_t bytes = static_cast<std::int64_t>(finishedCount + size) * length_;
            // A group's first write begins at its first target's sign byte.
            const std::int64_t skip = finishedCount == 0 ? kSignByteOffset : 0;
            bool written = true;
            if (bytes > skip) {
                const std::int64_t at = slot(moves_[finishedCount == 0 ? start : finishedFrom].target) + skip;
                written = area_.file.writeAt(at, moved(finishedCount == 0 ? start : finishedFrom) + skip,
                                             static_cast<std::size_t>(bytes - skip));
            }
            for (std::size_t k = 0; k < size; ++k) {
                std::memcpy(moved(start + k) + kRecordIdOffset, savedIds_.data() + k * kRecordIdLength,
                            kRecordIdLength);
            }
            if (!written) return false;
            if (size == 0) return true;
            finishedFrom = start;
            finishedCount = size;
            start += size;
        }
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
    std::vector<std::int32_t> originalIds_;  // this chunk's ids as read
    std::vector<Move> moves_;                // this chunk's moved records, in order
    std::vector<std::uint8_t> savedIds_;     // a group's own ids while its targets' stand in
    std::int64_t chunkFirst_ = 0;
    std::vector<std::uint8_t> piece_;  // target slots below the chunk, for their ids
    std::int64_t pieceFirst_ = 0;
    std::int64_t pieceRecords_ = 0;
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
