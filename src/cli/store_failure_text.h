// Why the log could not be opened, read or written, in plain words: one text per kind
// of store failure, naming the log (and, where a kept copy is the point, their folder).
#pragma once

#include <string>

#include "store/fuel_log_store.h"

namespace tankora {

// The folder where the kept copies of the log at `logPath` are made.
std::string keptCopiesFolderOf(const std::string& logPath);

// The message for a failure of the store on the log at `logPath` (UTF-8).
std::string storeFailureText(StoreFailure failure, const std::string& logPath);

}  // namespace tankora
