#include "exchange/log_export.h"

#include <array>

#include "exchange/csv_table.h"
#include "exchange/exchange_texts.h"
#include "log/listed_values.h"
#include "text/gbk_codec.h"
#include "text/value_text.h"

namespace tankora {
namespace {

constexpr std::string_view kUtf8Bom = "\xef\xbb\xbf";
constexpr std::string_view kLineEnd = "\r\n";

std::string padded(int value, int width) {
    std::string text = numberToText(static_cast<std::int32_t>(value));
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

}  // namespace

std::string exportDateText(double date) {
    const DateTimeFields f = dateTimeFields(date);
    return padded(f.year, 4) + "-" + padded(f.month, 2) + "-" + padded(f.day, 2) + " " + padded(f.hour, 2) +
           ":" + padded(f.minute, 2) + ":" + padded(f.second, 2);
}

std::string exportLog(const std::vector<FuelRecord>& entries) {
    constexpr std::array<std::string_view, 12> kHeader{
        kSerialHeader, kDateHeader,     kOdometerHeader, kDistanceHeader,  kLitresHeader,    kFuelTypeHeader,
        kAmountHeader, kFullTankHeader, kEstimateHeader, kUnitPriceHeader, kDateValueHeader, kMissedHeader};
    const std::vector<ListedValues> listed = listedValues(entries);
    // Empty where the list shows no figure (未知, 不可计算).
    auto listedCell = [](const std::optional<double>& value) {
        return value ? roundTripText(*value) : std::string();
    };
    std::string gbk;
    for (std::size_t i = 0; i < kHeader.size(); ++i) {
        if (i > 0) gbk += ',';
        gbk += kHeader[i];
    }
    gbk += kLineEnd;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const FuelRecord& r = entries[k];
        const std::array<std::string, 12> cells{
            numberToText(r.serial),         exportDateText(r.date),
            roundTripText(r.odometer),      listedCell(listed[k].distance),
            roundTripText(r.litres),        csvCell(sheetText(r.fuelType)),
            roundTripText(r.amount),        std::string(r.fullTank ? kYes : kNo),
            listedCell(listed[k].estimate), roundTripText(r.unitPrice),
            roundTripText(r.date),          std::string(hasMissedFillMark(r) ? kYes : kNo)};
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) gbk += ',';
            gbk += cells[i];
        }
        gbk += kLineEnd;
    }
    return std::string(kUtf8Bom) + gbkToUtf8(gbk);
}

}  // namespace tankora
