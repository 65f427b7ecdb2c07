#include "store/purge_leftovers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <limits>

#include "store/byte_order.h"
#include "store/log_file_format.h"

namespace tankora {
namespace {

// Leftovers listed per scan; the caller removes them and scans again.
constexpr std::size_t kMostLeftoversPerScan = 4096;
// Dead records waiting for the moved record that follows them.
constexpr std::size_t kMostWaitingDead = 1024;
// Reads spent on bisections and comparisons before the scan gives up and removes nothing.
constexpr std::int64_t kLookupReadBudget = std::int64_t{1} << 20;
constexpr std::size_t kComparePieceBytes = 4096;
// How far after a dead slot the record moved into it is looked for by its bytes.
constexpr std::int64_t kLaterRecordsCompared = 64;
// Dead slots are taken apart only in records of a sensible size, in a few pieces.
constexpr std::int64_t kMostComparedBodyBytes = 16384;
constexpr int kMostPieces = 8;
constexpr std::int64_t kSignByte = kRecordIdLength - 1;

struct WaitingDead {
    std::int64_t index;
    std::int32_t highestIdBefore;  // the moved record's id exceeds this
    std::int32_t id;
};

class LeftoverScanner {
public:
    LeftoverScanner(LogFile& file, std::int64_t dataStart, std::int64_t recordLength, std::int64_t records)
        : file_(file),
          dataStart_(dataStart),
          length_(recordLength),
          bodyLength_(recordLength - kRecordIdLength),
          records_(records),
          firstDescent_(records) {}

    LeftoverScan run() {
        const std::int64_t chunkRecords = std::max<std::int64_t>(1, kPurgeChunkBytes / length_);
        std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(chunkRecords, records_) * length_));
        std::int32_t highestId = 0;
        for (std::int64_t first = 0; first < records_ && !stopped(); first += chunkRecords) {
            const std::int64_t count = std::min(chunkRecords, records_ - first);
            const std::int64_t bytes = count * length_;
            if (file_.readAt(slot(first), chunk.data(), static_cast<std::size_t>(bytes)) != bytes) {
                result_.readFailed = true;
                break;
            }
            for (std::int64_t i = 0; i < count && !stopped(); ++i) {
                const std::int64_t index = first + i;
                const std::int32_t id = loadInt32(chunk.data() + i * length_ + kRecordIdOffset);
                if (id > 0) {
                    // Dead slots filled by one write stand in the order of the records
                    // moved into them: each waits for the next ascending live record.
                    if (!waiting_.empty() && id > waiting_.front().highestIdBefore) {
                        decideDead(waiting_.front(), index);
                        waiting_.pop_front();
                    }
                    if (id > highestId) {
                        highestId = id;
                    } else {
                        firstDescent_ = std::min(firstDescent_, index);
                        decideLive(index, id);
                    }
                } else if (id < 0) {
                    if (waiting_.size() < kMostWaitingDead) {
                        waiting_.push_back({index, highestId, id});
                    } else {
                        result_.more = true;
                    }
                }
            }
        }
        while (!waiting_.empty() && !stopped()) {
            decideDead(waiting_.front(), -1);
            waiting_.pop_front();
        }
        if (result_.readFailed || budget_ < 0) {
            result_.leftovers.clear();
            result_.more = false;
        }
        std::sort(result_.leftovers.begin(), result_.leftovers.end());
        return std::move(result_);
    }

private:
    bool stopped() const {
        return result_.readFailed || budget_ < 0 || result_.leftovers.size() >= kMostLeftoversPerScan;
    }
    std::int64_t slot(std::int64_t index) const { return dataStart_ + index * length_; }

    void addLeftover(std::int64_t index) {
        result_.leftovers.push_back(static_cast<std::int32_t>(index));
        if (result_.leftovers.size() >= kMostLeftoversPerScan) result_.more = true;
    }

    bool read(std::int64_t offset, void* buffer, std::size_t size) {
        --budget_;
        if (budget_ < 0) return false;
        if (file_.readAt(offset, buffer, size) != static_cast<std::int64_t>(size)) {
            result_.readFailed = true;
            return false;
        }
        return true;
    }

    bool readId(std::int64_t index, std::int32_t& id) {
        std::uint8_t bytes[kRecordIdLength];
        if (!read(slot(index) + kRecordIdOffset, bytes, sizeof bytes)) return false;
        id = loadInt32(bytes);
        return true;
    }

    // The index of the live record with `id` in [0, end), where live ids ascend; -1 when
    // there is none. Dead and zero slots between are stepped over.
    std::int64_t findLive(std::int32_t id, std::int64_t end) {
        std::int64_t low = 0;
        std::int64_t high = end;
        while (low < high && !stopped()) {
            const std::int64_t middle = low + (high - low) / 2;
            std::int64_t probe = middle;
            std::int32_t probeId = 0;
            while (probe < high && readId(probe, probeId) && probeId <= 0) ++probe;
            if (stopped()) return -1;
            if (probe >= high) {
                high = middle;
            } else if (probeId == id) {
                return probe;
            } else if (probeId < id) {
                low = probe + 1;
            } else {
                high = middle;
            }
        }
        return -1;
    }

    // How many leading (or trailing) bytes after the id records a and b share.
    std::int64_t sharedBytes(std::int64_t a, std::int64_t b, bool fromTheEnd) {
        std::array<std::uint8_t, kComparePieceBytes> pieceA;
        std::array<std::uint8_t, kComparePieceBytes> pieceB;
        std::int64_t shared = 0;
        while (shared < bodyLength_) {
            const std::int64_t n = std::min<std::int64_t>(kComparePieceBytes, bodyLength_ - shared);
            const std::int64_t at = fromTheEnd ? length_ - shared - n : kRecordIdLength + shared;
            if (!read(slot(a) + at, pieceA.data(), static_cast<std::size_t>(n)) ||
                !read(slot(b) + at, pieceB.data(), static_cast<std::size_t>(n))) {
                return 0;
            }
            for (std::int64_t i = 0; i < n; ++i) {
                const std::int64_t k = fromTheEnd ? n - 1 - i : i;
                if (pieceA[static_cast<std::size_t>(k)] != pieceB[static_cast<std::size_t>(k)])
                    return shared + i;
            }
            shared += n;
        }
        return shared;
    }

    // A live record whose id stands lower than an earlier one: a copy when its twin's
    // bytes are the same.
    void decideLive(std::int64_t index, std::int32_t id) {
        const std::int64_t twin = findLive(id, firstDescent_);
        if (twin >= 0 && sharedBytes(twin, index, false) == bodyLength_) addLeftover(index);
    }

    // The ids a dead slot's old live record may have had: its id negated whole, or with
    // only the top byte negated (the first write of a move).
    static std::vector<std::int32_t> twinIdsOf(std::int32_t deadId) {
        std::vector<std::int32_t> ids;
        if (deadId != std::numeric_limits<std::int32_t>::min()) ids.push_back(-deadId);
        std::uint8_t bytes[kRecordIdLength];
        storeInt32(bytes, deadId);
        if (bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 0) {
            for (int top = 0; top < 0x80; ++top) {  // the live id's top byte
                std::uint8_t live[kRecordIdLength] = {bytes[0], bytes[1], bytes[2],
                                                      static_cast<std::uint8_t>(top)};
                const std::int32_t candidate = loadInt32(live);
                std::uint8_t negated[kRecordIdLength];
                storeInt32(negated, -candidate);
                if (candidate > 0 && negated[kSignByte] == bytes[kSignByte] &&
                    std::find(ids.begin(), ids.end(), candidate) == ids.end()) {
                    ids.push_back(candidate);
                }
            }
        }
        return ids;
    }

    // A dead slot is a leftover when its bytes after the id are pieces, each at its own
    // place, of records that stay: the records moved into it (the live one paired with it
    // or, since a repair moves marked records too, one of the records just after it) and
    // its twin. Each stop inside a write into the slot adds one leading piece.
    void decideDead(const WaitingDead& dead, std::int64_t moved) {
        if (bodyLength_ > kMostComparedBodyBytes) return;
        const auto body = static_cast<std::size_t>(bodyLength_);
        std::vector<std::uint8_t>& mine = deadBody_;
        std::vector<std::uint8_t>& other = otherBody_;
        std::vector<std::int64_t>& reach = reach_;  // how far a piece covering byte p reaches
        mine.resize(body);
        other.resize(body);
        reach.assign(body, 0);
        if (!read(slot(dead.index) + kRecordIdLength, mine.data(), body)) return;
        const auto cover = [&](std::int64_t index) {
            if (!read(slot(index) + kRecordIdLength, other.data(), body)) return;
            for (std::size_t a = 0; a < body;) {
                if (mine[a] != other[a]) {
                    ++a;
                    continue;
                }
                std::size_t b = a;
                while (b < body && mine[b] == other[b]) ++b;
                for (std::size_t p = a; p < b; ++p)
                    reach[p] = std::max<std::int64_t>(reach[p], static_cast<std::int64_t>(b));
                a = b;
            }
        };
        if (moved >= 0) cover(moved);
        const std::int64_t last = std::min(records_ - 1, dead.index + kLaterRecordsCompared);
        for (std::int64_t later = dead.index + 1; later <= last && !stopped(); ++later) {
            std::int32_t id = 0;
            if (!readId(later, id)) return;
            if (id != 0 && later != moved) cover(later);
        }
        const std::int64_t leading = reach[0];  // from the records moved in
        bool twinFound = false;
        for (const std::int32_t twinId : twinIdsOf(dead.id)) {
            const std::int64_t twin = findLive(twinId, std::min(dead.index, firstDescent_));
            if (twin < 0) continue;
            twinFound = true;
            cover(twin);
        }
        if (stopped()) return;
        int pieces = 0;
        std::int64_t p = 0;
        while (p < bodyLength_ && reach[static_cast<std::size_t>(p)] > p && pieces < kMostPieces) {
            p = reach[static_cast<std::size_t>(p)];
            ++pieces;
        }
        // A marked record overwritten from the front by the record moved into it: what is
        // lost is the tail of an entry the user deleted.
        const bool overwrittenMarked = !twinFound && leading >= std::min(kRecordIdLength, bodyLength_);
        if (p >= bodyLength_ || overwrittenMarked) addLeftover(dead.index);
    }

    std::vector<std::uint8_t> deadBody_;
    std::vector<std::uint8_t> otherBody_;
    std::vector<std::int64_t> reach_;

    LogFile& file_;
    const std::int64_t dataStart_;
    const std::int64_t length_;
    const std::int64_t bodyLength_;
    const std::int64_t records_;
    std::int64_t firstDescent_;  // index of the first live id not above every earlier one
    std::int64_t budget_ = kLookupReadBudget;
    std::deque<WaitingDead> waiting_;
    LeftoverScan result_;
};

}  // namespace

bool layoutMakesSense(std::int64_t recordLength, std::vector<FieldSpan> fields) {
    if (recordLength <= kRecordIdLength || fields.empty()) return false;
    std::sort(fields.begin(), fields.end(),
              [](const FieldSpan& a, const FieldSpan& b) { return a.offset < b.offset; });
    std::int64_t end = kRecordIdLength;
    for (const FieldSpan& field : fields) {
        if (field.width <= 0 || field.offset != end) return false;
        end += field.width;
    }
    return end == recordLength;
}

LeftoverScan findPurgeLeftovers(LogFile& file, std::int64_t dataStart, std::int64_t recordLength,
                                std::int64_t records) {
    if (recordLength <= kRecordIdLength || records < 2) return {};
    return LeftoverScanner(file, dataStart, recordLength, records).run();
}

}  // namespace tankora
