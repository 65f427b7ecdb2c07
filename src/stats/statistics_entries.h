// Reading the entries the figures need from the log file, through the record store: the
// one read behind the statistics window and `tankora-cli stats`.
#pragma once

#include <string>

#include "stats/statistics_source.h"
#include "store/fuel_log_store.h"

namespace tankora {

// Opens the store at `path` (file-system bytes), reads the date, odometer, litres, amount,
// full-tank flag and missed-fill mark of every record in stored order, and closes it again. Opens
// for reading only and writes nothing, not even the serials. Every entry or none: when the log cannot be
// opened, or one record cannot be read, the result has no entries and says why.
StatisticsEntries readStatisticsEntries(FuelLogStore& store, const std::string& path);

}  // namespace tankora
