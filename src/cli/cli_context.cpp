/*
 * Implements the shared steps of the command-line companion: choosing the log path, writing
 * failures and warnings to standard error under the companion's name, converting between the
 * logic's GBK and the terminal's UTF-8, and reading every entry of a log. readLogAt opens the log
 * read-only, notes any pending repair, reads the entries and closes the log, turning each failure
 * into a message and a failed exit status.
 */
#include "cli/cli_context.h"

#include <ostream>

#include "cli/cli_texts.h"
#include "cli/store_failure_text.h"
#include "exchange/exchange_texts.h"
#include "exchange/log_import.h"
#include "locations/product.h"
#include "store/fuel_log_store.h"
#include "text/gbk_codec.h"

namespace tankora {
namespace {

// A note, not a failure: the entries read are those the repair keeps.
constexpr const char* kNeedsRepairNote =
    " 需要修复：启动 Tankora 时会修复它。这里读到的是修复后会保留的记录，文件没有改动。";

}  // namespace

void noteNeedsRepair(CliContext& context, const std::string& path) {
    context.err << "tankora-cli: " << path << kNeedsRepairNote << '\n';
}

std::string CliContext::databasePath() const {
    // An empty --log means the program's own log, which findDatabasePath looks up.
    return logPath.empty() ? findDatabasePath(environment, kProductName) : logPath;
}

void CliContext::fail(std::string_view message) {
    // fail only adds the exit status to warn, so a command may report several problems and still
    // end with status 1.
    warn(message);
    exitCode = kExitFailed;
}

void CliContext::warn(std::string_view message) { err << kCompanionName << ": " << message << '\n'; }

std::string terminalText(std::string_view gbk) { return gbkToUtf8(gbk); }
std::string logicText(std::string_view utf8) { return utf8ToGbk(utf8); }

std::optional<std::vector<FuelRecord>> readLogAt(CliContext& context, const std::string& path) {
    FuelLogStore store;
    // Reading only: a command that reads never repairs, cuts or copies the log.
    if (!store.open(path, OpenMode::ReadOnly)) {
        if (store.lastFailure() == StoreFailure::Locked) {
            // A locked log gets the busy text instead of the general open failure; the text is
            // passed through terminalText like other logic texts.
            context.fail(path + ": " + terminalText(kLogBusy));
            return std::nullopt;
        }
        context.fail(openFailureText(store.lastFailure(), path));
        return std::nullopt;
    }
    if (store.needsRepair()) noteNeedsRepair(context, path);
    std::optional<std::vector<FuelRecord>> entries = readLogEntries(store);
    // The read's failure is saved before close is called, so the message concerns the read.
    const StoreFailure readFailure = store.lastFailure();
    store.close(path);
    // A nullopt result both marks the command failed and is returned, so the caller can stop.
    if (!entries) context.fail(filled(kCannotReadEntries, {storeFailureText(readFailure, path)}));
    return entries;
}

std::string openFailureText(StoreFailure failure, const std::string& path) {
    return companionFailureText(logOpenFailureWords(failure, path), path);
}

}  // namespace tankora
