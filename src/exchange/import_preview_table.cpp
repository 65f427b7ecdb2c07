/*
 * Builds the preview window's column titles and, for each stored record, the matching row of cell
 * texts. Titles and cells share the same eight positions, and the numeric titles get their unit
 * appended in brackets.
 */
#include "exchange/import_preview_table.h"

#include "exchange/exchange_texts.h"
#include "exchange/log_export.h"
#include "log/log_texts.h"
#include "text/number_text.h"

namespace tankora {
namespace {

const std::string kPricePerLitreUnit = "\xd4\xaa\x2f\xc9\xfd";  // 元/升

// Puts the unit between the shared bracket texts after the title, so the odometer title is the
// title, an open bracket, the kilometre unit and a close bracket.
std::string withUnit(std::string_view title, const std::string& unit) {
    return std::string(title) + std::string(kOpenBracket) + unit + std::string(kCloseBracket);
}

}  // namespace

std::vector<std::string> previewTableTitles() {
    return {std::string(kDateHeader),
            withUnit(kOdometerHeader, kKilometreUnit),
            withUnit(kLitresHeader, kLitreUnit),
            std::string(kFuelTypeHeader),
            withUnit(kAmountHeader, kYuanUnit),
            withUnit(kUnitPriceHeader, kPricePerLitreUnit),
            std::string(kFullTankHeader),
            std::string(kMissedHeader)};
}

// The cell order must match previewTableTitles. The missed column shows whatever hasMissedFillMark
// reports for the record.
std::vector<std::string> previewTableRow(const FuelRecord& entry) {
    return {exportDateText(entry.date),
            numberToText(entry.odometer),
            numberToText(entry.litres),
            entry.fuelType,
            numberToText(entry.amount),
            numberToText(entry.unitPrice),
            entry.fullTank ? kFullTankYes : kFullTankNo,
            std::string(hasMissedFillMark(entry) ? kYes : kNo)};
}

}  // namespace tankora
