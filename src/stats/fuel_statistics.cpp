/*
 * Computes every figure from the entries in three passes. The first pass, in stored order, sums
 * litres and money and checks the date order. The second forms full-to-full intervals in stored
 * order, which summariseIntervals then turns into counts, an average and the best and worst
 * interval. The third visits entries by date to fill months, years, the recent twelve months and
 * the price points. Each division goes through finiteRatio, so a figure that cannot be formed is
 * absent rather than NaN or infinite.
 */
#include "stats/fuel_statistics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "text/date_text.h"

namespace tankora {
namespace {

// NaN and infinities fail isfinite; any magnitude beyond kLargestUsableValue is rejected too.
bool usable(double value) { return std::isfinite(value) && std::fabs(value) <= kLargestUsableValue; }
double usableOrZero(double value) { return usable(value) ? value : 0.0; }

std::optional<double> finiteRatio(double numerator, double denominator, double scale) {
    // This test also rejects NaN, zero and negative divisors. 45 litres over 600 km at scale 100
    // gives 7.5.
    if (!(denominator > 0)) return std::nullopt;
    const double ratio = numerator / denominator * scale;
    // A large numerator over a tiny divisor can still overflow to infinity.
    if (!std::isfinite(ratio)) return std::nullopt;
    return ratio;
}

// Months counted from year 0 so that neighbouring months differ by one.
int monthNumber(int year, int month) { return year * 12 + (month - 1); }
// March 2024 is 2024 * 12 + 2 = 24290.
int monthNumberOf(double date) {
    const DateTimeFields day = dateTimeFields(date);
    return monthNumber(day.year, day.month);
}

// Intervals follow the stored order: each full fill after the first closes one.
void findIntervals(const std::vector<FuelRecord>& entries, FuelStatistics& s) {
    // This is the index of the latest full fill; before the first full fill nothing accumulates.
    std::optional<std::size_t> openedBy;
    double litresSinceOpening = 0.0;
    bool litresUsable = true;
    bool missedFill = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FuelRecord& entry = entries[i];
        if (openedBy) {
            // B's own litres are added before the full-tank test, and A's are not, because the
            // sums were reset when A opened the interval.
            litresSinceOpening += usableOrZero(entry.litres);
            // One unusable litres value contributes 0 but spoils the whole interval.
            litresUsable = litresUsable && usable(entry.litres);
            // A mark on B itself counts, since it is read before the full-tank test.
            missedFill = missedFill || hasMissedFillMark(entry);
        }
        if (!entry.fullTank) continue;
        ++s.fullFills;
        if (openedBy) {
            FullToFullInterval interval;
            interval.firstEntry = *openedBy;
            interval.lastEntry = i;
            interval.fromDate = entries[*openedBy].date;
            interval.date = entry.date;
            interval.litres = litresSinceOpening;
            const double from = entries[*openedBy].odometer;
            const bool odometersUsable = usable(from) && usable(entry.odometer);
            // With an unusable odometer the distance stays 0.
            if (odometersUsable) interval.distance = entry.odometer - from;
            // A distance of 0 or less gives no consumption, so NoDistance applies only when values
            // are usable and nothing was missed.
            const std::optional<double> consumption = finiteRatio(interval.litres, interval.distance, 100.0);
            // The first match wins: MissedFill, then UnusableValue, then NoDistance.
            if (missedFill) {
                interval.problem = IntervalProblem::MissedFill;
            } else if (!litresUsable || !odometersUsable) {
                interval.problem = IntervalProblem::UnusableValue;
            } else if (!consumption) {
                interval.problem = IntervalProblem::NoDistance;
            }
            interval.valid = interval.problem == IntervalProblem::None;
            interval.consumption = interval.valid ? *consumption : 0.0;
            s.intervals.push_back(interval);
        }
        // Every full fill opens the next interval, including one that closed an invalid interval.
        openedBy = i;
        litresSinceOpening = 0.0;
        litresUsable = true;
        missedFill = false;
    }
}

void summariseIntervals(FuelStatistics& s) {
    double litres = 0.0;
    double distance = 0.0;
    for (std::size_t k = 0; k < s.intervals.size(); ++k) {
        const FullToFullInterval& interval = s.intervals[k];
        // Missed-fill intervals are counted apart from invalid ones; neither feeds the average.
        if (interval.problem == IntervalProblem::MissedFill) {
            ++s.missedIntervals;
            continue;
        }
        if (!interval.valid) {
            ++s.invalidIntervals;
            continue;
        }
        ++s.validIntervals;
        litres += interval.litres;
        distance += interval.distance;
        // The comparisons are strict, so on a tie the earliest interval stays best or worst.
        if (!s.bestInterval || interval.consumption < s.intervals[*s.bestInterval].consumption)
            s.bestInterval = k;
        if (!s.worstInterval || interval.consumption > s.intervals[*s.worstInterval].consumption)
            s.worstInterval = k;
    }
    // This pools the sums rather than averaging the intervals: 30 L over 500 km and 10 L over 100
    // km give 40 / 600 * 100 = 6.67, not (6 + 10) / 2 = 8.
    s.averageConsumption = finiteRatio(litres, distance, 100.0);
}

PeriodFigures& periodFor(std::vector<PeriodFigures>& periods, std::map<int, std::size_t>& index, int key,
                         int year, int month) {
    // The map holds each key's position in `periods`; a new key gets the next slot, so periods
    // keep the order first seen.
    const auto [place, added] = index.try_emplace(key, periods.size());
    if (added) {
        PeriodFigures period;
        period.year = year;
        period.month = month;
        periods.push_back(period);
    }
    // The reference points into the vector; the caller uses it at once, before another periodFor
    // call can grow the vector.
    return periods[place->second];
}

void addToPeriod(PeriodFigures& period, const FuelRecord& entry, double step) {
    ++period.entries;
    period.litres += usableOrZero(entry.litres);
    period.amount += usableOrZero(entry.amount);
    // The step can be negative after a backward reading.
    period.distance += step;
}

void finishPeriods(std::vector<PeriodFigures>& periods) {
    for (PeriodFigures& period : periods)
        period.averagePrice = finiteRatio(period.amount, period.litres, 1.0);
}

// Months and years follow the dates: the entries are visited in date order (stored
// order among equal dates), and each odometer step is counted in the later entry's month.
void groupByDate(const std::vector<FuelRecord>& entries, double today, FuelStatistics& s) {
    std::vector<std::size_t> byDate(entries.size());
    std::iota(byDate.begin(), byDate.end(), std::size_t{0});
    // The sort orders indices by clamped date and stays stable, so equal dates keep stored order
    // without reordering the entries.
    std::stable_sort(byDate.begin(), byDate.end(), [&entries](std::size_t a, std::size_t b) {
        return clampDate(entries[a].date) < clampDate(entries[b].date);
    });

    const int lastRecentMonth = monthNumberOf(today);
    // For March 2024 (24290) the first month is 24279, that is 2023 and 3, meaning April 2023.
    const int firstRecentMonth = lastRecentMonth - 11;
    RecentFigures& recent = s.lastTwelveMonths;
    recent.firstYear = firstRecentMonth / 12;
    recent.firstMonth = firstRecentMonth % 12 + 1;
    recent.lastYear = lastRecentMonth / 12;
    recent.lastMonth = lastRecentMonth % 12 + 1;

    std::map<int, std::size_t> monthIndex;
    std::map<int, std::size_t> yearIndex;
    std::optional<double> previousOdometer;
    for (std::size_t i : byDate) {
        const FuelRecord& entry = entries[i];
        double step = 0.0;
        // An unusable odometer gives step 0 and leaves the previous reading in place, so the next
        // usable reading steps from the last usable one. The first usable reading steps 0.
        if (usable(entry.odometer)) {
            if (previousOdometer) step = entry.odometer - *previousOdometer;
            previousOdometer = entry.odometer;
        }
        const DateTimeFields day = dateTimeFields(entry.date);
        const int month = monthNumber(day.year, day.month);
        addToPeriod(periodFor(s.months, monthIndex, month, day.year, day.month), entry, step);
        // Years are keyed by the year alone and stored with month 0.
        addToPeriod(periodFor(s.years, yearIndex, day.year, day.year, 0), entry, step);
        s.totalDistance += step;
        // Both ends of the twelve-month range are included.
        if (month >= firstRecentMonth && month <= lastRecentMonth) {
            recent.amount += usableOrZero(entry.amount);
            recent.litres += usableOrZero(entry.litres);
            recent.distance += step;
        }
        // A price needs usable litres above 0 and a usable amount; it follows date order like the
        // rest of this loop.
        if (usable(entry.litres) && usable(entry.amount)) {
            if (const std::optional<double> price = finiteRatio(entry.amount, entry.litres, 1.0)) {
                s.prices.push_back({entry.date, *price});
            }
        }
    }
    finishPeriods(s.months);
    finishPeriods(s.years);
    recent.costPer100Km = finiteRatio(recent.amount, recent.distance, 100.0);
}

}  // namespace

std::optional<double> bestConsumption(const FuelStatistics& statistics) {
    if (!statistics.bestInterval) return std::nullopt;
    return statistics.intervals[*statistics.bestInterval].consumption;
}

std::optional<double> worstConsumption(const FuelStatistics& statistics) {
    if (!statistics.worstInterval) return std::nullopt;
    return statistics.intervals[*statistics.worstInterval].consumption;
}

FuelStatistics computeFuelStatistics(const std::vector<FuelRecord>& entries, double today) {
    FuelStatistics s;
    s.entries = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        s.totalLitres += usableOrZero(entries[i].litres);
        s.totalAmount += usableOrZero(entries[i].amount);
        // Only neighbours in stored order are compared.
        if (i > 0 && clampDate(entries[i].date) < clampDate(entries[i - 1].date)) s.datesOutOfOrder = true;
    }
    s.averagePrice = finiteRatio(s.totalAmount, s.totalLitres, 1.0);
    // summariseIntervals reads the intervals that findIntervals appends, so the two must run in
    // this order.
    findIntervals(entries, s);
    summariseIntervals(s);
    groupByDate(entries, today, s);
    return s;
}

}  // namespace tankora
