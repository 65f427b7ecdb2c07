#include "stats/statistics_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "log/log_failure_text.h"
#include "stats/statistics_json.h"
#include "stats/stats_fixtures.h"

namespace tankora::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kPer100Km = "\xc9\xfd\x2f\xb0\xd9\xb9\xab\xc0\xef";        // 升/百公里
const std::string kAverageConsumption = "\xc6\xbd\xbe\xf9\xd3\xcd\xba\xc4";  // 平均油耗

const StatisticsFigure& figureCaptioned(const std::vector<StatisticsFigure>& figures,
                                        const std::string& caption) {
    for (const StatisticsFigure& f : figures) {
        if (f.caption == caption) return f;
    }
    throw std::runtime_error("no figure " + caption);
}

PeriodFigures period(int year, int month) {
    PeriodFigures p;
    p.year = year;
    p.month = month;
    return p;
}

TEST(StatisticsTexts, FiguresRoundedAndAbsentOnesSaidSo) {
    EXPECT_EQ(figureText(60.0 / 1100 * 100), "5.45");
    EXPECT_EQ(figureText(8.0), "8");
    EXPECT_EQ(figureText(std::optional<double>()), kNoFigure);
    EXPECT_EQ(monthKey(2025, 3), "2025-03");
    EXPECT_EQ(monthKey(100, 12), "0100-12");
    EXPECT_EQ(dayKey(kJan05_2025 + 0.75), "2025-01-05");
    EXPECT_EQ(periodName(period(2025, 3)),
              "2025\xc4\xea"
              "3\xd4\xc2");                                  // 2025年3月
    EXPECT_EQ(periodName(period(2025, 0)), "2025\xc4\xea");  // 2025年

    const FuelStatistics none = computeFuelStatistics({}, kJan31_2025);
    const StatisticsFigure average = figureCaptioned(summaryFigures(none), kAverageConsumption);
    EXPECT_EQ(average.value, kNoFigure);
    EXPECT_EQ(average.unit, kPer100Km);

    const FuelStatistics some = computeFuelStatistics(turnOfTheYear(), kJan31_2025);
    EXPECT_EQ(figureCaptioned(summaryFigures(some), kAverageConsumption).value, "8.08");  // 105 L / 1300 km
}

// Consumptions always carry both places, as the other figures' rounding shows them.
TEST(StatisticsTexts, ConsumptionWithTwoPlaces) {
    const std::vector<std::pair<std::optional<double>, std::string>> cases = {{7.2, "7.20"},
                                                                              {8.08, "8.08"},
                                                                              {8.0, "8.00"},
                                                                              {105.0 / 1300 * 100, "8.08"},
                                                                              {0.004, "0.00"},
                                                                              {1234.5, "1234.50"},
                                                                              {std::nullopt, kNoFigure}};
    for (const auto& [value, text] : cases) EXPECT_EQ(consumptionText(value), text);
}

TEST(StatisticsTexts, TipsNameTheDateOrPeriodAndTheValueWithItsUnit) {
    // 2025-01-05：8.75 升/百公里, 2025年1月：610 元, 2025年：1150 元
    EXPECT_EQ(pointTipText(kJan05_2025, 8.75, ChartValue::Consumption),
              "2025-01-05\xa3\xba"
              "8.75 " +
                  kPer100Km);
    EXPECT_EQ(pointTipText(kJan05_2025, 7.1, ChartValue::Consumption),
              "2025-01-05\xa3\xba"
              "7.10 " +
                  kPer100Km);
    EXPECT_EQ(pointTipText(kJan05_2025, 7.125, ChartValue::Price),
              "2025-01-05\xa3\xba"
              "7.13 \xd4\xaa/\xc9\xfd");
    EXPECT_EQ(barTipText(period(2025, 1), 610, ChartValue::Amount),
              "2025\xc4\xea"
              "1\xd4\xc2\xa3\xba"
              "610 \xd4\xaa");
    EXPECT_EQ(barTipText(period(2025, 0), 900, ChartValue::Distance),
              "2025\xc4\xea\xa3\xba"
              "900 \xb9\xab\xc0\xef");
}

TEST(StatisticsTexts, AnUnreadableEntryIsToldApartFromEveryOpenFailure) {
    EXPECT_FALSE(kEntriesUnreadable.empty());
    for (int kind = static_cast<int>(StoreFailure::None); kind <= static_cast<int>(StoreFailure::ReadOnly);
         ++kind)
        EXPECT_NE(std::string(logFailureWords(static_cast<StoreFailure>(kind))), kEntriesUnreadable) << kind;
}

TEST(StatisticsJson, KeysAndValues) {
    const nlohmann::json j =
        nlohmann::json::parse(statisticsJson(computeFuelStatistics(turnOfTheYear(), kJan31_2025)));
    for (const char* key : {"entries", "full_to_full_intervals", "invalid_intervals", "average_consumption",
                            "best_consumption", "worst_consumption", "total_litres", "total_amount", "months",
                            "years", "last_12_months", "dates_out_of_order"}) {
        EXPECT_TRUE(j.contains(key)) << key;
    }
    EXPECT_EQ(j["entries"], 4);
    EXPECT_EQ(j["full_to_full_intervals"], 3);
    EXPECT_EQ(j["invalid_intervals"], 0);
    EXPECT_EQ(j["average_consumption"], 8.08);
    EXPECT_EQ(j["best_consumption"], 7.5);    // 30 L over 400 km
    EXPECT_EQ(j["worst_consumption"], 8.75);  // 35 L over 400 km
    EXPECT_EQ(j["total_litres"], 145);
    EXPECT_EQ(j["total_amount"], 1150);
    ASSERT_EQ(j["months"].size(), 2u);
    EXPECT_EQ(j["months"][0]["month"], "2024-12");
    EXPECT_EQ(j["months"][0]["litres"], 70);
    EXPECT_EQ(j["months"][0]["amount"], 540);
    EXPECT_EQ(j["months"][0]["distance"], 400);
    EXPECT_EQ(j["months"][1]["month"], "2025-01");
    EXPECT_EQ(j["years"][1]["year"], 2025);
    EXPECT_EQ(j["last_12_months"]["from"], "2024-02");
    EXPECT_EQ(j["last_12_months"]["cost_per_100km"], 88.46);
}

TEST(StatisticsJson, NullWithoutAValidInterval) {
    for (const auto& entries : {std::vector<FuelRecord>{}, std::vector<FuelRecord>{full(1000, 40)},
                                std::vector<FuelRecord>{full(1000, 40), full(1000, 40)}}) {
        const nlohmann::json j =
            nlohmann::json::parse(statisticsJson(computeFuelStatistics(entries, kJan31_2025)));
        EXPECT_TRUE(j["average_consumption"].is_null());
        EXPECT_TRUE(j["best_consumption"].is_null());
        EXPECT_TRUE(j["worst_consumption"].is_null());
        EXPECT_EQ(j["full_to_full_intervals"], 0);
        EXPECT_TRUE(j["months"].is_array());
    }
}

}  // namespace
}  // namespace tankora::testing
