/*
 * Tests computeFuelStatistics, which turns a log of fills into full-to-full intervals, month and
 * year sums, a price series, totals and the last twelve months. Intervals follow the stored order
 * of entries, while months, years and prices follow their dates. An entry carrying the missed-fill
 * mark keeps the interval it closes or lies in out of every figure. Each test builds logs with the
 * full and partial fixtures, compares against hand-computed tables, and holds today fixed so the
 * period figures stay the same from run to run. The last tests require every figure to stay finite
 * for any input.
 */
#include "stats/fuel_statistics.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "stats/local_now.h"
#include "stats/stats_fixtures.h"
#include "text/date_text.h"

namespace tankora::testing {
namespace {

// Fixed so lastTwelveMonths does not move with the calendar.
constexpr double kToday = kJan31_2025;

// Indices of the entries that open and close an interval, in stored order.
struct ExpectedInterval {
    std::size_t first, last;
    double litres, distance;
    bool valid;
    double consumption;
};

struct IntervalCase {
    std::string name;
    std::vector<FuelRecord> entries;
    std::vector<ExpectedInterval> intervals;
    std::optional<double> average;
    std::optional<double> best, worst;
};

TEST(FullToFullIntervals, HandComputedTable) {
    // Consumption is litres over distance times 100: 40 L over 500 km gives 8. An interval's
    // litres are those of its closing fill plus any partials before it, never the opening fill's:
    // 10 + 15 + 20 = 45 over 500 km gives 9.
    const std::vector<IntervalCase> cases = {
        {"empty", {}, {}, std::nullopt, std::nullopt, std::nullopt},
        {"one entry", {full(1000, 40)}, {}, std::nullopt, std::nullopt, std::nullopt},
        {"only partial fills",
         {partial(1000, 10), partial(1300, 20), partial(1700, 30)},
         {},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"two full fills", {full(1000, 40), full(1500, 40)}, {{0, 1, 40, 500, true, 8}}, 8, 8, 8},
        // The partials' litres join the interval their next full fill closes.
        {"partials between full fills",
         {full(1000, 40), partial(1200, 10), partial(1400, 15), full(1500, 20)},
         {{0, 3, 45, 500, true, 9}},
         9,
         9,
         9},
        // Before the first full fill and after the last, partials belong to no interval.
        {"partials at both ends",
         {partial(900, 5), full(1000, 40), partial(1200, 10), full(1500, 30), partial(1600, 8)},
         {{1, 3, 40, 500, true, 8}},
         8,
         8,
         8},
        {"zero distance",
         {full(1000, 40), full(1000, 5), full(1500, 40)},
         {{0, 1, 5, 0, false, 0}, {1, 2, 40, 500, true, 8}},
         8,
         8,
         8},
        {"backward reading",
         {full(1000, 40), full(900, 30), full(1400, 40)},
         {{0, 1, 30, -100, false, 0}, {1, 2, 40, 500, true, 8}},
         8,
         8,
         8},
        // 60 L over 1100 km, not the mean of 10 and 5.
        {"average of sums",
         {full(0, 30), full(100, 10), full(1100, 50)},
         {{0, 1, 10, 100, true, 10}, {1, 2, 50, 1000, true, 5}},
         60.0 / 1100 * 100,
         5,
         10},
        {"the first entry opens an interval",
         {full(1000, 40), full(1500, 40), partial(1700, 10), partial(1800, 5), full(2000, 25)},
         {{0, 1, 40, 500, true, 8}, {1, 4, 40, 500, true, 8}},
         8,
         8,
         8},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FuelStatistics s = computeFuelStatistics(c.entries, kToday);
        EXPECT_EQ(s.entries, c.entries.size());
        ASSERT_EQ(s.intervals.size(), c.intervals.size());
        std::size_t valid = 0;
        for (std::size_t k = 0; k < c.intervals.size(); ++k) {
            const ExpectedInterval& want = c.intervals[k];
            const FullToFullInterval& got = s.intervals[k];
            EXPECT_EQ(got.firstEntry, want.first) << k;
            EXPECT_EQ(got.lastEntry, want.last) << k;
            EXPECT_DOUBLE_EQ(got.litres, want.litres) << k;
            EXPECT_DOUBLE_EQ(got.distance, want.distance) << k;
            EXPECT_EQ(got.valid, want.valid) << k;
            EXPECT_DOUBLE_EQ(got.consumption, want.consumption) << k;
            // An interval is dated by the entry that closes it.
            EXPECT_EQ(got.date, c.entries[want.last].date) << k;
            if (want.valid) ++valid;
        }
        EXPECT_EQ(s.validIntervals, valid);
        // Every interval here is either valid or invalid; no case in this table uses the
        // missed-fill mark.
        EXPECT_EQ(s.invalidIntervals, c.intervals.size() - valid);
        ASSERT_EQ(s.averageConsumption.has_value(), c.average.has_value());
        if (c.average) {
            EXPECT_DOUBLE_EQ(*s.averageConsumption, *c.average);
        }
        ASSERT_EQ(bestConsumption(s).has_value(), c.best.has_value());
        if (c.best) {
            EXPECT_DOUBLE_EQ(*bestConsumption(s), *c.best);
        }
        // Only checked where a worst value is expected; its absence is not tested here.
        if (c.worst) {
            EXPECT_DOUBLE_EQ(*worstConsumption(s), *c.worst);
        }
    }
}

// Takes the entry by value and returns a marked copy, so it can wrap full() or partial() inside a
// table.
FuelRecord marked(FuelRecord entry) {
    entry.consumptionEstimate = kMissedFillMark;
    return entry;
}

// Fills before a marked entry were not logged: the litres of the interval it lies in are
// short, so that interval counts in no figure, however good it looks.
TEST(FullToFullIntervals, AnIntervalWithAMissedFillIsLeftOut) {
    struct Case {
        std::string name;
        std::vector<FuelRecord> entries;
        std::vector<IntervalProblem> problems;
        std::optional<double> average, best;
        std::size_t missed, invalid;
    };
    // MissedFill intervals count in missedIntervals and not in invalidIntervals. In "said before a
    // zero distance" the marked interval also has no distance, but it is reported as MissedFill.
    const std::vector<Case> cases = {
        {"the mark closes the interval",
         {full(1000, 40), marked(full(2000, 10)), full(2500, 40)},
         {IntervalProblem::MissedFill, IntervalProblem::None},
         8,
         8,
         1,
         0},
        {"on a partial fill inside it",
         {full(1000, 40), marked(partial(1200, 10)), full(1500, 30)},
         {IntervalProblem::MissedFill},
         std::nullopt,
         std::nullopt,
         1,
         0},
        // The mark speaks of fills before its entry, not after.
        {"on the fill that opens it",
         {marked(full(1000, 40)), full(1500, 40)},
         {IntervalProblem::None},
         8,
         8,
         0,
         0},
        {"said before a zero distance",
         {full(1000, 40), marked(full(1000, 10)), full(1000, 5), full(1500, 40)},
         {IntervalProblem::MissedFill, IntervalProblem::NoDistance, IntervalProblem::None},
         8,
         8,
         1,
         1},
        {"after the last full fill",
         {full(1000, 40), full(1500, 40), marked(partial(1600, 5))},
         {IntervalProblem::None},
         8,
         8,
         0,
         0},
        {"an unusable reading",
         {full(1000, 40), full(std::nan(""), 40)},
         {IntervalProblem::UnusableValue},
         std::nullopt,
         std::nullopt,
         0,
         1},
        // A number that only looks like the mark is no mark.
        {"close to the mark",
         {full(1000, 40),
          [] {
              // Differs from the mark only in the seventh decimal, so the mark must be matched
              // exactly.
              FuelRecord r = full(1500, 40);
              r.consumptionEstimate = -1.0000001;
              return r;
          }()},
         {IntervalProblem::None},
         8,
         8,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FuelStatistics s = computeFuelStatistics(c.entries, kToday);
        ASSERT_EQ(s.intervals.size(), c.problems.size());
        for (std::size_t k = 0; k < c.problems.size(); ++k) {
            EXPECT_EQ(s.intervals[k].problem, c.problems[k]) << k;
            // Only an interval without a problem counts as valid.
            EXPECT_EQ(s.intervals[k].valid, c.problems[k] == IntervalProblem::None) << k;
        }
        EXPECT_EQ(s.missedIntervals, c.missed);
        EXPECT_EQ(s.invalidIntervals, c.invalid);
        ASSERT_EQ(s.averageConsumption.has_value(), c.average.has_value());
        if (c.average) {
            EXPECT_DOUBLE_EQ(*s.averageConsumption, *c.average);
        }
        ASSERT_EQ(bestConsumption(s).has_value(), c.best.has_value());
        if (c.best) {
            EXPECT_DOUBLE_EQ(*bestConsumption(s), *c.best);
        }
    }
}

// For year rows, month is 0.
struct ExpectedPeriod {
    int year, month;
    std::size_t entries;
    double litres, amount, distance;
    std::optional<double> price;
};

// Periods must come in the same order as the table, and averagePrice must be present or absent as
// expected.
void expectPeriods(const std::vector<PeriodFigures>& got, const std::vector<ExpectedPeriod>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(got[k].year, want[k].year);
        EXPECT_EQ(got[k].month, want[k].month);
        EXPECT_EQ(got[k].entries, want[k].entries);
        EXPECT_DOUBLE_EQ(got[k].litres, want[k].litres);
        EXPECT_DOUBLE_EQ(got[k].amount, want[k].amount);
        EXPECT_DOUBLE_EQ(got[k].distance, want[k].distance);
        ASSERT_EQ(got[k].averagePrice.has_value(), want[k].price.has_value());
        if (want[k].price) {
            EXPECT_DOUBLE_EQ(*got[k].averagePrice, *want[k].price);
        }
    }
}

// December: the first entry has nothing to measure from, the second drove 400 km.
const std::vector<ExpectedPeriod> kTurnOfTheYearMonths = {
    {2024, 12, 2, 70, 540, 400, 540.0 / 70},
    {2025, 1, 2, 75, 610, 900, 610.0 / 75},
};
// The same figures as the months, since each year of this log holds only one month.
const std::vector<ExpectedPeriod> kTurnOfTheYearYears = {
    {2024, 0, 2, 70, 540, 400, 540.0 / 70},
    {2025, 0, 2, 75, 610, 900, 610.0 / 75},
};

TEST(MonthsAndYears, AcrossTheTurnOfTheYear) {
    const FuelStatistics s = computeFuelStatistics(turnOfTheYear(), kToday);
    expectPeriods(s.months, kTurnOfTheYearMonths);
    expectPeriods(s.years, kTurnOfTheYearYears);
    // The totals are the sums of the two periods: 70 + 75 litres, 540 + 610 money and 400 + 900
    // km. The average price is amount over litres.
    EXPECT_DOUBLE_EQ(s.totalLitres, 145);
    EXPECT_DOUBLE_EQ(s.totalAmount, 1150);
    EXPECT_DOUBLE_EQ(s.totalDistance, 1300);
    EXPECT_DOUBLE_EQ(*s.averagePrice, 1150.0 / 145);
    EXPECT_FALSE(s.datesOutOfOrder);
}

TEST(MonthsAndYears, MonthsFollowTheDatesAndIntervalsTheStoredOrder) {
    // The same four fills stored out of date order, the last one a partial fill.
    const std::vector<FuelRecord> entries = {
        full(1800, 35, kJan05_2025, 280), full(1000, 40, kDec20_2024, 300), full(2300, 40, kJan20_2025, 330),
        partial(1400, 30, kDec28_2024, 240)};
    // In date order the odometer reads 1000, 1400, 1800 and 2300, so December drives 400 km and
    // January 400 + 500 = 900. The sums therefore match the sorted log.
    const FuelStatistics s = computeFuelStatistics(entries, kToday);
    EXPECT_TRUE(s.datesOutOfOrder);
    expectPeriods(s.months, kTurnOfTheYearMonths);
    expectPeriods(s.years, kTurnOfTheYearYears);
    // Stored order: 1800 -> 1000 runs backward; 1000 -> 2300 is a valid interval; the
    // partial stored last closes nothing.
    ASSERT_EQ(s.intervals.size(), 2u);
    EXPECT_FALSE(s.intervals[0].valid);
    EXPECT_DOUBLE_EQ(s.intervals[0].distance, -800);
    EXPECT_TRUE(s.intervals[1].valid);
    // 1000→2300 is 1300 km, and only the closing fill's 40 L count, so it comes to about 3.08.
    EXPECT_DOUBLE_EQ(s.intervals[1].consumption, 40.0 / 1300 * 100);
    EXPECT_EQ(s.invalidIntervals, 1u);
    // Prices go in date order for the chart.
    ASSERT_EQ(s.prices.size(), 4u);
    EXPECT_EQ(s.prices[0].date, kDec20_2024);
    EXPECT_DOUBLE_EQ(s.prices[0].price, 7.5);
    EXPECT_EQ(s.prices[3].date, kJan20_2025);
}

TEST(MonthsAndYears, EntriesOnOneDayKeepTheirStoredOrder) {
    const std::vector<FuelRecord> entries = {
        full(1000, 40, kDec20_2024, 300), full(1200, 10, kDec20_2024, 80), full(1100, 10, kDec20_2024, 80)};
    // Equal dates keep the stored order and do not set datesOutOfOrder.
    const FuelStatistics s = computeFuelStatistics(entries, kToday);
    ASSERT_EQ(s.months.size(), 1u);
    // Steps +200 then -100: the backward reading shows in the month's distance.
    EXPECT_DOUBLE_EQ(s.months[0].distance, 100);
    EXPECT_FALSE(s.datesOutOfOrder);
}

TEST(LastTwelveMonths, EndWithTheMonthOfToday) {
    const struct {
        double today;
        int firstYear, firstMonth, lastYear, lastMonth;
        double amount, distance, litres;
        // costPer100Km is amount over distance times 100; with no distance it is absent.
        std::optional<double> costPer100Km;
    } cases[] = {
        {kJan31_2025, 2024, 2, 2025, 1, 1150, 1300, 145, 1150.0 / 1300 * 100},
        {kDec15_2025, 2025, 1, 2025, 12, 610, 900, 75, 610.0 / 900 * 100},
        {kDec31_2024, 2024, 1, 2024, 12, 540, 400, 70, 540.0 / 400 * 100},
        // Long after the log: nothing spent, no cost per distance.
        {kDec15_2025 + 400, 2026, 2, 2027, 1, 0, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today);
        // The window is the twelve months ending with today's month. With today on December 15,
        // 2025 it holds only January 2025 of this log, and with today on December 31, 2024 only
        // December 2024.
        const RecentFigures r = computeFuelStatistics(turnOfTheYear(), c.today).lastTwelveMonths;
        EXPECT_EQ(r.firstYear, c.firstYear);
        EXPECT_EQ(r.firstMonth, c.firstMonth);
        EXPECT_EQ(r.lastYear, c.lastYear);
        EXPECT_EQ(r.lastMonth, c.lastMonth);
        EXPECT_DOUBLE_EQ(r.amount, c.amount);
        EXPECT_DOUBLE_EQ(r.distance, c.distance);
        EXPECT_DOUBLE_EQ(r.litres, c.litres);
        ASSERT_EQ(r.costPer100Km.has_value(), c.costPer100Km.has_value());
        if (c.costPer100Km) {
            EXPECT_DOUBLE_EQ(*r.costPer100Km, *c.costPer100Km);
        }
    }
}

TEST(LastTwelveMonths, TodayIsTheLocalWallClock) {
    const double now = localDateTimeNow();
    // After the day this was written, and the day the clock says in this zone.
    EXPECT_GT(now, 46000.0);
    const time_t seconds = ::time(nullptr);
    tm local{};
    ASSERT_NE(::localtime_r(&seconds, &local), nullptr);
    // Checks that localDateTimeNow agrees with the C library's local time for today.
    const DateTimeFields day = dateTimeFields(now);
    // Around midnight the two readings may straddle it; a day either way is the same clock.
    EXPECT_EQ(day.year * 400 + day.month * 32 + day.day,
              (local.tm_year + 1900) * 400 + (local.tm_mon + 1) * 32 + local.tm_mday)
        << "unless run at midnight";
}

TEST(EdgeCases, NoFigureIsEverNaNOrInfinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The logs cover zero litres, NaN and infinite fields, values near the largest double, the
    // smallest subnormal distance (5e-324), and money over next to no litres.
    const std::vector<std::vector<FuelRecord>> logs = {
        {},
        {full(1000, 0, kDec20_2024, 0)},
        {full(1000, 0), full(1000, 0)},
        {full(nan, nan, nan, nan), full(inf, inf, -inf, -inf), full(1e300, 1e300, 1e300, 1e300)},
        {full(1000, 40), full(1000 + 1e-300, 40), full(-1e15, 1e15, kDec20_2024, -1e15), full(1e15, 1e15)},
        {full(0, 40), full(5e-324, 40)},
        // Money over next to no litres: the average price would be an infinity.
        {full(1000, 1e-300, kDec20_2024, 1e15)},
    };
    for (std::size_t k = 0; k < logs.size(); ++k) {
        SCOPED_TRACE(k);
        const FuelStatistics s = computeFuelStatistics(logs[k], kToday);
        auto finite = [](double v) { return std::isfinite(v); };
        auto finiteOrAbsent = [](const std::optional<double>& v) { return !v || std::isfinite(*v); };
        EXPECT_TRUE(finite(s.totalLitres) && finite(s.totalAmount) && finite(s.totalDistance));
        EXPECT_TRUE(finiteOrAbsent(s.averageConsumption));
        EXPECT_TRUE(finiteOrAbsent(s.averagePrice));
        for (const FullToFullInterval& i : s.intervals) {
            EXPECT_TRUE(finite(i.litres) && finite(i.distance) && finite(i.consumption));
            if (i.valid) {
                // A valid interval always has a positive distance, however small.
                EXPECT_GT(i.distance, 0);
            }
        }
        for (const auto* periods : {&s.months, &s.years}) {
            for (const PeriodFigures& p : *periods) {
                EXPECT_TRUE(finite(p.litres) && finite(p.amount) && finite(p.distance));
                EXPECT_TRUE(finiteOrAbsent(p.averagePrice));
            }
        }
        for (const PricePoint& p : s.prices) EXPECT_TRUE(finite(p.price));
        EXPECT_TRUE(finiteOrAbsent(s.lastTwelveMonths.costPer100Km));
        // None of these logs uses the missed-fill mark, so every interval is either valid or
        // invalid.
        EXPECT_EQ(s.validIntervals + s.invalidIntervals, s.intervals.size());
    }
}

TEST(EdgeCases, UnusableValuesCountAsAbsent) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN litres spoil the interval they fall in; the next one stands.
    const std::vector<FuelRecord> entries = {full(1000, 40, kDec20_2024, 300),
                                             full(1500, nan, kDec20_2024, 300),
                                             full(2000, 40, kDec20_2024, 300)};
    const FuelStatistics s = computeFuelStatistics(entries, kToday);
    ASSERT_EQ(s.intervals.size(), 2u);
    EXPECT_FALSE(s.intervals[0].valid);
    EXPECT_TRUE(s.intervals[1].valid);
    // The NaN litres drop out of the total litres, which are 40 + 40. All three amounts of 300
    // still count, and that entry gives no price point.
    EXPECT_DOUBLE_EQ(s.totalLitres, 80);
    EXPECT_DOUBLE_EQ(s.totalAmount, 900);
    EXPECT_EQ(s.prices.size(), 2u);
}

}  // namespace
}  // namespace tankora::testing
