/*
 * Builds the two JSON texts the command line prints from a FuelStatistics. statisticsJson fills
 * one object with counts, consumption figures, totals, the last-twelve-months block and the
 * per-year and per-month arrays. intervalsJson gives an array with one object per full-to-full
 * interval. Both go through the figure helpers, so an absent optional becomes null, and both
 * finish with jsonText plus a newline. Dates use monthKey and dayKey from statistics_texts, so the
 * JSON and the printed tables share one date form.
 */
#include "stats/statistics_json.h"

#include <nlohmann/json.hpp>

#include "stats/json_text.h"
#include "stats/statistics_texts.h"
#include "text/gbk_codec.h"

namespace tankora {
namespace {

using nlohmann::json;

json figure(double value) { return value; }
// An empty optional becomes JSON null rather than 0, so a figure that could not be computed stays
// apart from a real zero.
json figure(const std::optional<double>& value) { return value ? figure(*value) : json(nullptr); }

// Problem::None falls out of the switch to null, so an interval that counts has "problem": null.
json problemKey(IntervalProblem problem) {
    switch (problem) {
        case IntervalProblem::MissedFill:
            return "missed_fill";
        case IntervalProblem::NoDistance:
            return "no_distance";
        case IntervalProblem::UnusableValue:
            return "unusable_value";
        case IntervalProblem::None:
            break;
    }
    return nullptr;
}

json periodObject(const PeriodFigures& period) {
    json object = json::object();
    // A month of 0 marks a per-year row, which gets a numeric "year". A month row gets "month" as
    // text instead: year 2025, month 3 gives "2025-03".
    if (period.month == 0) {
        object["year"] = period.year;
    } else {
        object["month"] = monthKey(period.year, period.month);
    }
    object["entries"] = period.entries;
    object["litres"] = figure(period.litres);
    object["amount"] = figure(period.amount);
    object["distance"] = figure(period.distance);
    object["average_price"] = figure(period.averagePrice);
    return object;
}

json periodArray(const std::vector<PeriodFigures>& periods) {
    json array = json::array();
    for (const PeriodFigures& period : periods) array.push_back(periodObject(period));
    return array;
}

}  // namespace

std::string statisticsJson(const FuelStatistics& s) {
    const RecentFigures& recent = s.lastTwelveMonths;
    json recentObject = json::object();
    recentObject["from"] = monthKey(recent.firstYear, recent.firstMonth);
    recentObject["to"] = monthKey(recent.lastYear, recent.lastMonth);
    recentObject["amount"] = figure(recent.amount);
    recentObject["distance"] = figure(recent.distance);
    recentObject["litres"] = figure(recent.litres);
    recentObject["cost_per_100km"] = figure(recent.costPer100Km);

    json object = json::object();
    object["entries"] = s.entries;
    object["full_fills"] = s.fullFills;
    object["full_to_full_intervals"] = s.validIntervals;
    object["invalid_intervals"] = s.invalidIntervals;
    object["missed_intervals"] = s.missedIntervals;
    object["average_consumption"] = figure(s.averageConsumption);
    object["best_consumption"] = figure(bestConsumption(s));
    object["worst_consumption"] = figure(worstConsumption(s));
    object["total_litres"] = figure(s.totalLitres);
    object["total_amount"] = figure(s.totalAmount);
    object["total_distance"] = figure(s.totalDistance);
    object["average_price"] = figure(s.averagePrice);
    object["dates_out_of_order"] = s.datesOutOfOrder;
    object["last_12_months"] = std::move(recentObject);
    object["years"] = periodArray(s.years);
    object["months"] = periodArray(s.months);
    return jsonText(object) + "\n";
}

std::string intervalsJson(const FuelStatistics& s) {
    json array = json::array();
    for (const FullToFullInterval& interval : s.intervals) {
        json object = json::object();
        object["from"] = dayKey(interval.fromDate);
        object["to"] = dayKey(interval.date);
        // Entry indexes are held from 0 but written from 1, so firstEntry 0 appears as from_entry
        // 1.
        object["from_entry"] = interval.firstEntry + 1;
        object["to_entry"] = interval.lastEntry + 1;
        object["distance"] = figure(interval.distance);
        object["litres"] = figure(interval.litres);
        // An interval left out of the figures gets a null consumption whatever its consumption
        // field holds.
        object["consumption"] = interval.valid ? figure(interval.consumption) : json(nullptr);
        object["problem"] = problemKey(interval.problem);
        // intervalProblemText returns GBK, so it is converted to UTF-8 for the JSON. The remark is
        // empty for an interval without a problem.
        object["remark"] = gbkToUtf8(intervalProblemText(interval.problem));
        array.push_back(std::move(object));
    }
    return jsonText(array) + "\n";
}

}  // namespace tankora
