/*
 * Links the main list's rows, their serial column and the records in the log file. A serial read
 * from a cell is turned into a number and truncated to an integer. selectEntryWithSerial relies on
 * the refresh putting serial s at row s - 1, and checks the cell before selecting it.
 */
#include "entry/selected_entry.h"

#include <algorithm>
#include <cmath>

#include "log/field_reading.h"
#include "log/main_list_columns.h"
#include "store/log_file_format.h"
#include "text/number_text.h"
#include "text/text_number.h"

namespace tankora {
namespace {

// Both serials are whole int32 values turned into doubles, so their difference is 0 or at least 1,
// and this tolerance amounts to equality.
constexpr double kSerialTolerance = 1e-7;

}  // namespace

std::int32_t serialOfSelectedRow(const ListControl& list) {
    return truncateToInteger(textToNumber(list.cellText(list.selectedRow(), kSerialColumn)));
}

void selectEntryWithSerial(ListControl& list, std::int64_t serial) {
    // Example: serial 5 gives row 4, which is chosen only if its cell shows 5; otherwise -1 clears
    // the selection.
    const std::int64_t row = serial - 1;
    const bool shown =
        row >= 0 && row < list.rowCount() &&
        truncateToInteger(textToNumber(list.cellText(static_cast<int>(row), kSerialColumn))) == serial;
    list.selectRow(shown ? static_cast<int>(row) : -1);
}

void selectRowAfterDelete(ListControl& list, int deletedRow) {
    // Example: row 3 deleted leaving three rows selects row 2, the last; an empty list gives -1.
    list.selectRow(std::min(deletedRow, list.rowCount() - 1));
}

bool sameSerial(std::int32_t stored, std::int32_t wanted) {
    return std::fabs(static_cast<double>(stored) - static_cast<double>(wanted)) <= kSerialTolerance;
}

bool currentEntryHasSerial(FuelLogStore& store, std::int32_t serial) {
    return sameSerial(readIntegerField(store, kSerialField), serial);
}

}  // namespace tankora
