// Sliding the records of the data area down over the ones dropped, shared by the purge
// and by the repair at open. It is built so that a stop at any write, or inside one (a
// write keeps some first bytes), leaves a file the repair at open (purge_leftovers.h)
// restores completely, with no live record lost and none left twice:
// - Records move in groups of at most as many records as were dropped so far, so the
//   slots a group fills hold dead records or records already moved below it.
// - A group's first write kills its target slots (a live id gets only its top byte
//   negated, the sign, which is the id's first byte to change: a cut never makes another
//   live id) and puts the moved records' bytes after the id in place.
// - The next write gives the group its ids. Little-endian, the sign byte is the last of
//   an id written, so a cut id stays dead. The same write kills the next group's slots.
// At any moment, then, the slots below the group being written hold the kept records in
// order, the group's slots are dead, and above them stand the originals, those already
// moved being exact copies of records below.
#pragma once

#include <cstdint>
#include <functional>

#include "store/log_file.h"

namespace tankora {

struct DataArea {
    LogFile& file;
    std::int64_t dataStart;
    std::int64_t recordLength;  // 4 or more: every record holds an id
};

struct CompactionResult {
    bool done = false;  // false: a read or write failed part-way
    bool readFailed = false;
    std::int64_t kept = 0;
    std::int64_t dropped = 0;
};

// Whether record `index`, whose bytes are `record` (recordLength of them), is dropped.
using DropTest = std::function<bool(std::int64_t index, const std::uint8_t* record)>;

// Walks the first `records` records in chunks of max(1, kPurgeChunkBytes / recordLength)
// records, the only memory held, and moves every kept record after the first dropped one
// down. A single dropped record costs one write per record moved. Nothing before the first dropped record is
// written. Neither the count nor the file length is changed and nothing is synced: the caller does that.
[[nodiscard]] CompactionResult compactRecords(const DataArea& area, std::int64_t records,
                                              const DropTest& drop);

// Marks the record at `slot` deleted: the sign byte first, then the three low bytes, so
// that a cut write never leaves a live id other than the old one.
[[nodiscard]] bool markRecordDeleted(LogFile& file, std::int64_t slot, std::int32_t id);

}  // namespace tankora
