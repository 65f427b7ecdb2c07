// Finding what an interrupted purge (or an interrupted repair) leaves behind, so that
// open can remove exactly that and nothing else.
//
// Layout facts relied on:
// - Ids are handed out ascending and never reused, and appends go to the end, so in a
//   healthy log the positive ids ascend in file order. A marked record holds its id
//   negated; a slot of zeros has id 0 and is left alone.
// - Records are moved only by compactRecords (record_compaction.h), a group at a time,
//   into the lowest slots not yet final. Stopped at any write, the data area reads: the
//   kept records in order, then the group's slots (dead: negative ids), then the records
//   above them as they were, among them exact copies of records already moved down.
// - So every copy's live twin stands in the part before the first descent of the
//   positive ids, where ids ascend and a twin is found by bisection.
// - A slot of the group holds the moved record's leading bytes after the id and the old
//   record's trailing ones (either part possibly empty). The old record was dead or a
//   copy whose twin is below; when it was a copy, the slot's id is the twin's id with
//   only the top byte negated. The records moved into the group's slots are, in order,
//   the live records after them whose ids exceed every id before the group.
//
// What counts as a leftover, and nothing else is removed:
// - a live record whose id and bytes after the id equal an earlier live record's
//   (the earlier one, standing first, is kept);
// - a dead record whose bytes after the id are pieces (at most 8), each at its own place,
//   of records that stay: its twin's and those of the records moved into it (the live
//   one paired with it or, since a repair moves marked records too, one of the 64 records
//   after it). Every stop inside a write into the slot adds one leading piece. Every byte
//   it holds is held by a record that stays, so removing it loses nothing;
// - a marked record (no live twin) whose first bytes after the id, at least four, are
//   the moved record's: a record the user deleted, overwritten from the front.
// A record with a repeated id but other bytes stays, and so does every dead record whose
// bytes are not all held elsewhere.
#pragma once

#include <cstdint>
#include <vector>

#include "store/log_file.h"

namespace tankora {

// A field's place in the record, for the layout check.
struct FieldSpan {
    std::int64_t offset;
    std::int64_t width;
};

// Whether the header and field table describe records that can be told apart: the id
// then the fields cover every byte of recordLength exactly once. A damaged count, offset,
// type or width breaks this, and then no record is compared or removed.
bool layoutMakesSense(std::int64_t recordLength, std::vector<FieldSpan> fields);

struct LeftoverScan {
    bool readFailed = false;
    bool more = false;                    // leftovers beyond those listed may remain: scan again
    std::vector<std::int32_t> leftovers;  // record indices, ascending
};

// Streams the first `records` records in chunks of one purge chunk and lists the
// leftovers. Memory: one chunk, plus at most a few thousand indices when leftovers are
// found. A file that asks for too much work (long runs of marked records around
// disordered ids) gets an empty list: nothing is removed.
[[nodiscard]] LeftoverScan findPurgeLeftovers(LogFile& file, std::int64_t dataStart,
                                              std::int64_t recordLength, std::int64_t records);

}  // namespace tankora
