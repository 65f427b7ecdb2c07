// The figures as one JSON object (UTF-8) for `tankora-cli stats --json`.
#pragma once

#include <string>

#include "stats/fuel_statistics.h"

namespace tankora {

// Keys: entries, full_fills, full_to_full_intervals (the valid ones), invalid_intervals,
// average_consumption, best_consumption, worst_consumption (L/100 km, null without a
// valid interval), total_litres, total_amount, total_distance, average_price,
// dates_out_of_order, last_12_months {from, to, amount, distance, litres,
// cost_per_100km}, and years and months: arrays of {year | month ("yyyy-MM"), entries,
// litres, amount, distance, average_price}. Figures are rounded to 2 places; an absent
// one is null.
std::string statisticsJson(const FuelStatistics& statistics);

}  // namespace tankora
