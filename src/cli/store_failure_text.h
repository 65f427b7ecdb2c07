// The failure texts of the log (log/log_failure_text.h) as the companion says them:
// UTF-8, with the log's path and its kept copies' folder as the file system spells them.
#pragma once

#include <string>
#include <string_view>

#include "log/log_failure_text.h"
#include "store/fuel_log_store.h"

namespace tankora {

// The words (GBK, %1 the log, %2 its kept copies' folder) for the log at `logPath`, in UTF-8.
std::string companionFailureText(std::string_view words, const std::string& logPath);

// The message for a failure of the store on the log at `logPath` (UTF-8).
std::string storeFailureText(StoreFailure failure, const std::string& logPath);

}  // namespace tankora
