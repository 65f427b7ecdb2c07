// The figures as texts (GBK): the rows the statistics window's tables show and
// `tankora-cli stats` prints, so both say the same.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stats/fuel_statistics.h"
#include "store/fuel_log_store.h"

namespace tankora {

struct StatisticsFigure {
    std::string caption;
    std::string value;
    std::string unit;
};

// "日期顺序有先后颠倒：按月、按年的数字依日期归组；满箱区间依记录的存放顺序。可在记录列表的
// 右键菜单中选“按日期整理”（命令行：tankora-cli sort）。"
extern const std::string kDatesOutOfOrderNotice;
// "不可计算", what an absent figure shows (the list's word for a missing estimate).
extern const std::string kNoFigure;

// A figure rounded to 2 places; an absent one is kNoFigure.
std::string figureText(double value);
std::string figureText(const std::optional<double>& value);
// A consumption with its 2 places always written: "7.20"; an absent one is kNoFigure.
std::string consumptionText(const std::optional<double>& value);

// Why the entries could not be read, when the log opened but one of its records could not
// be read (an open that failed has its words in log/log_failure_text.h).
extern const std::string kEntriesUnreadable;

// The value under the mouse: "2025-01-05：8.75 升/百公里", "2025年1月：610 元".
enum class ChartValue { Consumption, Price, Amount, Distance };
std::string pointTipText(double date, double value, ChartValue kind);
std::string barTipText(const PeriodFigures& period, double value, ChartValue kind);

// "2025-03-07", a day as file names carry it.
std::string dayKey(double dateTime);
// "2025-03", the month's key in the JSON; "2025年3月" and "2025年" for people.
std::string monthKey(int year, int month);
std::string periodName(const PeriodFigures& period);

// Counts, consumption, totals and the last twelve months, each with its unit.
std::vector<StatisticsFigure> summaryFigures(const FuelStatistics& statistics);

// A month's or year's row: name, litres, amount, distance, average price.
std::vector<std::string> periodTitles(bool months);  // units in brackets
std::vector<std::string> periodTexts(const PeriodFigures& period);

// A full-to-full interval's row: from, to (days), distance, litres, consumption and, for
// an interval left out of the figures, why (漏记, 里程≤0, 数值无法使用).
std::vector<std::string> intervalTitles();  // units in brackets
std::vector<std::string> intervalTexts(const FullToFullInterval& interval);
// Empty for an interval that counts.
std::string intervalProblemText(IntervalProblem problem);
// "区间", the title of the intervals' table.
extern const std::string kIntervalsTitle;

// "按年" and "按月", the titles of the tables per year and per month.
extern const std::string kByYearTitle;
extern const std::string kByMonthTitle;

}  // namespace tankora
