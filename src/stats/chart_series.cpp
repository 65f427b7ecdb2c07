/*
 * Builds what the statistics charts draw from the computed figures. It makes the consumption and
 * price points, ordered by chart day, and thins a line to the lowest and highest point in each
 * pixel column. It also finds the point nearest the mouse and picks the latest period bars that
 * fit the plot. The point builders return x order, and both reduceToPixelColumns and nearestPoint
 * rely on that order.
 */
#include "stats/chart_series.h"

#include <algorithm>
#include <cmath>

#include "stats/chart_axes.h"

namespace tankora {
namespace {

// However narrow the plot, the months chart keeps at least this many bars, when that many months
// exist.
constexpr std::size_t kFewestMonthsDrawn = 12;
// A marker needs this much width per point; 25 points want 200 pixels.
constexpr double kPixelsPerMarker = 8.0;

}  // namespace

std::vector<ChartPoint> consumptionPoints(const FuelStatistics& statistics) {
    std::vector<ChartPoint> points;
    for (const FullToFullInterval& interval : statistics.intervals) {
        // x goes through chartDay, so out-of-range dates are clamped onto the scale, while the raw
        // date is kept for the label.
        if (interval.valid) points.push_back({chartDay(interval.date), interval.consumption, interval.date});
    }
    // Intervals are formed in stored order; over time they are drawn by date.
    std::stable_sort(points.begin(), points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
    return points;
}

std::vector<ChartPoint> pricePoints(const FuelStatistics& statistics) {
    std::vector<ChartPoint> points;
    points.reserve(statistics.prices.size());
    for (const PricePoint& price : statistics.prices)
        points.push_back({chartDay(price.date), price.price, price.date});
    // The stable sort keeps stored order among points on the same chart day.
    std::stable_sort(points.begin(), points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
    return points;
}

std::vector<ChartPoint> reduceToPixelColumns(const std::vector<ChartPoint>& points, double first, double last,
                                             int columns) {
    if (columns < 1) return points;
    const double span = last - first;
    auto columnOf = [&](double x) {
        // A zero, negative or NaN span puts every point in column 0, so at most two points come
        // back.
        if (!(span > 0)) return 0;
        // With first 0, last 100 and 50 columns, x = 99.9 gives floor(49.95) = 49, x = 100 gives
        // 50 and is clamped to 49, and x = -5 is clamped to 0.
        const double place = std::floor((x - first) / span * columns);
        return static_cast<int>(std::clamp(place, 0.0, static_cast<double>(columns - 1)));
    };
    std::vector<ChartPoint> kept;
    kept.reserve(2 * static_cast<std::size_t>(columns));
    std::size_t k = 0;
    while (k < points.size()) {
        const int column = columnOf(points[k].x);
        std::size_t lowest = k;
        std::size_t highest = k;
        std::size_t end = k + 1;
        // Because the points are in x order, each column is one run of consecutive points; the
        // strict comparisons keep the earliest of equal values.
        for (; end < points.size() && columnOf(points[end].x) == column; ++end) {
            if (points[end].y < points[lowest].y) lowest = end;
            if (points[end].y > points[highest].y) highest = end;
        }
        // The lower index goes first so the kept points stay in x order; a run with one point, or
        // with all values equal, keeps a single point.
        kept.push_back(points[std::min(lowest, highest)]);
        if (lowest != highest) kept.push_back(points[std::max(lowest, highest)]);
        k = end;
    }
    return kept;
}

std::optional<std::size_t> nearestPoint(const std::vector<ChartPoint>& points, double x) {
    if (points.empty()) return std::nullopt;
    const auto after = std::lower_bound(points.begin(), points.end(), x,
                                        [](const ChartPoint& p, double v) { return p.x < v; });
    // A target at or before the first point gives 0, and one beyond the last gives the last index.
    if (after == points.begin()) return 0;
    if (after == points.end()) return points.size() - 1;
    const auto before = after - 1;
    // A target exactly halfway goes to the earlier point: with points at 10 and 20, x = 15 gives
    // the one at 10.
    const auto index = (x - before->x <= after->x - x) ? before : after;
    return static_cast<std::size_t>(index - points.begin());
}

PeriodBars periodBars(const FuelStatistics& statistics, bool byYear, BarFigure figure, double plotWidth) {
    const std::vector<PeriodFigures>& all = byYear ? statistics.years : statistics.months;
    std::size_t shown = all.size();
    if (!byYear) {
        // A width of 200 gives room for 50 bars, so 50 are fitting; a width of 10 gives 2.5 and
        // still 12; a width of 1000 gives 250, capped at 120. A NaN or infinite width counts as no
        // room.
        const double room = std::isfinite(plotWidth) ? std::max(plotWidth, 0.0) / kFewestPixelsPerBar : 0.0;
        const std::size_t fitting =
            std::max(kFewestMonthsDrawn, static_cast<std::size_t>(std::min(room, double(kMostMonthsDrawn))));
        shown = std::min({shown, kMostMonthsDrawn, fitting});
    }
    PeriodBars bars;
    // Only months are ever cut; every year is always shown.
    bars.cut = shown < all.size();
    // Months are in date order, so this keeps the latest `shown` ones.
    bars.periods.assign(all.end() - static_cast<std::ptrdiff_t>(shown), all.end());
    bars.values.reserve(shown);
    for (const PeriodFigures& period : bars.periods) {
        bars.values.push_back(figure == BarFigure::Amount ? period.amount : period.distance);
    }
    return bars;
}

bool pointsVisible(std::size_t pointCount, double plotWidth) {
    return static_cast<double>(pointCount) * kPixelsPerMarker <= plotWidth;
}

}  // namespace tankora
