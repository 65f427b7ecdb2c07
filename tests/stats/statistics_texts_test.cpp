/*
 * Checks the texts the statistics window shows and the JSON it writes, mostly over
 * computeFuelStatistics results for turnOfTheYear. Those four full fills make three intervals: 400
 * km on 30 L, 400 km on 35 L and 500 km on 40 L. Rounding rules are checked for plain figures,
 * consumptions and tips, and so are the keys for months, days and periods. The summary figures are
 * found by caption, and the interval rows by column. jsonText is checked on its own for round-trip
 * number text, null for values with no digits, and replacement of bytes that are not UTF-8.
 */
#include "stats/statistics_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

#include "log/log_failure_text.h"
#include "stats/json_text.h"
#include "stats/statistics_json.h"
#include "stats/stats_fixtures.h"
#include "text/number_text.h"

namespace tankora::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kPer100Km = "\xc9\xfd\x2f\xb0\xd9\xb9\xab\xc0\xef";        // 升/百公里
const std::string kAverageConsumption = "\xc6\xbd\xbe\xf9\xd3\xcd\xba\xc4";  // 平均油耗

// Looks a figure up by caption, not position, and throws when none matches, so a dropped figure
// fails the test instead of being read past the list.
const StatisticsFigure& figureCaptioned(const std::vector<StatisticsFigure>& figures,
                                        const std::string& caption) {
    for (const StatisticsFigure& f : figures) {
        if (f.caption == caption) return f;
    }
    throw std::runtime_error("no figure " + caption);
}

// Month 0 stands for the whole year, as periodName shows below.
PeriodFigures period(int year, int month) {
    PeriodFigures p;
    p.year = year;
    p.month = month;
    return p;
}

TEST(StatisticsTexts, FiguresRoundedAndAbsentOnesSaidSo) {
    // 60 L over 1100 km is 5.4545..., shown with two places; a whole value such as 8.0 loses its
    // decimals.
    EXPECT_EQ(figureText(60.0 / 1100 * 100), "5.45");
    EXPECT_EQ(figureText(8.0), "8");
    EXPECT_EQ(figureText(std::optional<double>()), kNoFigure);
    EXPECT_EQ(monthKey(2025, 3), "2025-03");
    // A year below 1000 is padded to four digits.
    EXPECT_EQ(monthKey(100, 12), "0100-12");
    // Three quarters into a day still gives that day: the fraction is dropped, not rounded.
    EXPECT_EQ(dayKey(kJan05_2025 + 0.75), "2025-01-05");
    EXPECT_EQ(periodName(period(2025, 3)),
              "2025\xc4\xea"
              "3\xd4\xc2");                                  // 2025年3月
    EXPECT_EQ(periodName(period(2025, 0)), "2025\xc4\xea");  // 2025年

    // No entries means no interval, so the average shows kNoFigure yet keeps its unit.
    const FuelStatistics none = computeFuelStatistics({}, kJan31_2025);
    const StatisticsFigure average = figureCaptioned(summaryFigures(none), kAverageConsumption);
    EXPECT_EQ(average.value, kNoFigure);
    EXPECT_EQ(average.unit, kPer100Km);

    const FuelStatistics some = computeFuelStatistics(turnOfTheYear(), kJan31_2025);
    EXPECT_EQ(figureCaptioned(summaryFigures(some), kAverageConsumption).value, "8.08");  // 105 L / 1300 km
}

// Consumptions always carry both places, as the other figures' rounding shows them.
TEST(StatisticsTexts, ConsumptionWithTwoPlaces) {
    // Unlike figureText, which gives 8 for 8.0, a consumption keeps two places: 0.004 rounds to
    // 0.00 and 1234.5 gains a trailing zero.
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
    // 7.125 is exact in binary, so this is a true tie, and it rounds up to 7.13.
    EXPECT_EQ(pointTipText(kJan05_2025, 7.125, ChartValue::Price),
              "2025-01-05\xa3\xba"
              "7.13 \xd4\xaa/\xc9\xfd");
    EXPECT_EQ(barTipText(period(2025, 1), 610, ChartValue::Amount),
              "2025\xc4\xea"
              "1\xd4\xc2\xa3\xba"
              "610 \xd4\xaa");
    // Month 0 drops the month from the tip, and whole amounts and distances show without decimals.
    EXPECT_EQ(barTipText(period(2025, 0), 900, ChartValue::Distance),
              "2025\xc4\xea\xa3\xba"
              "900 \xb9\xab\xc0\xef");
}

TEST(StatisticsTexts, AnUnreadableEntryIsToldApartFromEveryOpenFailure) {
    EXPECT_FALSE(kEntriesUnreadable.empty());
    // Walks every StoreFailure from None to ReadOnly by its integer value, so the unreadable-entry
    // text cannot be taken for any store failure's words.
    for (int kind = static_cast<int>(StoreFailure::None); kind <= static_cast<int>(StoreFailure::ReadOnly);
         ++kind)
        EXPECT_NE(std::string(logFailureWords(static_cast<StoreFailure>(kind))), kEntriesUnreadable) << kind;
}

TEST(StatisticsJson, KeysAndValues) {
    const nlohmann::json j =
        nlohmann::json::parse(statisticsJson(computeFuelStatistics(turnOfTheYear(), kJan31_2025)));
    // Presence is checked first so a missing key is reported by name.
    for (const char* key : {"entries", "full_to_full_intervals", "invalid_intervals", "missed_intervals",
                            "average_consumption", "best_consumption", "worst_consumption", "total_litres",
                            "total_amount", "months", "years", "last_12_months", "dates_out_of_order"}) {
        EXPECT_TRUE(j.contains(key)) << key;
    }
    EXPECT_EQ(j["entries"], 4);
    EXPECT_EQ(j["full_to_full_intervals"], 3);
    EXPECT_EQ(j["invalid_intervals"], 0);
    EXPECT_EQ(j["average_consumption"], 105.0 / 1300 * 100);  // every digit, not 8.08
    EXPECT_EQ(j["best_consumption"], 7.5);                    // 30 L over 400 km
    EXPECT_EQ(j["worst_consumption"], 8.75);                  // 35 L over 400 km
    // 145 counts all four fills, while the average uses only the 105 L of the three fills that
    // close an interval.
    EXPECT_EQ(j["total_litres"], 145);
    // 300 + 240 + 280 + 330.
    EXPECT_EQ(j["total_amount"], 1150);
    ASSERT_EQ(j["months"].size(), 2u);
    EXPECT_EQ(j["months"][0]["month"], "2024-12");
    // December holds two fills, 40 + 30 L costing 300 + 240; its distance of 400 is the one
    // interval ending in December.
    EXPECT_EQ(j["months"][0]["litres"], 70);
    EXPECT_EQ(j["months"][0]["amount"], 540);
    EXPECT_EQ(j["months"][0]["distance"], 400);
    EXPECT_EQ(j["months"][1]["month"], "2025-01");
    EXPECT_EQ(j["years"][1]["year"], 2025);
    // The twelve months ending with January 2025 begin eleven months earlier.
    EXPECT_EQ(j["last_12_months"]["from"], "2024-02");
    // Amount over distance, 1150 / 1300 × 100 ≈ 88.46, written with every digit like the average.
    EXPECT_EQ(j["last_12_months"]["cost_per_100km"], 1150.0 / 1300 * 100);
}

TEST(StatisticsJson, NullWithoutAValidInterval) {
    // No entries, a single fill, and two fills at the same odometer; the last makes one interval
    // of zero distance, which is not counted as full-to-full.
    for (const auto& entries : {std::vector<FuelRecord>{}, std::vector<FuelRecord>{full(1000, 40)},
                                std::vector<FuelRecord>{full(1000, 40), full(1000, 40)}}) {
        const nlohmann::json j =
            nlohmann::json::parse(statisticsJson(computeFuelStatistics(entries, kJan31_2025)));
        EXPECT_TRUE(j["average_consumption"].is_null());
        EXPECT_TRUE(j["best_consumption"].is_null());
        EXPECT_TRUE(j["worst_consumption"].is_null());
        EXPECT_EQ(j["full_to_full_intervals"], 0);
        // months stays an array even with nothing in it, never null.
        EXPECT_TRUE(j["months"].is_array());
    }
}

TEST(StatisticsJson, NumbersAreTheShortestTextOfTheirDouble) {
    // 0.1 + 0.2 gives 0.30000000000000004, 5e-324 is the smallest subnormal and the next value the
    // largest finite double, so their shortest texts are long or unusual.
    const double numbers[] = {0.1 + 0.2, 1.0 / 3,          1e22, 5e-324, 1.7976931348623157e308,
                              12.0,      8.076923076923077};
    for (double number : numbers) {
        const std::string text = jsonText(nlohmann::json{{"x", number}});
        EXPECT_EQ(text, "{\n  \"x\": " + roundTripText(number) + "\n}") << text;
        const double back = nlohmann::json::parse(text)["x"].get<double>();
        // Compared bit for bit, so the text must give back exactly the same double.
        EXPECT_EQ(std::memcmp(&back, &number, sizeof number), 0) << text;
    }
    const std::string negativeZero = jsonText(nlohmann::json(-0.0));
    // Written with .0 and read back with the sign bit still set, so the sign survives the trip.
    EXPECT_EQ(negativeZero, "-0.0");
    EXPECT_TRUE(std::signbit(nlohmann::json::parse(negativeZero).get<double>()));
    // A value with no digits is null; whole numbers, texts and nesting as the library writes them.
    const nlohmann::json mixed = {{"nan", std::nan("")},
                                  {"inf", HUGE_VAL},
                                  {"count", 3},
                                  {"text", "升/百公里 \"q\""},
                                  {"list", nlohmann::json::array({1.5, nullptr, true})},
                                  {"empty", nlohmann::json::object()},
                                  {"none", nlohmann::json::array()}};
    // Keys come out in alphabetical order, indented two spaces per level, with an empty object or
    // array on one line and no trailing newline.
    EXPECT_EQ(jsonText(mixed),
              "{\n  \"count\": 3,\n  \"empty\": {},\n  \"inf\": null,\n  \"list\": [\n    1.5,\n    null,\n"
              "    true\n  ],\n  \"nan\": null,\n  \"none\": [],\n  \"text\": \"升/百公里 \\\"q\\\"\"\n}");
    // Bytes that are not UTF-8 become U+FFFD instead of stopping the dump.
    EXPECT_EQ(jsonText(nlohmann::json("a\xff")), "\"a\xef\xbf\xbd\"");
}

// The intervals' table and JSON: the reason an interval is left out, in the window's words.
TEST(StatisticsTexts, IntervalRowsSayWhyAnIntervalIsLeftOut) {
    // Marking the second fill with kMissedFillMark makes the interval that ends on it a missed
    // one.
    FuelRecord missed = full(1500, 20, kDec28_2024);
    missed.consumptionEstimate = kMissedFillMark;
    // Intervals: 1000 to 1500 missed, 1500 to 2000 valid at 40 L over 500 km, and 2000 to 2000
    // with no distance.
    const std::vector<FuelRecord> entries{full(1000, 40, kDec20_2024), missed, full(2000, 40, kJan05_2025),
                                          full(2000, 5, kJan20_2025)};
    const FuelStatistics s = computeFuelStatistics(entries, kJan31_2025);
    ASSERT_EQ(s.intervals.size(), 3u);
    // 从 到 里程(公里) 加油量(升) 油耗(升/百公里) 说明
    EXPECT_EQ(intervalTitles(),
              (std::vector<std::string>{"\xb4\xd3", "\xb5\xbd", "\xc0\xef\xb3\xcc(\xb9\xab\xc0\xef)",
                                        "\xbc\xd3\xd3\xcd\xc1\xbf(\xc9\xfd)",
                                        "\xd3\xcd\xba\xc4(" + kPer100Km + ")", "\xcb\xb5\xc3\xf7"}));
    const std::string noFigure = "\xb2\xbb\xbf\xc9\xbc\xc6\xcb\xe3";  // 不可计算
    // The missed interval still shows its 500 km and the 20 L of the fill ending it, but no
    // consumption.
    EXPECT_EQ(intervalTexts(s.intervals[0]),
              (std::vector<std::string>{"2024-12-20", "2024-12-28", "500", "20", noFigure,
                                        "\xc2\xa9\xbc\xc7"}));  // 漏记
    EXPECT_EQ(intervalTexts(s.intervals[1]),
              (std::vector<std::string>{"2024-12-28", "2025-01-05", "500", "40", "8.00", ""}));
    // The zero-distance interval also carries its reason in the last column.
    EXPECT_EQ(intervalTexts(s.intervals[2]).back(), "\xc0\xef\xb3\xcc\xa1\xdc\x30");  // 里程≤0

    const nlohmann::json j = nlohmann::json::parse(intervalsJson(s));
    ASSERT_EQ(j.size(), 3u);
    // from_entry and to_entry count entries from 1; problem is a fixed key, while remark repeats
    // the table's words.
    EXPECT_EQ(j[0], nlohmann::json::parse(R"({"from": "2024-12-20", "to": "2024-12-28", "from_entry": 1,
        "to_entry": 2, "distance": 500, "litres": 20, "consumption": null, "problem": "missed_fill",
        "remark": "漏记"})"));
    // The table shows 8.00, but the JSON holds the plain number.
    EXPECT_EQ(j[1]["consumption"], 8);
    EXPECT_TRUE(j[1]["problem"].is_null());
    EXPECT_EQ(j[1]["remark"], "");
    EXPECT_EQ(j[2]["problem"], "no_distance");
    // With no intervals an empty array is still written, ending in a newline, unlike jsonText's
    // bare output above.
    EXPECT_EQ(intervalsJson(computeFuelStatistics({}, kJan31_2025)), "[]\n");

    const nlohmann::json figures = nlohmann::json::parse(statisticsJson(s));
    // Missed and invalid intervals are counted apart, and neither counts among the full-to-full
    // ones.
    EXPECT_EQ(figures["missed_intervals"], 1);
    EXPECT_EQ(figures["invalid_intervals"], 1);
    EXPECT_EQ(figures["full_to_full_intervals"], 1);
    const std::string missedCaption = "\xc2\xa9\xbc\xc7\xc7\xf8\xbc\xe4";  // 漏记区间
    EXPECT_EQ(figureCaptioned(summaryFigures(s), missedCaption).value, "1");
}

}  // namespace
}  // namespace tankora::testing
