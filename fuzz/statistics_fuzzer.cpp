// The statistics over entries of any values (every double bit pattern, any dates, any
// mix of full and partial fills): nothing may crash, and no figure, text or JSON value
// may be a NaN or an infinity.
#include <fuzzer/FuzzedDataProvider.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "stats/fuel_statistics.h"
#include "stats/statistics_json.h"
#include "stats/statistics_texts.h"

namespace {

using namespace tankora;

double anyDouble(FuzzedDataProvider& data) {
    // Half the time a plain figure, so that valid intervals and months occur as well.
    if (data.ConsumeBool()) return data.ConsumeFloatingPointInRange<double>(-1e6, 1e6);
    const std::uint64_t bits = data.ConsumeIntegral<std::uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void checkFinite(double value) { FUZZ_CHECK(std::isfinite(value)); }
void checkFinite(const std::optional<double>& value) { FUZZ_CHECK(!value || std::isfinite(*value)); }

void checkPeriods(const std::vector<PeriodFigures>& periods) {
    for (const PeriodFigures& p : periods) {
        checkFinite(p.litres);
        checkFinite(p.amount);
        checkFinite(p.distance);
        checkFinite(p.averagePrice);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const double today = anyDouble(data);
    std::vector<FuelRecord> entries;
    while (data.remaining_bytes() > 0 && entries.size() < 2000) {
        FuelRecord entry;
        entry.date = anyDouble(data);
        entry.odometer = anyDouble(data);
        entry.litres = anyDouble(data);
        entry.amount = anyDouble(data);
        entry.fullTank = data.ConsumeBool();
        entries.push_back(entry);
    }
    const FuelStatistics s = computeFuelStatistics(entries, today);

    FUZZ_CHECK(s.entries == entries.size());
    FUZZ_CHECK(s.validIntervals + s.invalidIntervals == s.intervals.size());
    checkFinite(s.totalLitres);
    checkFinite(s.totalAmount);
    checkFinite(s.totalDistance);
    checkFinite(s.averageConsumption);
    for (const FullToFullInterval& i : s.intervals) {
        checkFinite(i.litres);
        checkFinite(i.distance);
        checkFinite(i.consumption);
        FUZZ_CHECK(!i.valid || i.distance > 0);
        FUZZ_CHECK(i.firstEntry < i.lastEntry && i.lastEntry < entries.size());
    }
    checkPeriods(s.months);
    checkPeriods(s.years);
    checkFinite(s.lastTwelveMonths.costPer100Km);
    for (const PricePoint& p : s.prices) checkFinite(p.price);

    // The texts never show what the value texts write for a NaN or an infinity.
    std::string text;
    for (const StatisticsFigure& figure : summaryFigures(s)) text += figure.value;
    for (const std::vector<PeriodFigures>* periods : {&s.months, &s.years}) {
        for (const PeriodFigures& period : *periods) {
            for (const std::string& cell : periodTexts(period)) text += cell;
        }
    }
    FUZZ_CHECK(text.find("#IN") == std::string::npos && text.find("#QNAN") == std::string::npos);
    // The JSON writes a non-finite number as null; the totals are always numbers.
    const nlohmann::json json = nlohmann::json::parse(statisticsJson(s));
    for (const char* total : {"total_litres", "total_amount", "total_distance"})
        FUZZ_CHECK(json[total].is_number());
    FUZZ_CHECK(json["months"].size() == s.months.size());
    return 0;
}
