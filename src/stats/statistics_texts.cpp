/*
 * Holds the GBK words and builds the texts shown in the statistics tables, chart tips and
 * command-line output. Numbers go through numberToText. figureText rounds to two places,
 * consumptionText also pads to two decimals, and an absent value becomes kNoFigure. Dates come
 * from dayKey and monthKey, zero-padded by padded, while periodName and monthName give the forms
 * for people. summaryFigures, periodTexts and intervalTexts return rows whose order matches their
 * title functions, so callers pair titles and texts by position.
 */
#include "stats/statistics_texts.h"

#include <algorithm>

#include "log/log_texts.h"
#include "text/date_text.h"
#include "text/number_text.h"

namespace tankora {

const std::string kDatesOutOfOrderNotice =
    "\xc8\xd5\xc6\xda\xcb\xb3\xd0\xf2\xd3\xd0\xcf\xc8\xba\xf3\xb5\xdf\xb5\xb9\xa3\xba\xb0\xb4\xd4\xc2\xa1"
    "\xa2\xb0\xb4\xc4\xea\xb5\xc4\xca\xfd\xd7\xd6\xd2\xc0\xc8\xd5\xc6\xda\xb9\xe9\xd7\xe9\xa3\xbb\xc2\xfa"
    "\xcf\xe4\xc7\xf8\xbc\xe4\xd2\xc0\xbc\xc7\xc2\xbc\xb5\xc4\xb4\xe6\xb7\xc5\xcb\xb3\xd0\xf2\xa1\xa3\xbf"
    "\xc9\xd4\xda\xbc\xc7\xc2\xbc\xc1\xd0\xb1\xed\xb5\xc4\xd3\xd2\xbc\xfc\xb2\xcb\xb5\xa5\xd6\xd0\xd1\xa1"
    "\xa1\xb0\xb0\xb4\xc8\xd5\xc6\xda\xd5\xfb\xc0\xed\xa1\xb1\xa3\xa8\xc3\xfc\xc1\xee\xd0\xd0\xa3\xba\x74"
    "\x61\x6e\x6b\x6f\x72\x61\x2d\x63\x6c\x69\x20\x73\x6f\x72\x74\xa3\xa9\xa1\xa3";
const std::string kNoFigure = "\xb2\xbb\xbf\xc9\xbc\xc6\xcb\xe3";  // 不可计算
// 无法读出记录文件中的全部记录（可能正被另一个程序写入），请稍后再试。
const std::string kEntriesUnreadable =
    "\xce\xde\xb7\xa8\xb6\xc1\xb3\xf6\xbc\xc7\xc2\xbc\xce\xc4\xbc\xfe\xd6\xd0\xb5\xc4\xc8\xab\xb2\xbf"
    "\xbc\xc7\xc2\xbc\xa3\xa8\xbf\xc9\xc4\xdc\xd5\xfd\xb1\xbb\xc1\xed\xd2\xbb\xb8\xf6\xb3\xcc\xd0\xf2"
    "\xd0\xb4\xc8\xeb\xa3\xa9\xa3\xac\xc7\xeb\xc9\xd4\xba\xf3\xd4\xd9\xca\xd4\xa1\xa3";
const std::string kByYearTitle = "\xb0\xb4\xc4\xea";     // 按年
const std::string kByMonthTitle = "\xb0\xb4\xd4\xc2";    // 按月
const std::string kIntervalsTitle = "\xc7\xf8\xbc\xe4";  // 区间

namespace {

const std::string kEntriesCaption = "\xbc\xc7\xc2\xbc\xcc\xf5\xca\xfd";    // 记录条数
const std::string kFullFillsCaption = "\xbc\xd3\xc2\xfa\xb4\xce\xca\xfd";  // 加满次数
const std::string kValidIntervalsCaption =
    "\xd3\xd0\xd0\xa7\xc2\xfa\xcf\xe4\xc7\xf8\xbc\xe4";  // 有效满箱区间
// 无效区间（里程≤0）
const std::string kInvalidIntervalsCaption =
    "\xce\xde\xd0\xa7\xc7\xf8\xbc\xe4\xa3\xa8\xc0\xef\xb3\xcc\xa1\xdc\x30\xa3\xa9";
const std::string kMissedIntervalsCaption = "\xc2\xa9\xbc\xc7\xc7\xf8\xbc\xe4";        // 漏记区间
const std::string kAverageConsumptionCaption = "\xc6\xbd\xbe\xf9\xd3\xcd\xba\xc4";     // 平均油耗
const std::string kBestCaption = "\xd7\xee\xb5\xcd\xd3\xcd\xba\xc4";                   // 最低油耗
const std::string kWorstCaption = "\xd7\xee\xb8\xdf\xd3\xcd\xba\xc4";                  // 最高油耗
const std::string kTotalLitresCaption = "\xd7\xdc\xbc\xd3\xd3\xcd\xc1\xbf";            // 总加油量
const std::string kTotalAmountCaption = "\xd7\xdc\xd3\xcd\xb7\xd1";                    // 总油费
const std::string kTotalDistanceCaption = "\xd7\xdc\xc0\xef\xb3\xcc";                  // 总里程
const std::string kAveragePriceCaption = "\xc6\xbd\xbe\xf9\xd3\xcd\xbc\xdb";           // 平均油价
const std::string kRecentCaption = "\xbd\xfc\x31\x32\xb8\xf6\xd4\xc2";                 // 近12个月
// Built by appending to kRecentCaption. This relies on kRecentCaption being initialised first,
// which holds because namespace-scope objects in one file are initialised in order of definition.
const std::string kRecentAmountCaption = kRecentCaption + "\xd3\xcd\xb7\xd1";          // 近12个月油费
const std::string kRecentDistanceCaption = kRecentCaption + "\xc0\xef\xb3\xcc";        // 近12个月里程
const std::string kRecentLitresCaption = kRecentCaption + "\xbc\xd3\xd3\xcd\xc1\xbf";  // 近12个月加油量
// 近12个月每百公里油费
const std::string kRecentCostCaption = kRecentCaption + "\xc3\xbf\xb0\xd9\xb9\xab\xc0\xef\xd3\xcd\xb7\xd1";

const std::string kTipSeparator = "\xa3\xba";  // ：

const std::string kTimesUnit = "\xb4\xce";                                                  // 次
const std::string kCountUnit = "\xb8\xf6";                                                  // 个
const std::string kEntryUnit = "\xcc\xf5";                                                  // 条
const std::string kPricePerLitreUnit = "\xd4\xaa\x2f\xc9\xfd";                              // 元/升
const std::string kCostPer100KmUnit = "\xd4\xaa\x2f\xb0\xd9\xb9\xab\xc0\xef";               // 元/百公里
const std::string kYear = "\xc4\xea";                                                       // 年
const std::string kMonth = "\xd4\xc2";                                                      // 月
const std::string kUntil = "\xd6\xc1";                                                      // 至
const std::string kMonthTitle = "\xd4\xc2\xb7\xdd";                                         // 月份
const std::string kYearTitle = "\xc4\xea\xb7\xdd";                                          // 年份
const std::string kLitresTitle = "\xbc\xd3\xd3\xcd\xc1\xbf";                                // 加油量
const std::string kAmountTitle = "\xd3\xcd\xb7\xd1";                                        // 油费
const std::string kDistanceTitle = "\xc0\xef\xb3\xcc";                                      // 里程
const std::string kFromTitle = "\xb4\xd3";                                                  // 从
const std::string kToTitle = "\xb5\xbd";                                                    // 到
const std::string kConsumptionTitle = "\xd3\xcd\xba\xc4";                                   // 油耗
const std::string kRemarkTitle = "\xcb\xb5\xc3\xf7";                                        // 说明
const std::string kMissedFillText = "\xc2\xa9\xbc\xc7";                                     // 漏记
const std::string kNoDistanceText = "\xc0\xef\xb3\xcc\xa1\xdc\x30";                         // 里程≤0
const std::string kUnusableValueText = "\xca\xfd\xd6\xb5\xce\xde\xb7\xa8\xca\xb9\xd3\xc3";  // 数值无法使用

// Counts go through the double overload of numberToText, the same writer the figures use.
std::string count(std::size_t n) { return numberToText(static_cast<double>(n)); }

std::string withUnitInBrackets(const std::string& title, const std::string& unit) {
    return title + "(" + unit + ")";
}

// Left-pads with zeros up to width: padded(3, 2) gives "03" and padded(2025, 4) gives "2025". A
// text already as long as width or longer is kept whole.
std::string padded(int value, int width) {
    std::string digits = numberToText(static_cast<std::int32_t>(value));
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

std::string monthName(int year, int month) {
    return numberToText(static_cast<std::int32_t>(year)) + kYear +
           numberToText(static_cast<std::int32_t>(month)) + kMonth;
}

}  // namespace

// Rounding comes before formatting, so the text carries only what roundTo(value, 2) leaves.
std::string figureText(double value) { return numberToText(roundTo(value, 2)); }

// An absent figure shows kNoFigure rather than a number.
std::string figureText(const std::optional<double>& value) { return value ? figureText(*value) : kNoFigure; }

std::string consumptionText(const std::optional<double>& value) {
    if (!value) return kNoFigure;
    std::string text = figureText(*value);
    // Plain decimals only; a text with an exponent or without digits stays as it is.
    if (text.find_first_not_of("-0123456789.") != std::string::npos) return text;
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return text + ".00";
    // Pads the fraction to two digits: "7.2" has one digit after the point, so one '0' is added to
    // give "7.20". The min keeps the subtraction from wrapping when more than two digits follow
    // the point, in which case nothing is added.
    return text.append(2 - std::min<std::size_t>(2, text.size() - point - 1), '0');
}

namespace {

std::string unitOf(ChartValue kind) {
    switch (kind) {
        case ChartValue::Consumption:
            return kConsumptionUnit;
        case ChartValue::Price:
            return kPricePerLitreUnit;
        case ChartValue::Amount:
            return kYuanUnit;
        case ChartValue::Distance:
            return kKilometreUnit;
    }
    // A value outside the four enumerators gives an empty unit.
    return std::string();
}

std::string valueWithUnit(double value, ChartValue kind) {
    // Consumption keeps its two decimals through consumptionText, while the other kinds use
    // figureText. A space separates the number from the unit.
    const std::string number = kind == ChartValue::Consumption ? consumptionText(value) : figureText(value);
    return number + " " + unitOf(kind);
}

}  // namespace

std::string pointTipText(double date, double value, ChartValue kind) {
    // The day from dayKey, then kTipSeparator, then the value with its unit.
    return dayKey(date) + kTipSeparator + valueWithUnit(value, kind);
}

std::string barTipText(const PeriodFigures& period, double value, ChartValue kind) {
    return periodName(period) + kTipSeparator + valueWithUnit(value, kind);
}

std::string dayKey(double dateTime) {
    const DateTimeFields day = dateTimeFields(dateTime);
    // The day is zero-padded like the month, so 7 March 2025 gives "2025-03-07".
    return monthKey(day.year, day.month) + "-" + padded(day.day, 2);
}

// Year padded to 4 digits and month to 2: (2025, 3) gives "2025-03".
std::string monthKey(int year, int month) { return padded(year, 4) + "-" + padded(month, 2); }

std::string periodName(const PeriodFigures& period) {
    // Same rule as the JSON rows: month 0 names the year alone, and any other month names the year
    // and month.
    if (period.month == 0) return numberToText(static_cast<std::int32_t>(period.year)) + kYear;
    return monthName(period.year, period.month);
}

// The list order is the order in which rows appear. Counts use count, consumption figures use
// consumptionText so they keep two decimals, and the other figures use figureText. The
// last-twelve-months row has an empty unit because its value is a range of months joined by
// kUntil.
std::vector<StatisticsFigure> summaryFigures(const FuelStatistics& s) {
    const RecentFigures& recent = s.lastTwelveMonths;
    return {
        {kEntriesCaption, count(s.entries), kEntryUnit},
        {kFullFillsCaption, count(s.fullFills), kTimesUnit},
        {kValidIntervalsCaption, count(s.validIntervals), kCountUnit},
        {kInvalidIntervalsCaption, count(s.invalidIntervals), kCountUnit},
        {kMissedIntervalsCaption, count(s.missedIntervals), kCountUnit},
        {kAverageConsumptionCaption, consumptionText(s.averageConsumption), kConsumptionUnit},
        {kBestCaption, consumptionText(bestConsumption(s)), kConsumptionUnit},
        {kWorstCaption, consumptionText(worstConsumption(s)), kConsumptionUnit},
        {kTotalLitresCaption, figureText(s.totalLitres), kLitreUnit},
        {kTotalAmountCaption, figureText(s.totalAmount), kYuanUnit},
        {kTotalDistanceCaption, figureText(s.totalDistance), kKilometreUnit},
        {kAveragePriceCaption, figureText(s.averagePrice), kPricePerLitreUnit},
        {kRecentCaption,
         monthName(recent.firstYear, recent.firstMonth) + kUntil +
             monthName(recent.lastYear, recent.lastMonth),
         ""},
        {kRecentAmountCaption, figureText(recent.amount), kYuanUnit},
        {kRecentDistanceCaption, figureText(recent.distance), kKilometreUnit},
        {kRecentLitresCaption, figureText(recent.litres), kLitreUnit},
        {kRecentCostCaption, figureText(recent.costPer100Km), kCostPer100KmUnit},
    };
}

// The five titles line up with the five texts of periodTexts. months picks the month or year title
// for the first column.
std::vector<std::string> periodTitles(bool months) {
    return {months ? kMonthTitle : kYearTitle, withUnitInBrackets(kLitresTitle, kLitreUnit),
            withUnitInBrackets(kAmountTitle, kYuanUnit), withUnitInBrackets(kDistanceTitle, kKilometreUnit),
            withUnitInBrackets(kAveragePriceCaption, kPricePerLitreUnit)};
}

std::vector<std::string> periodTexts(const PeriodFigures& period) {
    return {periodName(period), figureText(period.litres), figureText(period.amount),
            figureText(period.distance), figureText(period.averagePrice)};
}

std::vector<std::string> intervalTitles() {
    return {kFromTitle,
            kToTitle,
            withUnitInBrackets(kDistanceTitle, kKilometreUnit),
            withUnitInBrackets(kLitresTitle, kLitreUnit),
            withUnitInBrackets(kConsumptionTitle, kConsumptionUnit),
            kRemarkTitle};
}

std::vector<std::string> intervalTexts(const FullToFullInterval& interval) {
    // consumption is only taken for a valid interval, so an interval left out shows kNoFigure in
    // that column and its problem text in the last one.
    const std::optional<double> consumption =
        interval.valid ? std::optional<double>(interval.consumption) : std::nullopt;
    return {dayKey(interval.fromDate),   dayKey(interval.date),        figureText(interval.distance),
            figureText(interval.litres), consumptionText(consumption), intervalProblemText(interval.problem)};
}

// Shared by the table's remark column and the JSON remark. None, or any value outside the enum,
// gives an empty text.
std::string intervalProblemText(IntervalProblem problem) {
    switch (problem) {
        case IntervalProblem::MissedFill:
            return kMissedFillText;
        case IntervalProblem::NoDistance:
            return kNoDistanceText;
        case IntervalProblem::UnusableValue:
            return kUnusableValueText;
        case IntervalProblem::None:
            break;
    }
    return std::string();
}

}  // namespace tankora
