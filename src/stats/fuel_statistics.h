// The figures of the statistics window and of `tankora-cli stats`: full-to-full
// intervals in stored order, and litres, money and distance per month and per year by
// each entry's date. Plain arithmetic on the entries; no figure is ever NaN or an
// infinity: where a divisor is zero or a value is no usable number the figure is absent.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "store/log_file_format.h"

namespace tankora {

// Why an interval is left out of the figures.
enum class IntervalProblem {
    None,
    MissedFill,     // some entry after A up to B carries the missed-fill mark: litres are missing
    NoDistance,     // the distance is 0 or negative
    UnusableValue,  // an odometer or litres value is no usable number
};

// A full fill B closing an interval opened by the latest earlier full fill A.
struct FullToFullInterval {
    std::size_t firstEntry = 0;  // A, counted from 0 in stored order
    std::size_t lastEntry = 0;   // B
    double fromDate = 0.0;       // A's date
    double date = 0.0;           // B's date
    double litres = 0.0;         // every entry after A up to and including B
    double distance = 0.0;       // odometer(B) - odometer(A)
    double consumption = 0.0;    // litres / distance * 100, L/100 km; 0 when not valid
    bool valid = false;          // no problem: it counts in the figures
    IntervalProblem problem = IntervalProblem::None;
};

// One calendar month (month 1..12) or one calendar year (month 0) holding entries.
struct PeriodFigures {
    int year = 0;
    int month = 0;
    std::size_t entries = 0;
    double litres = 0.0;
    double amount = 0.0;
    // Sum of the odometer steps into this period's entries, each step taken from the
    // entry before it in date order; a backward reading makes a step negative.
    double distance = 0.0;
    std::optional<double> averagePrice;  // amount / litres, when litres > 0
};

// The twelve calendar months ending with the month of the day the figures were made.
struct RecentFigures {
    int firstYear = 0, firstMonth = 0;
    int lastYear = 0, lastMonth = 0;
    double amount = 0.0;
    double distance = 0.0;
    double litres = 0.0;
    std::optional<double> costPer100Km;  // amount / distance * 100, when distance > 0
};

// An entry's price per litre (amount / litres), for the price chart.
struct PricePoint {
    double date = 0.0;
    double price = 0.0;
};

struct FuelStatistics {
    std::size_t entries = 0;
    std::size_t fullFills = 0;
    std::vector<FullToFullInterval> intervals;  // valid and not, in stored order
    std::size_t validIntervals = 0;
    std::size_t invalidIntervals = 0;  // distance or values unusable
    std::size_t missedIntervals = 0;   // left out for a missed fill
    // Sum of the valid intervals' litres over the sum of their distances, x 100.
    std::optional<double> averageConsumption;
    std::optional<std::size_t> bestInterval;   // lowest consumption, index into intervals
    std::optional<std::size_t> worstInterval;  // highest
    double totalLitres = 0.0;                  // every entry
    double totalAmount = 0.0;
    double totalDistance = 0.0;          // sum of the months' distances
    std::optional<double> averagePrice;  // totalAmount / totalLitres, when litres > 0
    std::vector<PeriodFigures> months;   // in date order, only months with entries
    std::vector<PeriodFigures> years;
    RecentFigures lastTwelveMonths;
    std::vector<PricePoint> prices;  // in date order
    bool datesOutOfOrder = false;    // some entry is dated before the one stored ahead of it
};

// The consumption of the best and worst interval, when there is a valid one.
std::optional<double> bestConsumption(const FuelStatistics& statistics);
std::optional<double> worstConsumption(const FuelStatistics& statistics);

// The figures of the entries in stored order; `today` (a date-time) ends the last
// twelve months. An interval with a missed-fill mark on one of its entries after A is
// left out of every consumption figure. A litres, amount or odometer value that is not finite or lies beyond
// kLargestUsableValue counts as absent: 0 in the sums, and an interval or odometer step
// touching such a reading is left out.
FuelStatistics computeFuelStatistics(const std::vector<FuelRecord>& entries, double today);

// Far beyond any odometer, litres or money a car sees, and small enough that no sum of
// a log's values overflows.
inline constexpr double kLargestUsableValue = 1e15;

}  // namespace tankora
