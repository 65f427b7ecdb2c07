// Where the statistics window gets its entries: a reader handed in by the program, which
// gives the entries the main list's refresh has just read, or reads the log once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/fuel_log_store.h"
#include "store/log_file_format.h"

namespace tankora {

// The entries in stored order, or why there are none.
struct StatisticsEntries {
    std::vector<FuelRecord> entries;
    std::string failure;                            // GBK, plain words; empty when every entry was read
    StoreFailure openFailure = StoreFailure::None;  // why the log would not open, when it did not
    bool needsRepair = false;  // read as the program's repair at open would leave the log
    bool ok() const { return failure.empty(); }
};

using StatisticsReader = std::function<StatisticsEntries()>;

}  // namespace tankora
