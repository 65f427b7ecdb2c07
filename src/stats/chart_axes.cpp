/*
 * Works out the axes of the charts. timeAxisFor walks a ladder of calendar steps from fine to
 * coarse and keeps the first whose labels, built from the calendar, fit the plot width.
 * periodAxisLabels labels one bar per month or year by stride. valueAxisFor picks a step of 1, 2,
 * 2.5 or 5 times a power of ten and rounds the range outward to it. Label widths are estimated as
 * byte count times digit width, and both kinds of label pass the same labelsFit, spacedEnough and
 * dropCutAtRightEdge tests.
 */
#include "stats/chart_axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "text/date_text.h"
#include "text/number_text.h"

namespace tankora {
namespace {

const std::string kYearSuffix = "\xc4\xea";  // 年

// The chart pads each label by this much on either side, and neighbours need a gap.
constexpr double kLabelPadding = 8.0;
constexpr double kLabelGap = 8.0;
// A span shorter than this is widened around its middle, so one day stands inside the plot.
constexpr double kShortestSpanDays = 30.0;
// Far more labels than any screen holds; a step giving more is never built.
constexpr double kMostLabels = 200.0;
// Day labels ("03-15") name no year: they serve spans shorter than this.
constexpr double kLongestDaySpan = 180.0;

// days serves only to estimate how many labels a step gives and how far apart they stand; the
// labels themselves come from walking the calendar.
struct TimeStep {
    TimeUnit unit;
    int count;
    double days;  // about how long one step is
};
// Ordered from fine to coarse, so the first step that passes in timeAxisFor is the finest that
// fits.
constexpr std::array<TimeStep, 20> kTimeSteps = {{
    {TimeUnit::Days, 1, 1},          {TimeUnit::Days, 2, 2},           {TimeUnit::Days, 7, 7},
    {TimeUnit::Days, 14, 14},        {TimeUnit::Months, 1, 30.4},      {TimeUnit::Months, 2, 60.9},
    {TimeUnit::Months, 3, 91.3},     {TimeUnit::Months, 6, 182.6},     {TimeUnit::Years, 1, 365.2},
    {TimeUnit::Years, 2, 730.5},     {TimeUnit::Years, 5, 1826},       {TimeUnit::Years, 10, 3652},
    {TimeUnit::Years, 20, 7305},     {TimeUnit::Years, 50, 18262},     {TimeUnit::Years, 100, 36525},
    {TimeUnit::Years, 200, 73050},   {TimeUnit::Years, 500, 182625},   {TimeUnit::Years, 1000, 365250},
    {TimeUnit::Years, 2000, 730500}, {TimeUnit::Years, 5000, 1826250},
}};
constexpr std::array<int, 12> kYearStrides = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000};
constexpr std::array<int, 3> kMonthStrides = {1, 2, 3};

// The last two digits of value, negatives included: 2024 gives "24", and -3 gives "97".
std::string twoDigits(int value) {
    const int v = ((value % 100) + 100) % 100;
    return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

std::string yearText(int year) { return numberToText(static_cast<std::int32_t>(year)) + kYearSuffix; }
std::string monthText(int year, int month) { return twoDigits(year) + "-" + twoDigits(month); }
std::string dayText(int month, int day) { return twoDigits(month) + "-" + twoDigits(day); }

// GBK: a Chinese character is two bytes and two digits wide.
double labelWidth(const std::string& text, const LabelMetrics& metrics) {
    return static_cast<double>(text.size()) * metrics.digitWidth;
}

double widestOf(const std::vector<AxisLabel>& labels, const LabelMetrics& metrics) {
    double widest = 0.0;
    for (const AxisLabel& label : labels) widest = std::max(widest, labelWidth(label.text, metrics));
    return widest;
}

// Empty when dateFromFields rejects the fields, which ends the calendar walks in timeLabels.
std::optional<double> dayOf(int year, int month, int day) {
    DateTimeFields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    const std::optional<double> date = dateFromFields(fields);
    if (!date) return std::nullopt;
    return chartDay(*date);
}

// The step's boundaries inside [first, last], each with its label.
std::vector<AxisLabel> timeLabels(const TimeStep& step, double first, double last) {
    std::vector<AxisLabel> labels;
    if (step.unit == TimeUnit::Days) {
        // Multiples of count in chart days: with count 7 and first 100.5 the walk starts at
        // ceil(14.36)·7 = 105, then goes on to 112 and 119.
        for (double day = std::ceil(first / step.count) * step.count; day <= last; day += step.count) {
            const DateTimeFields fields = dateTimeFields(day);
            labels.push_back({day, dayText(fields.month, fields.day)});
        }
        return labels;
    }
    // Months and years: walk the calendar from the first date's year.
    const DateTimeFields start = dateTimeFields(first);
    if (step.unit == TimeUnit::Months) {
        int year = start.year;
        int month = start.month;
        while (true) {
            const std::optional<double> day = dayOf(year, month, 1);
            if (!day || *day > last) break;
            // Only months that open a stride counted from January get a label: count 3 labels
            // January, April, July and October. A month start before first is passed over.
            if (*day >= first && (month - 1) % step.count == 0)
                labels.push_back({*day, monthText(year, month)});
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        return labels;
    }
    // The walk stops at year 9999, or at the first year whose start lies past last or cannot be
    // made.
    for (int year = start.year; year <= 9999; ++year) {
        const std::optional<double> day = dayOf(year, 1, 1);
        if (!day || *day > last) break;
        if (*day >= first && year % step.count == 0) labels.push_back({*day, yearText(year)});
    }
    return labels;
}

// The chart leaves this much room right of the plot; a label standing out further is cut.
constexpr double kRoomRightOfPlot = 8.0;

// Drops the last label when its right half would stand out of the chart.
void dropCutAtRightEdge(std::vector<AxisLabel>& labels, double pixelsToEdge, double width) {
    // Only the last label is looked at: a width of 40 with 10 px to the edge gives 10 < 40/2 − 8 =
    // 12, so that label goes.
    if (!labels.empty() && pixelsToEdge < width / 2 - kRoomRightOfPlot) labels.pop_back();
}

// Adjacent labels `apart` pixels from centre to centre must not touch.
bool spacedEnough(double apart, double widest) { return apart >= widest + kLabelGap; }

// The decimals needed to print step exactly: 5 gives 0, 2.5 gives 1 and 0.25 gives 2. A step that
// no power up to 10^11 makes whole gets 12.
double nicePlaces(double step) {
    for (int places = 0; places < 12; ++places) {
        const double scaled = step * std::pow(10.0, places);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) return places;
    }
    return 12;
}

}  // namespace

double chartDay(double date) { return daysBetween(clampDate(date), 0.0); }

// The plot is split into count + 1 slots, and each slot less the padding must hold the widest
// label: 500 px and 4 labels give 100 − 8 = 92 px.
bool labelsFit(std::size_t count, double widest, double plotWidth) {
    if (count == 0) return true;
    return plotWidth / static_cast<double>(count + 1) - kLabelPadding >= widest;
}

TimeAxis timeAxisFor(double firstDate, double lastDate, double plotWidth, const LabelMetrics& metrics) {
    TimeAxis axis;
    double first = chartDay(firstDate);
    double last = chartDay(lastDate);
    if (last < first) std::swap(first, last);
    // Days 100 to 110 have middle 105 and become 90 to 120.
    if (last - first < kShortestSpanDays) {
        const double middle = (first + last) / 2;
        first = middle - kShortestSpanDays / 2;
        last = middle + kShortestSpanDays / 2;
    }
    axis.first = first;
    axis.last = last;
    const double span = last - first;
    // The widest label of each kind: "03-15", "24-03", "2024年".
    const double estimateWidth = 6 * metrics.digitWidth;
    for (const TimeStep& step : kTimeSteps) {
        const double estimate = span / step.days;
        if (step.unit == TimeUnit::Days && span > kLongestDaySpan) continue;
        // Steps giving too many labels, or labels too close even by the rough estimate, are
        // skipped without walking the calendar.
        if (estimate > kMostLabels ||
            !spacedEnough(plotWidth / std::max(estimate, 1.0), estimateWidth * 0.8)) {
            continue;
        }
        std::vector<AxisLabel> labels = timeLabels(step, first, last);
        const double widest = widestOf(labels, metrics);
        if (!labels.empty())
            dropCutAtRightEdge(labels, (last - labels.back().position) / span * plotWidth, widest);
        // Months and years are of uneven length, so this spacing comes from the step's mean length
        // in days.
        const double apart = step.days / span * plotWidth;
        if (!labelsFit(labels.size(), widest, plotWidth) || !spacedEnough(apart, widest)) continue;
        axis.unit = step.unit;
        axis.step = step.count;
        axis.labels = std::move(labels);
        return axis;
    }
    // No step fits: the axis keeps the coarsest step and has no labels.
    axis.unit = TimeUnit::Years;
    axis.step = kTimeSteps.back().count;
    return axis;  // too narrow for any label
}

std::vector<AxisLabel> periodAxisLabels(const std::vector<PeriodFigures>& periods, double plotWidth,
                                        const LabelMetrics& metrics) {
    if (periods.empty()) return {};
    // Label positions are bar indices. Bar k's centre lies at (k + 0.5)·perBar, so toEdge below is
    // the distance from the last labelled centre to the right end.
    const double perBar = plotWidth / static_cast<double>(periods.size());
    auto fits = [&](std::vector<AxisLabel>& labels) {
        const double widest = widestOf(labels, metrics);
        if (!labels.empty()) {
            const double toEdge =
                (static_cast<double>(periods.size()) - 0.5 - labels.back().position) * perBar;
            dropCutAtRightEdge(labels, toEdge, widest);
        }
        if (!labelsFit(labels.size(), widest, plotWidth)) return false;
        for (std::size_t k = 1; k < labels.size(); ++k) {
            if (!spacedEnough((labels[k].position - labels[k - 1].position) * perBar, widest)) return false;
        }
        return true;
    };
    // A front period with month 0 marks a chart of years, and the month strides are then passed
    // over.
    const bool months = periods.front().month != 0;
    if (months) {
        for (int stride : kMonthStrides) {
            std::vector<AxisLabel> labels;
            for (std::size_t k = 0; k < periods.size(); ++k) {
                if ((periods[k].month - 1) % stride == 0) {
                    labels.push_back({static_cast<double>(k), monthText(periods[k].year, periods[k].month)});
                }
            }
            if (!labels.empty() && fits(labels)) return labels;
        }
    }
    for (int stride : kYearStrides) {
        std::vector<AxisLabel> labels;
        for (std::size_t k = 0; k < periods.size(); ++k) {
            // A year's label stands at its first month; the first bar only when it opens its year.
            const bool firstOfYear = k == 0 ? periods[k].month <= 1 : periods[k - 1].year != periods[k].year;
            if (firstOfYear && periods[k].year % stride == 0) {
                labels.push_back({static_cast<double>(k), yearText(periods[k].year)});
            }
        }
        // An empty list fits, so a stride that labels no bar ends the search with no labels.
        if (fits(labels)) return labels;
    }
    return {};
}

ValueAxis valueAxisFor(double low, double high, bool fromZero, double plotHeight, double labelHeight) {
    // A NaN or infinite bound makes the range 0 to 0, which is widened below.
    if (!std::isfinite(low) || !std::isfinite(high)) low = high = 0.0;
    if (high < low) std::swap(low, high);
    if (fromZero) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    // A flat range is opened: 0 to 0 from zero becomes 0 to 1, and 5 to 5 becomes 4 to 6.
    if (high - low < 1e-9) {
        if (fromZero && low == 0.0) {
            high = low + 1;
        } else {
            low -= 1;
            high += 1;
        }
    }
    // Labels a little more than two lines apart.
    const int mostTicks =
        std::clamp(static_cast<int>(plotHeight / std::max(labelHeight * 2.2, 1.0)) + 1, 2, 11);
    // Take plotHeight 200 and labelHeight 14: they allow 200 / 30.8 → 6, plus one, so 7 ticks. A
    // range of 0 to 37 then gives rough 6.17 and power 1. Factors 1, 2, 2.5 and 5 are all too
    // small there, and at power 10 the step 10 makes 0 to 40 with 5 ticks and 0 decimals.
    const double rough = (high - low) / (mostTicks - 1);
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    ValueAxis axis;
    for (int attempt = 0; attempt < 40; ++attempt) {
        for (double factor : {1.0, 2.0, 2.5, 5.0}) {
            const double step = factor * power;
            if (step < rough * (1 - 1e-9)) continue;
            const double niceLow = std::floor(low / step + 1e-9) * step;
            const double niceHigh = std::ceil(high / step - 1e-9) * step;
            const long ticks = std::lround((niceHigh - niceLow) / step) + 1;
            // Rounding outward can add ticks beyond mostTicks; the next factor or power is tried
            // then.
            if (ticks > mostTicks) continue;
            axis.low = niceLow == 0.0 ? 0.0 : niceLow;  // never "-0"
            axis.high = niceHigh;
            axis.tickCount = static_cast<int>(std::max(2L, ticks));
            axis.decimals = static_cast<int>(nicePlaces(step));
            return axis;
        }
        power *= 10;
    }
    // Nothing fitted within 40 powers, so the raw range stays, and tickCount and decimals keep the
    // values ValueAxis starts them with.
    axis.low = low;
    axis.high = high;
    return axis;
}

// A printf format for the tick labels: 2 gives "%.2f", and decimals outside 0 to 12 are clamped.
std::string valueLabelFormat(int decimals) {
    return "%." + numberToText(static_cast<std::int32_t>(std::clamp(decimals, 0, 12))) + "f";
}

}  // namespace tankora
