// What the statistics charts draw: the points of the two charts over time, the bars of
// the two charts per month or year, and a line thinned to what the plot can show.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "stats/fuel_statistics.h"

namespace tankora {

// A point over time: x in chart days (chartDay), y the value, and the entry's date.
struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
    double date = 0.0;
    bool operator==(const ChartPoint&) const = default;
};

// The valid full-to-full intervals by their closing date (stored order among equal
// dates), with their consumption; the invalid ones are left out.
std::vector<ChartPoint> consumptionPoints(const FuelStatistics& statistics);
// Every entry's price per litre, by date.
std::vector<ChartPoint> pricePoints(const FuelStatistics& statistics);

// At most two points per pixel column of a plot `columns` wide spanning [first, last]:
// each column's lowest and highest point, in their order, so the line drawn through
// them covers the same pixels. Points must be in x order; outside the span they count
// to the nearest edge column.
std::vector<ChartPoint> reduceToPixelColumns(const std::vector<ChartPoint>& points, double first, double last,
                                             int columns);

// The point nearest to x (points in x order), for the value under the mouse.
std::optional<std::size_t> nearestPoint(const std::vector<ChartPoint>& points, double x);

// A month's bars stop being visible below this many pixels each; ten years at most.
inline constexpr std::size_t kMostMonthsDrawn = 120;
inline constexpr double kFewestPixelsPerBar = 4.0;

enum class BarFigure { Amount, Distance };

// The bars of one chart: every year, or the latest months that keep each bar visible
// on a plot `plotWidth` pixels wide (never more than kMostMonthsDrawn, never fewer than
// twelve); `cut` when older months were left out.
struct PeriodBars {
    std::vector<PeriodFigures> periods;
    std::vector<double> values;
    bool cut = false;
};
PeriodBars periodBars(const FuelStatistics& statistics, bool byYear, BarFigure figure, double plotWidth);

// Markers on a line's points help while there is room between them.
bool pointsVisible(std::size_t pointCount, double plotWidth);

}  // namespace tankora
