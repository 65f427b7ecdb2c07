/*
 * Tests how chart series are built from statistics. reduceToPixelColumns thins points to at most
 * two per pixel column. nearestPoint finds the point nearest an x for hover. consumptionPoints and
 * pricePoints order their points by date, and periodBars keeps only as many recent month bars as
 * fit in the plot. The helpers line, columnOf and expectColumnsKept work out the column of each
 * point independently of the reduction. They check that every occupied column keeps its extremes
 * and that the kept points stay in input order.
 */
#include "stats/chart_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "stats/chart_axes.h"
#include "stats/stats_fixtures.h"
#include "text/date_text.h"

namespace tankora::testing {
namespace {

// Builds points from x, y pairs and copies x into the date field, so no real date is needed.
std::vector<ChartPoint> line(const std::vector<std::pair<double, double>>& xy) {
    std::vector<ChartPoint> points;
    for (const auto& [x, y] : xy) points.push_back({x, y, x});
    return points;
}

// Puts x into a column by its share of the span: x = 9.9 on 0..10 with 10 columns gives floor(9.9)
// = 9. x equal to last would give 10, which the clamp pulls back to 9.
int columnOf(double x, double first, double last, int columns) {
    const double place = std::floor((x - first) / (last - first) * columns);
    // The clamp also sends points outside the span to the first or last column, as the "outside
    // the span" case expects.
    return static_cast<int>(std::clamp(place, 0.0, static_cast<double>(columns - 1)));
}

// What the reduction must keep: per pixel column, at most two points, among them the
// column's lowest and highest, all in their order.
void expectColumnsKept(const std::vector<ChartPoint>& points, const std::vector<ChartPoint>& kept,
                       double first, double last, int columns) {
    // Starts from every input point; a column's lowest and highest y are the values the reduction
    // has to keep.
    std::map<int, std::pair<double, double>> all;  // column -> lowest, highest y
    for (const ChartPoint& p : points) {
        const int c = columnOf(p.x, first, last, columns);
        // A column's first point seeds both its lowest and its highest y.
        auto [it, fresh] = all.try_emplace(c, p.y, p.y);
        if (!fresh) it->second = {std::min(it->second.first, p.y), std::max(it->second.second, p.y)};
    }
    std::map<int, std::vector<double>> keptIn;
    for (const ChartPoint& p : kept) keptIn[columnOf(p.x, first, last, columns)].push_back(p.y);
    // The same set of columns: none lost, none made up.
    EXPECT_EQ(keptIn.size(), all.size());
    for (const auto& [column, range] : all) {
        SCOPED_TRACE(column);
        const std::vector<double>& ys = keptIn[column];
        EXPECT_LE(ys.size(), 2u);
        // When a column has one point, its lowest and highest are the same value, so one kept y
        // satisfies both checks.
        EXPECT_NE(std::find(ys.begin(), ys.end(), range.first), ys.end());
        EXPECT_NE(std::find(ys.begin(), ys.end(), range.second), ys.end());
    }
    // A subsequence of the points, so the line runs the same way.
    auto from = points.begin();
    for (const ChartPoint& p : kept) {
        // Each search starts just after the last match, so a kept point found only earlier in the
        // input fails the ASSERT.
        from = std::find(from, points.end(), p);
        ASSERT_NE(from, points.end());
        ++from;
    }
}

TEST(ChartSeries, ReductionKeepsEachPixelColumnsLowestAndHighestPoint) {
    struct Case {
        const char* name;
        std::vector<ChartPoint> points;
        double first, last;
        int columns;
    };
    // The x values run from 0 to 99.99 over 300 columns, about 33 points each. y saws with period
    // 37 and jumps by 50 every 997th point, so some columns have a lone spike that must survive.
    std::vector<ChartPoint> dense;  // 10,000 points over 300 columns, a saw with spikes
    for (int k = 0; k < 10000; ++k) dense.push_back({k * 0.01, (k % 37) * 0.1 + (k % 997 == 0 ? 50 : 0), 0});
    std::vector<ChartPoint> flat;  // one value throughout: one point per column
    // 500 points over 100 columns gives five per column; with lowest equal to highest, one point
    // per column is enough.
    for (int k = 0; k < 500; ++k) flat.push_back({k * 1.0, 7.5, 0});
    const std::vector<Case> cases = {
        {"empty", {}, 0, 10, 10},
        {"one point", line({{5, 7}}), 0, 10, 10},
        {"fewer points than columns", line({{0, 5}, {3, 9}, {9.9, 1}}), 0, 10, 10},
        {"all in one column, low after high", line({{1.0, 5}, {1.1, 9}, {1.2, 3}, {1.3, 6}}), 0, 10, 10},
        {"equal x", line({{2, 4}, {2, 8}, {2, 6}, {2, 1}}), 0, 10, 10},
        {"outside the span counts to the edges", line({{-5, 1}, {-4, 9}, {0.5, 3}, {20, 2}, {21, 8}}), 0, 10,
         10},
        {"a span of one day", line({{3, 1}, {3, 5}, {3, 2}}), 3, 3, 100},
        {"dense", dense, 0, 100, 300},
        {"flat", flat, 0, 500, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ChartPoint> kept = reduceToPixelColumns(c.points, c.first, c.last, c.columns);
        // With first equal to last, columnOf would divide 0 by 0, so the one-day span is checked
        // by hand instead.
        if (c.last > c.first) {
            expectColumnsKept(c.points, kept, c.first, c.last, c.columns);
        } else {
            // The points y = 1, 5, 2 all share x = 3; the lowest and highest are kept in input
            // order, and the middle 2 is dropped.
            ASSERT_EQ(kept.size(), 2u);  // one column: its lowest and highest, in order
            EXPECT_EQ(kept[0].y, 1);
            EXPECT_EQ(kept[1].y, 5);
        }
    }
    // The low after the high stays after it.
    const std::vector<ChartPoint> oneColumn =
        reduceToPixelColumns(line({{1.0, 5}, {1.1, 9}, {1.2, 3}, {1.3, 6}}), 0, 10, 10);
    // Within the one column, 9 comes before 3, so the kept pair stays in that order; the 5 and the
    // 6 are dropped.
    EXPECT_EQ(oneColumn, line({{1.1, 9}, {1.2, 3}}));
    // At most two points for each of the 300 columns.
    EXPECT_LE(reduceToPixelColumns(dense, 0, 100, 300).size(), 600u);
    EXPECT_EQ(reduceToPixelColumns(flat, 0, 500, 100).size(), 100u);
}

TEST(ChartSeries, NearestPointByX) {
    const std::vector<ChartPoint> points = line({{10, 1}, {20, 2}, {40, 3}});
    const std::vector<std::pair<double, std::size_t>> cases = {
        {-100, 0}, {10, 0}, {14.9, 0}, {15, 0}, {15.1, 1}, {29, 1}, {31, 2}, {40, 2}, {1e9, 2}};
    // x = 15 lies exactly midway between 10 and 20, and the earlier index wins the tie; anything
    // past the ends goes to the nearest end.
    for (const auto& [x, index] : cases) EXPECT_EQ(nearestPoint(points, x), index) << x;
    EXPECT_FALSE(nearestPoint({}, 5).has_value());
}

TEST(ChartSeries, ConsumptionKeepsValidIntervalsByDateStoredOrderAmongEqualDates) {
    // Stored out of date order; the third interval has no distance and is left out.
    const std::vector<FuelRecord> entries = {full(1000, 40, kJan05_2025), full(1400, 30, kJan20_2025),
                                             full(1800, 36, kDec20_2024), full(1800, 10, kDec28_2024),
                                             full(2200, 32, kDec20_2024)};
    // Odometer steps in stored order: 1000→1400 (30 L, January 20), 1400→1800 (36 L, December 20),
    // 1800→1800 (no distance), and 1800→2200 (32 L, December 20).
    const FuelStatistics statistics = computeFuelStatistics(entries, kJan31_2025);
    const std::vector<ChartPoint> points = consumptionPoints(statistics);
    ASSERT_EQ(points.size(), 3u);
    // The two December 20 intervals keep their stored order, 9 before 8, though both come before
    // January 20 once sorted by date.
    EXPECT_EQ(points[0].date, kDec20_2024);
    EXPECT_DOUBLE_EQ(points[0].y, 9.0);  // 36 L over 400 km, stored third
    EXPECT_EQ(points[1].date, kDec20_2024);
    EXPECT_DOUBLE_EQ(points[1].y, 8.0);  // 32 L over 400 km, stored last
    EXPECT_EQ(points[2].date, kJan20_2025);
    EXPECT_DOUBLE_EQ(points[2].y, 7.5);
    // x is the chart day of the point's date, the same scale the time axis uses.
    EXPECT_EQ(points[1].x, chartDay(kDec20_2024));
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), [](auto& a, auto& b) { return a.x < b.x; }));

    const std::vector<ChartPoint> prices = pricePoints(computeFuelStatistics(turnOfTheYear(), kJan31_2025));
    ASSERT_EQ(prices.size(), 4u);
    EXPECT_DOUBLE_EQ(prices[0].y, 7.5);  // 300 yuan / 40 L
}

TEST(ChartSeries, MonthBarsKeepTheLatestThatStayVisibleAndYearsAreNeverCut) {
    // Odometer readings rise 800 per month, with 50 litres and an amount of 350 per fill.
    std::vector<FuelRecord> entries;  // 150 months from January 2010, one fill each
    for (int month = 0; month < 150; ++month) {
        DateTimeFields day;
        day.year = 2010 + month / 12;
        day.month = month % 12 + 1;
        day.day = 15;
        entries.push_back(full(10000 + 800.0 * month, 50, dateFromFields(day).value(), 350));
    }
    const FuelStatistics statistics = computeFuelStatistics(entries, kJan31_2025);
    ASSERT_EQ(statistics.months.size(), 150u);
    struct Case {
        double plotWidth;
        std::size_t months;
    };
    // Ten years at most; at least kFewestPixelsPerBar each; never fewer than a year.
    for (const Case& c : std::vector<Case>{
             {2000, 120}, {480, 120}, {400, 100}, {300, 75}, {20, 12}, {-5, 12}, {std::nan(""), 12}}) {
        SCOPED_TRACE(c.plotWidth);
        const PeriodBars bars = periodBars(statistics, false, BarFigure::Amount, c.plotWidth);
        EXPECT_EQ(bars.periods.size(), c.months);
        // cut is set in every case, since all 150 months never fit under the 120-bar cap.
        EXPECT_TRUE(bars.cut);
        EXPECT_EQ(bars.values.size(), c.months);
        EXPECT_EQ(bars.periods.back().year, statistics.months.back().year);  // the latest
        EXPECT_EQ(bars.periods.back().month, statistics.months.back().month);
    }
    // Years are never cut, even at 100 pixels; values then come from the chosen figure, here
    // distance.
    const PeriodBars years = periodBars(statistics, true, BarFigure::Distance, 100);
    EXPECT_FALSE(years.cut);
    EXPECT_EQ(years.periods.size(), statistics.years.size());
    EXPECT_EQ(years.values.front(), statistics.years.front().distance);

    const FuelStatistics few = computeFuelStatistics(turnOfTheYear(), kJan31_2025);
    const PeriodBars two = periodBars(few, false, BarFigure::Amount, 300);
    EXPECT_FALSE(two.cut);
    // The two month amounts of the turn-of-the-year log, matching kTurnOfTheYearMonths: nothing is
    // cut, so every month is shown.
    EXPECT_EQ(two.values, (std::vector<double>{540, 610}));
}

}  // namespace
}  // namespace tankora::testing
