// Finding the entry picked in the main list again in the log file.
#pragma once

#include <cstdint>

#include "store/fuel_log_store.h"
#include "toolkit/toolkit.h"

namespace tankora {

// The serial shown in column 0 of the selected row; 0 when no row is selected.
std::int32_t serialOfSelectedRow(const ListControl& list);

// After a refresh: selects the row showing the serial (row serial - 1, as the refresh
// numbers them), or none when no row shows it.
void selectEntryWithSerial(ListControl& list, std::int64_t serial);

// After a delete and its refresh: the row that took the deleted one's place, the last row
// when the last was deleted, none when the list is empty.
void selectRowAfterDelete(ListControl& list, int deletedRow);

// Serials read from the file and wanted serials are compared as reals.
bool sameSerial(std::int32_t stored, std::int32_t wanted);

// Whether the current record, reached by goTo with the serial as its number, carries
// the serial: false when the file was changed by other means since the list was built,
// or when there is no such record.
bool currentEntryHasSerial(FuelLogStore& store, std::int32_t serial);

}  // namespace tankora
