#include "cli/cli_context.h"

#include <ostream>

#include "app/product.h"
#include "exchange/log_import.h"
#include "store/fuel_log_store.h"
#include "text/gbk_codec.h"

namespace tankora {

std::string CliContext::databasePath() const {
    return logPath.empty() ? findDatabasePath(environment, kProductName) : logPath;
}

void CliContext::fail(std::string_view message) {
    err << "tankora-cli: " << message << '\n';
    exitCode = kExitFailed;
}

std::string terminalText(std::string_view gbk) { return gbkToUtf8(gbk); }
std::string logicText(std::string_view utf8) { return utf8ToGbk(utf8); }

std::optional<std::vector<FuelRecord>> readLogAt(CliContext& context, const std::string& path) {
    FuelLogStore store;
    if (!store.open(path)) {
        context.fail("cannot open the log " + path +
                     (store.lastFailure() == StoreFailure::CannotOpen ? " (missing or not readable and writable)"
                      : store.lastFailure() == StoreFailure::Locked   ? " (in use by another program)"
                                                                      : " (not a log file)"));
        return std::nullopt;
    }
    std::optional<std::vector<FuelRecord>> entries = readLogEntries(store);
    store.close(path);
    if (!entries) context.fail("cannot read the entries of " + path);
    return entries;
}

}  // namespace tankora
