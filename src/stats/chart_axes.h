// The axes of the statistics charts: range, ticks and label texts, chosen so that every
// label stands whole at the plot's width and every number is written plainly.
#pragma once

#include <string>
#include <vector>

#include "stats/fuel_statistics.h"

namespace tankora {

// What the window measures of its axis font, in pixels. Labels are digits, '-' and 年;
// a Chinese character is as wide as two digits.
struct LabelMetrics {
    double digitWidth = 7.0;
};

// A label (GBK) at a place on the axis: a chart day, or a bar's index.
struct AxisLabel {
    double position = 0.0;
    std::string text;
    bool operator==(const AxisLabel&) const = default;
};

// A date-time as the charts place it: days on the linear scale, clamped into the dates
// the log can hold, so that dates before 1899-12-30 still run left to right.
double chartDay(double date);

enum class TimeUnit { Days, Months, Years };

// The time axis under the consumption and price charts. Ticks fall on calendar
// boundaries: every `step` days ("03-15"), months ("24-03") or years ("2024年").
struct TimeAxis {
    double first = 0.0;  // chart days at the plot's edges
    double last = 0.0;
    TimeUnit unit = TimeUnit::Months;
    int step = 1;
    std::vector<AxisLabel> labels;
};
TimeAxis timeAxisFor(double firstDate, double lastDate, double plotWidth, const LabelMetrics& metrics);

// The labels under bars standing at 0 .. n-1, one per period: every month or every few
// ("24-03") while they fit, else the years ("2024年") at their first month, every year
// or every few.
std::vector<AxisLabel> periodAxisLabels(const std::vector<PeriodFigures>& periods, double plotWidth,
                                        const LabelMetrics& metrics);

// A value axis: a nice range holding [low, high] (and 0 when asked), ticks at steps of
// 1, 2, 2.5 or 5 times a power of ten, as many as the plot's height has room for, and
// the decimals that step needs.
struct ValueAxis {
    double low = 0.0;
    double high = 1.0;
    int tickCount = 2;
    int decimals = 0;
    bool operator==(const ValueAxis&) const = default;
};
ValueAxis valueAxisFor(double low, double high, bool fromZero, double plotHeight, double labelHeight);
// "%.1f": the format the axis writes its labels with, never an exponent.
std::string valueLabelFormat(int decimals);

// True when `count` labels of which the widest is `widest` pixels all stand whole on an
// axis `plotWidth` pixels long: the chart gives each label an equal share of the axis.
bool labelsFit(std::size_t count, double widest, double plotWidth);

}  // namespace tankora
