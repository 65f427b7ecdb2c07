// Entries and dates for the statistics tests.
#pragma once

#include "log/test_log_file.h"

namespace tankora::testing {

// Day numbers (days since 1899-12-30) of the dates the tables use.
constexpr double kDec20_2024 = 45646.0;
constexpr double kDec28_2024 = 45654.0;
constexpr double kDec31_2024 = 45657.0;
constexpr double kJan05_2025 = 45662.0;
constexpr double kJan20_2025 = 45677.0;
constexpr double kJan31_2025 = 45688.0;
constexpr double kDec15_2025 = 46006.0;

inline FuelRecord full(double odometer, double litres, double date = kDec20_2024, double amount = 0.0) {
    return entry(date, odometer, litres, amount, true);
}
inline FuelRecord partial(double odometer, double litres, double date = kDec20_2024, double amount = 0.0) {
    return entry(date, odometer, litres, amount, false);
}

// Four fills across the turn of the year, in date order.
inline std::vector<FuelRecord> turnOfTheYear() {
    return {full(1000, 40, kDec20_2024, 300), full(1400, 30, kDec28_2024, 240),
            full(1800, 35, kJan05_2025, 280), full(2300, 40, kJan20_2025, 330)};
}

}  // namespace tankora::testing
