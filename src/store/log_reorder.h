// Putting the log's records in date order. The new order is written in full to the journal
// a restore uses (log_restore.h), named only once synced, and then into car.mdb in place:
// a stop before the journal is named leaves the log as it was, a stop after it leaves a
// journal that the next open writes in. So no entry is lost or doubled at any stop, and
// the file keeps its inode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/log_file.h"
#include "store/record_compaction.h"

namespace tankora {

// What a record is ordered by: its date, then its odometer reading.
struct DateOrderKey {
    double date = 0.0;
    double odometer = 0.0;
};

// The date order of `keys`: place i gets the record at index order[i]. Equal keys keep
// their stored order; a NaN counts as later than every number.
std::vector<std::int32_t> dateOrder(const std::vector<DateOrderKey>& keys);

// How many places of `order` get another record than they hold now; 0: in order already.
std::int32_t recordsMoved(const std::vector<std::int32_t>& order);

// The key of a record held whole in memory.
using RecordKey = std::function<DateOrderKey(const std::uint8_t* record)>;

struct DateOrderPlan {
    bool readFailed = false;
    std::vector<std::int32_t> order;  // as dateOrder gives it
    std::vector<std::int32_t> ids;    // the records' ids, ascending
    std::int32_t moved = 0;
    bool anyMarked = false;  // a record carries a negated id (deleted, not yet purged)
};

// Reads the first `records` records chunk by chunk and plans their date order.
DateOrderPlan planDateOrder(const DataArea& area, std::int64_t records, const RecordKey& key);

// Sets a record's serial for the place it goes to (1-based), in its bytes.
using SetSerial = std::function<void(std::uint8_t* record, std::int32_t serial)>;

enum class ReorderFailure {
    None,
    ReadFailed,     // the log could not be read: nothing changed
    JournalFailed,  // the journal could not be written: nothing changed
    WriteFailed     // writing the log failed part-way: the journal stays, the next open completes it
};

// Called once the journal is written and synced under its temporary name, before it is
// named: tests stop a reorder there.
struct ReorderHooks {
    std::function<void()> beforeJournalNamed;
};

// Writes the log at databasePath (its open file `log`, whose whole-file lock the caller
// holds) with its records in the plan's order: each record's serial set to its
// new place, the ids handed to the places in ascending order, so they ascend in file
// order as appends leave them. Header and field table are kept. Memory: one chunk of
// records and the plan.
[[nodiscard]] ReorderFailure writeInDateOrder(LogFile& log, const std::string& databasePath,
                                              const DataArea& area, const DateOrderPlan& plan,
                                              const SetSerial& setSerial, const ReorderHooks& hooks = {});

}  // namespace tankora
