// 按日期整理 in the list's context menu: a log out of date order (entries typed late, or
// imported before imports kept the order) is put in date order after a yes/no box that
// says how many entries move, and the list is refreshed. Failures are told in boxes.
#pragma once

#include <string>

#include "store/fuel_log_store.h"
#include "toolkit/toolkit.h"

namespace tankora {

// The command's text in the context menu, GBK.
extern const std::string kSortByDateCommand;

void sortLogByDate(const std::string& databasePath, FuelLogStore& store, MessageBoxes& messages,
                   MainWindowView& window);

}  // namespace tankora
