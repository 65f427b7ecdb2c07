#include "log/log_refresh.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "log/entry_reader.h"
#include "log/listed_values.h"
#include "log/log_database.h"
#include "log/log_summary.h"
#include "log/log_texts.h"
#include "log/main_list_columns.h"
#include "store/log_file_format.h"
#include "text/date_text.h"
#include "text/number_text.h"

namespace tankora {
namespace {

const std::string kUnknownDistance = "\xce\xb4\xd6\xaa";             // 未知
const std::string kNoEstimate = "\xb2\xbb\xbf\xc9\xbc\xc6\xcb\xe3";  // 不可计算
const std::string kFuelTypeSuffix = "\xba\xc5";                      // 号

using RowTexts = std::array<std::string, kMainListColumns.size()>;

// Each cell keeps its buffer from row to row, so a refresh of many rows allocates next to
// nothing for its texts.
void fillEntryRow(RowTexts& cells, const FuelRecord& entry) {
    for (std::string& cell : cells) cell.clear();
    appendNumberText(cells[kSerialColumn], entry.serial);
    appendDateOnlyText(cells[kDateColumn], entry.date);
    appendNumberText(cells[kOdometerColumn], entry.odometer);
    cells[kOdometerColumn] += kKilometreUnit;
    if (distanceShownAsUnknown(entry.distance)) {
        cells[kDistanceColumn] = kUnknownDistance;
    } else {
        appendNumberText(cells[kDistanceColumn], entry.distance);
        cells[kDistanceColumn] += kKilometreUnit;
    }
    appendNumberText(cells[kLitresColumn], entry.litres);
    cells[kLitresColumn] += kLitreUnit;
    cells[kFuelTypeColumn].append(entry.fuelType).append(kFuelTypeSuffix);
    appendNumberText(cells[kAmountColumn], entry.amount);
    cells[kAmountColumn] += kYuanUnit;
    cells[kFullTankColumn] = entry.fullTank ? kFullTankYes : kFullTankNo;
    cells[kEstimateColumn] = kNoEstimate;
}

}  // namespace

void refreshLog(const std::string& databasePath, FuelLogStore& store, MainWindowView& window,
                MessageBoxes& messages) {
    if (!openLogDatabase(store, databasePath, messages)) return;
    ListControl& list = window.logList();
    list.beginBatch();
    list.deleteAllRows();

    LogSummary summary;
    ListedValueWalk listed;

    const std::int32_t n = store.recordCount();
    list.expectRows(n);
    // Kept only when a window follows the entries.
    std::vector<FuelRecord> entriesRead;
    if (window.entriesFollowed()) entriesRead.reserve(static_cast<std::size_t>(std::max(n, 0)));
    // Each record under one hold of its lock; its serial is written only when it is not
    // its position already, so a refresh of a log in order writes nothing.
    EntryReader reader(store, n, kListFields, Serials::Renumber);
    RowTexts heldRow;
    bool rowHeld = false;
    for (FuelRecord entry; reader.next(entry);) {
        const std::int64_t i = reader.recordNumber();
        const ListedValueWalk::Step step = listed.next(entry);
        entry.distance = step.distance.value_or(kUnknownDistanceMarker);
        if (i == 1) summary.firstDate = entry.date;
        if (i == n) summary.lastDate = entry.date;
        if (i > 1) {
            summary.totalDistance =
                truncateToInteger(static_cast<double>(summary.totalDistance) + entry.distance);
        }
        if (i < n) {
            summary.totalLitres += entry.litres;
            summary.totalAmount += entry.amount;
        }
        // The previous entry's row waits for this entry, which may tell its estimate: each
        // row is then appended whole, never rewritten.
        if (rowHeld) {
            if (step.previousEstimate) {
                std::string& estimate = heldRow[kEstimateColumn];
                estimate.clear();
                appendNumberText(estimate, *step.previousEstimate);
                estimate += kConsumptionUnit;
            }
            list.appendFilledRow(heldRow);
        }
        fillEntryRow(heldRow, entry);
        rowHeld = true;
        if (window.entriesFollowed()) entriesRead.push_back(entry);
    }
    if (rowHeld) list.appendFilledRow(heldRow);
    list.endBatch();
    closeLogDatabase(store, databasePath);

    computeSummaryFigures(summary);
    showSummaryFigures(summary, window);
    window.tellEntriesRead(std::move(entriesRead));
}

}  // namespace tankora
