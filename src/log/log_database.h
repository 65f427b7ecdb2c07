// Opening the log database for one handler, with the one message every handler shows
// when that fails, and the words for what the path alone does not tell.
#pragma once

#include <string>

#include "store/fuel_log_store.h"
#include "toolkit/toolkit.h"

namespace tankora {

// Opens the store at databasePath. On failure shows the path in an information box
// with the default title and returns false; a failure the path does not explain (a
// repair refused for want of a kept copy, a failed write while repairing, a log of a
// newer version) is then told in its own words. An open whose repair was written but
// not known to be on the disk opens all the same, and says so.
[[nodiscard]] bool openLogDatabase(FuelLogStore& store, const std::string& databasePath,
                                   MessageBoxes& messages);

// After the box with the path: the words for an open that failed for `failure`, when
// the path alone does not tell it (nothing is shown when it does).
void tellWhyLogNotOpened(MessageBoxes& messages, const std::string& databasePath, StoreFailure failure);
// An open that repaired the log, written but not known to be on the disk.
void tellOpenRepairNotSynced(MessageBoxes& messages, const std::string& databasePath);

// Closes what openLogDatabase opened.
void closeLogDatabase(FuelLogStore& store, const std::string& databasePath);

}  // namespace tankora
