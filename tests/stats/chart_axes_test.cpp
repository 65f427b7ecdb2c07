/*
 * Tests the axis builders. timeAxisFor turns a day span and plot width into a unit, step and dated
 * labels. periodAxisLabels thins month or year bars down to the labels that fit. valueAxisFor
 * widens a value range to round ticks, and valueLabelFormat gives the printf format those ticks
 * are written with. Two helpers apply the same checks to every result: allOfShape checks each
 * label's form, and expectWhole checks that labels fit and don't overlap, measured as one fixed
 * digit width per byte. Each table case runs under SCOPED_TRACE, so a failure names its case.
 */
#include "stats/chart_axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "stats/stats_fixtures.h"
#include "text/date_text.h"

namespace tankora::testing {
namespace {

// Appended to every year label; allOfShape and expectWhole both count bytes, so this suffix adds
// two letters to the shape and two digit widths to a label's width.
const std::string kYearMark = "\xc4\xea";  // 年
// expectWhole charges this width for every byte of a label, so "24-01" measures 5 × 7 = 35 pixels.
const LabelMetrics kMetrics{7.0};          // an 11-pixel face: digits 7 pixels wide

// True for an empty list, since no label can fail; otherwise each label must match the shape byte
// for byte, so "24-01" matches "99-99" but "2024-1" fails on length alone.
bool allOfShape(const std::vector<AxisLabel>& labels, const std::string& shape) {
    // Shape letters: 9 a digit, anything else itself.
    for (const AxisLabel& label : labels) {
        // The length test comes first, so the indexing below never runs past the end of the text.
        if (label.text.size() != shape.size()) return false;
        for (std::size_t k = 0; k < shape.size(); ++k) {
            const char c = label.text[k];
            if (shape[k] == '9' ? (c < '0' || c > '9') : c != shape[k]) return false;
        }
    }
    return true;
}

// Every label whole: each within its share of the axis and clear of its neighbours.
void expectWhole(const std::vector<AxisLabel>& labels, double first, double last, double plotWidth) {
    // Width of the longest label in pixels; every label is then held to this one width, both for
    // fitting and for spacing.
    double widest = 0;
    for (const AxisLabel& label : labels) widest = std::max(widest, label.text.size() * kMetrics.digitWidth);
    // Uses the library's own fit rule with the count and the widest width, so the test agrees with
    // the choice the builder made.
    EXPECT_TRUE(labelsFit(labels.size(), widest, plotWidth));
    for (std::size_t k = 1; k < labels.size(); ++k) {
        // Turns the gap between neighbouring positions from axis units into pixels. For example,
        // positions 0 and 30 on a 0..120 axis 600 pixels wide are 150 pixels apart.
        const double apart = (labels[k].position - labels[k - 1].position) / (last - first) * plotWidth;
        EXPECT_GE(apart, widest) << labels[k].text;
    }
    for (const AxisLabel& label : labels) {
        EXPECT_GE(label.position, first);
        EXPECT_LE(label.position, last);
    }
}

// Each span should get the unit that suits it. "One day" has first equal to last, a zero span the
// builder must widen on its own.
TEST(ChartAxes, TimeAxisFormatPickedBySpanWithWholeLabels) {
    struct Case {
        const char* name;
        double first, last, plotWidth;
        TimeUnit unit;
        std::string shape;  // of every label
    };
    const double jan2024 = 45292;  // 2024-01-01
    const std::vector<Case> cases = {
        {"one day", jan2024 + 10, jan2024 + 10, 300, TimeUnit::Days, "99-99"},
        {"three fills in three weeks", jan2024, jan2024 + 21, 300, TimeUnit::Days, "99-99"},
        {"four months", jan2024, jan2024 + 120, 600, TimeUnit::Days, "99-99"},
        {"a year at the opening size", jan2024, jan2024 + 365, 300, TimeUnit::Months, "99-99"},
        {"a year, wide", jan2024, jan2024 + 365, 1500, TimeUnit::Months, "99-99"},
        {"three years", jan2024 - 2 * 365, jan2024 + 365, 300, TimeUnit::Years, "9999" + kYearMark},
        {"eleven years", jan2024 - 10 * 365, jan2024 + 365, 300, TimeUnit::Years, "9999" + kYearMark},
        {"27 years", jan2024 - 26 * 365, jan2024 + 365, 300, TimeUnit::Years, "9999" + kYearMark},
        {"the whole calendar", kFirstValidDate, kLastValidDate, 300, TimeUnit::Years, "9999" + kYearMark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimeAxis axis = timeAxisFor(c.first, c.last, c.plotWidth, kMetrics);
        EXPECT_EQ(axis.unit, c.unit);
        // Between two and twelve labels, whatever the span or width.
        EXPECT_GE(axis.labels.size(), 2u);
        EXPECT_LE(axis.labels.size(), 12u);
        EXPECT_TRUE(allOfShape(axis.labels, c.shape)) << axis.labels.front().text;
        // The axis may reach past the data but must cover it. The data days go through chartDay
        // because the axis bounds are in chart days.
        EXPECT_LE(axis.first, chartDay(c.first));
        EXPECT_GE(axis.last, chartDay(c.last));
        // Spacing is measured against the axis bounds, since labels are placed along the axis and
        // not along the data span.
        expectWhole(axis.labels, axis.first, axis.last, c.plotWidth);
    }
}

TEST(ChartAxes, TimeLabelTexts) {
    const double jan2024 = 45292;  // 2024-01-01
    // A year: a tick every few months, on the first of the month.
    const TimeAxis year = timeAxisFor(jan2024, jan2024 + 366, 300, kMetrics);
    ASSERT_FALSE(year.labels.empty());
    EXPECT_EQ(year.labels.front().text, "24-01");
    EXPECT_EQ(year.labels.front().position, chartDay(jan2024));
    // Three months per step gives the January label and then April.
    EXPECT_EQ(year.step, 3);
    EXPECT_EQ(year.labels[1].text, "24-04");
    // A span under a month is widened around its middle and labelled by day.
    const TimeAxis days = timeAxisFor(jan2024 + 10, jan2024 + 12, 300, kMetrics);
    // The 2-day span has its middle at jan2024 + 11, so 30 days centred there run from jan2024 − 4
    // to jan2024 + 26.
    EXPECT_DOUBLE_EQ(days.last - days.first, 30);
    EXPECT_EQ(days.labels.front().text.substr(0, 3), "12-");  // starts in December 2023
    // Years: "2015年" and so on, every fifth year where fewer would crowd.
    const TimeAxis years = timeAxisFor(jan2024 - 10 * 365.25, jan2024 + 365, 300, kMetrics);
    // About eleven years at 300 pixels, six bytes (42 pixels) per label: every fifth year is the
    // step expected here.
    EXPECT_EQ(years.step, 5);
    EXPECT_EQ(years.labels.front().text, "2015" + kYearMark);
    // Dates before 1899-12-30 run left to right as well.
    const TimeAxis old = timeAxisFor(-36525, -30000, 300, kMetrics);
    EXPECT_TRUE(allOfShape(old.labels, "9999" + kYearMark));
    EXPECT_EQ(old.labels.front().text.substr(0, 2), "18");
}

TEST(ChartAxes, PeriodLabelsMonthsThenYears) {
    auto months = [](int firstYear, int firstMonth, int count) {
        std::vector<PeriodFigures> periods;
        for (int k = 0; k < count; ++k) {
            PeriodFigures p;
            // Rolls the month over into the next year: with firstMonth 12 and k = 1, (11 + 1) / 12
            // adds one year, and 12 % 12 + 1 gives month 1.
            p.year = firstYear + (firstMonth - 1 + k) / 12;
            p.month = (firstMonth - 1 + k) % 12 + 1;
            periods.push_back(p);
        }
        return periods;
    };
    auto years = [](int first, int count) {
        // Year periods leave month at its default; only the year is set.
        std::vector<PeriodFigures> periods(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) periods[static_cast<std::size_t>(k)].year = first + k;
        return periods;
    };
    struct Case {
        const char* name;
        std::vector<PeriodFigures> periods;
        double plotWidth;
        std::vector<std::string> texts;
    };
    const std::string y = kYearMark;
    // With 120 months at 330 pixels the labels become years, every other one, and each sits on the
    // January bar of its year.
    const std::vector<Case> cases = {
        {"one month", months(2026, 11, 1), 300, {"26-11"}},
        {"three months", months(2024, 12, 3), 300, {"24-12", "25-01", "25-02"}},
        {"a year: every other month",
         months(2026, 1, 12),
         330,
         {"26-01", "26-03", "26-05", "26-07", "26-09", "26-11"}},
        {"ten years: every other year",
         months(2016, 12, 120),
         330,
         {"2018" + y, "2020" + y, "2022" + y, "2024" + y, "2026" + y}},
        {"three years", years(2024, 3), 300, {"2024" + y, "2025" + y, "2026" + y}},
        {"twenty years", years(2000, 20), 300, {"2000" + y, "2005" + y, "2010" + y, "2015" + y}},
        {"none", {}, 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AxisLabel> labels = periodAxisLabels(c.periods, c.plotWidth, kMetrics);
        std::vector<std::string> texts;
        for (const AxisLabel& label : labels) texts.push_back(label.text);
        EXPECT_EQ(texts, c.texts);
        // Bar k is centred on index k, so the axis runs half a bar past each end: −0.5 to count −
        // 0.5.
        if (!c.periods.empty()) expectWhole(labels, -0.5, c.periods.size() - 0.5, c.plotWidth);
    }
    // A label stands under its bar: the first month of its year.
    const std::vector<AxisLabel> tenYears = periodAxisLabels(months(2016, 12, 120), 330, kMetrics);
    // Index 0 is December 2016, so index 13 is January 2018, the first labelled year with every
    // other year shown.
    EXPECT_EQ(tenYears.front().position, 13);  // January 2018
}

TEST(ChartAxes, ValueAxesAreNiceAndWrittenPlainly) {
    struct Case {
        double low, high;
        bool fromZero;
        double plotHeight;
        // Filled in the order low, high, tickCount, decimals, as the checks below read them.
        ValueAxis expected;
    };
    const std::vector<Case> cases = {
        {0, 31234, true, 250, {0, 35000, 8, 0}},      // the yearly money that read "3e+04"
        {6.8, 8.9, false, 250, {6.5, 9, 6, 1}},       // consumption
        {7.5, 7.5, false, 250, {6.5, 8.5, 9, 2}},     // one interval
        {0, 0, true, 250, {0, 1, 6, 1}},              // nothing but zeros
        {-200, 1500, true, 250, {-250, 1500, 8, 0}},  // a backward reading
        {6.52, 7.48, false, 80, {6.5, 7.5, 3, 1}},    // a low plot has few ticks
        {0, 1e15, true, 250, {0, 1e15, 6, 0}},        // the largest usable value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        const ValueAxis axis = valueAxisFor(c.low, c.high, c.fromZero, c.plotHeight, 14);
        EXPECT_DOUBLE_EQ(axis.low, c.expected.low);
        EXPECT_DOUBLE_EQ(axis.high, c.expected.high);
        EXPECT_EQ(axis.tickCount, c.expected.tickCount);
        EXPECT_EQ(axis.decimals, c.expected.decimals);
        // Whatever rounding is done, the axis must still cover the input range.
        EXPECT_LE(axis.low, c.low);
        EXPECT_GE(axis.high, c.high);
        // Every tick's label as the axis writes it: plain digits, never an exponent.
        const std::string format = valueLabelFormat(axis.decimals);
        for (int k = 0; k < axis.tickCount; ++k) {
            // Tick k lies evenly between the bounds. In the first case, 0..35000 with 8 ticks
            // gives steps of 5000.
            const double value = axis.low + (axis.high - axis.low) * k / (axis.tickCount - 1);
            char text[64];
            std::snprintf(text, sizeof text, format.c_str(), value);
            // Any character other than a sign, a digit or a point, such as the "e" of an exponent,
            // fails here.
            EXPECT_EQ(std::string(text).find_first_not_of("-0123456789."), std::string::npos) << text;
        }
    }
    EXPECT_EQ(valueLabelFormat(0), "%.0f");
    EXPECT_EQ(valueLabelFormat(2), "%.2f");
    // A NaN and an infinite bound must still give an axis with low below high.
    const ValueAxis absurd = valueAxisFor(std::nan(""), HUGE_VAL, false, 250, 14);
    EXPECT_LT(absurd.low, absurd.high);
}

}  // namespace
}  // namespace tankora::testing
