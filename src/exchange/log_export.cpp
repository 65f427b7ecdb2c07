/*
 * Builds the export as one CSV text: the header row, then one row per entry, each cell's text
 * passed through csvCell and joined with commas and CR LF, all in GBK until the whole is converted
 * to UTF-8 and given a BOM. exportRow gives each cell both its text and, for numbers and dates,
 * its value, so a workbook writer can take the same row; exportLog keeps only the texts.
 */
#include "exchange/log_export.h"

#include "exchange/csv_table.h"
#include "exchange/exchange_texts.h"
#include "log/listed_values.h"
#include "text/date_text.h"
#include "text/gbk_codec.h"
#include "text/number_text.h"

namespace tankora {
namespace {

constexpr std::string_view kUtf8Bom = "\xef\xbb\xbf";
constexpr std::string_view kLineEnd = "\r\n";

// Zeros go on the left up to `width`, so 7 at width 2 gives "07"; a longer text is kept whole.
std::string padded(int value, int width) {
    std::string text = numberToText(static_cast<std::int32_t>(value));
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

// A text cell's value is never read and stays 0.
ExportCell number(double value) { return {ExportCell::Kind::Number, roundTripText(value), value}; }
ExportCell text(std::string value) { return {ExportCell::Kind::Text, std::move(value), 0.0}; }

void appendCsvRow(std::string& gbk, const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) gbk += ',';
        gbk += csvCell(cells[i]);
    }
    gbk += kLineEnd;
}

}  // namespace

// Fields 2024, 3, 7, 13, 5, 9 give "2024-03-07 13:05:09".
std::string exportDateText(double date) {
    const DateTimeFields f = dateTimeFields(date);
    return padded(f.year, 4) + "-" + padded(f.month, 2) + "-" + padded(f.day, 2) + " " + padded(f.hour, 2) +
           ":" + padded(f.minute, 2) + ":" + padded(f.second, 2);
}

std::vector<std::string> exportHeader() {
    return {std::string(kSerialHeader),    std::string(kDateHeader),      std::string(kOdometerHeader),
            std::string(kDistanceHeader),  std::string(kLitresHeader),    std::string(kFuelTypeHeader),
            std::string(kAmountHeader),    std::string(kFullTankHeader),  std::string(kEstimateHeader),
            std::string(kUnitPriceHeader), std::string(kDateValueHeader), std::string(kMissedHeader)};
}

std::vector<ExportCell> exportRow(const FuelRecord& r, const ListedValues& listed) {
    // Empty where the list shows no figure (未知, 不可计算).
    auto listedCell = [](const std::optional<double>& value) { return value ? number(*value) : text({}); };
    // The cells must stay in the header's column order, one for one.
    return {{ExportCell::Kind::Number, numberToText(r.serial), static_cast<double>(r.serial)},
            {ExportCell::Kind::Date, exportDateText(r.date), r.date},
            number(r.odometer),
            listedCell(listed.distance),
            number(r.litres),
            text(sheetText(r.fuelType)),
            number(r.amount),
            text(std::string(r.fullTank ? kYes : kNo)),
            listedCell(listed.estimate),
            number(r.unitPrice),
            number(r.date),
            text(std::string(hasMissedFillMark(r) ? kYes : kNo))};
}

std::string exportLog(const std::vector<FuelRecord>& entries) {
    std::string gbk;
    appendCsvRow(gbk, exportHeader());
    // Worked out once for the whole log; listed[k] is read for entries[k], so it needs one value
    // per entry, in the same order.
    const std::vector<ListedValues> listed = listedValues(entries);
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Cleared, not rebuilt, so each row reuses the capacity of the one before.
        texts.clear();
        for (ExportCell& cell : exportRow(entries[k], listed[k])) texts.push_back(std::move(cell.text));
        appendCsvRow(gbk, texts);
    }
    // The BOM is added after the conversion, so it never goes through the GBK text.
    return std::string(kUtf8Bom) + gbkToUtf8(gbk);
}

}  // namespace tankora
