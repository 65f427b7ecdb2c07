#include "log/log_refresh.h"

#include <algorithm>
#include <cstdint>

#include "log/entry_reader.h"
#include "log/listed_values.h"
#include "log/log_database.h"
#include "log/log_summary.h"
#include "log/log_texts.h"
#include "log/main_list_columns.h"
#include "store/log_file_format.h"
#include "text/value_text.h"

namespace tankora {
namespace {

const std::string kUnknownDistance = "\xce\xb4\xd6\xaa";             // 未知
const std::string kNoEstimate = "\xb2\xbb\xbf\xc9\xbc\xc6\xcb\xe3";  // 不可计算
const std::string kFuelTypeSuffix = "\xba\xc5";                      // 号

std::string distanceText(double distance) {
    if (distanceShownAsUnknown(distance)) return kUnknownDistance;
    return numberToText(distance) + kKilometreUnit;
}

void appendEntryRow(ListControl& list, const FuelRecord& entry) {
    const int row = list.appendRow();
    list.setCellText(row, kSerialColumn, numberToText(entry.serial));
    list.setCellText(row, kDateColumn, dateToText(dateOnly(entry.date)));
    list.setCellText(row, kOdometerColumn, numberToText(entry.odometer) + kKilometreUnit);
    list.setCellText(row, kDistanceColumn, distanceText(entry.distance));
    list.setCellText(row, kLitresColumn, numberToText(entry.litres) + kLitreUnit);
    list.setCellText(row, kFuelTypeColumn, entry.fuelType + kFuelTypeSuffix);
    list.setCellText(row, kAmountColumn, numberToText(entry.amount) + kYuanUnit);
    list.setCellText(row, kFullTankColumn, entry.fullTank ? kFullTankYes : kFullTankNo);
    list.setCellText(row, kEstimateColumn, kNoEstimate);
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
        if (step.previousEstimate) {
            list.setCellText(static_cast<int>(i - 2), kEstimateColumn,
                             numberToText(*step.previousEstimate) + kConsumptionUnit);
        }
        appendEntryRow(list, entry);
        if (window.entriesFollowed()) entriesRead.push_back(entry);
    }
    list.endBatch();
    closeLogDatabase(store, databasePath);

    computeSummaryFigures(summary);
    showSummaryFigures(summary, window);
    window.tellEntriesRead(entriesRead);
}

}  // namespace tankora
