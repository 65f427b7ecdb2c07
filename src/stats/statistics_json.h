// The figures as one JSON object (UTF-8) for `tankora-cli stats --json`.
#pragma once

#include <string>

#include "stats/fuel_statistics.h"

namespace tankora {

// Keys: entries, full_fills, full_to_full_intervals (the valid ones), invalid_intervals,
// missed_intervals (left out for a missed fill), average_consumption, best_consumption, worst_consumption
// (L/100 km, null without a valid interval), total_litres, total_amount, total_distance, average_price,
// dates_out_of_order, last_12_months {from, to, amount, distance, litres,
// cost_per_100km}, and years and months: arrays of {year | month ("yyyy-MM"), entries,
// litres, amount, distance, average_price}. Figures carry every digit of their double
// (json_text.h); an absent one is null.
std::string statisticsJson(const FuelStatistics& statistics);

// Every full-to-full interval in stored order, as an array of {from, to ("yyyy-MM-dd"),
// from_entry, to_entry (positions from 1), distance, litres, consumption (null when the
// interval is left out), problem (null, "missed_fill", "no_distance" or
// "unusable_value"), remark (the table's 说明 in UTF-8)}.
std::string intervalsJson(const FuelStatistics& statistics);

}  // namespace tankora
