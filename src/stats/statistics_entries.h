// Reading the entries the figures need from the log file, through the record store.
#pragma once

#include <string>
#include <vector>

#include "store/fuel_log_store.h"
#include "store/log_file_format.h"

namespace tankora {

// Opens the store at `path` (file-system bytes), reads the date, odometer, litres, amount
// and full-tank flag of every record in stored order, and closes it again. Writes
// nothing, not even the serials. False when the store cannot open the file
// (store.lastFailure() says why); `entries` is then empty.
bool readStatisticsEntries(FuelLogStore& store, const std::string& path, std::vector<FuelRecord>& entries);

}  // namespace tankora
