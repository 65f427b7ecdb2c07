#include "stats/statistics_entries.h"

#include "log/entry_reader.h"
#include "log/log_failure_text.h"
#include "stats/statistics_texts.h"

namespace tankora {

StatisticsEntries readStatisticsEntries(FuelLogStore& store, const std::string& path) {
    StatisticsEntries read;
    // Reading only: the figures never repair, cut or copy the log.
    if (!store.open(path, OpenMode::ReadOnly)) {
        read.openFailure = store.lastFailure();
        read.failure = logFailureText(logOpenFailureWords(read.openFailure, path), path);
        return read;
    }
    read.needsRepair = store.needsRepair();
    const std::int32_t n = store.recordCount();
    const bool countFailed = n == 0 && store.lastFailure() != StoreFailure::None;
    // Only the fields the figures use; figures over part of the log would mislead, so a
    // record that cannot be read fails the whole read.
    LogEntries all = countFailed ? LogEntries{} : readAllEntries(store, n, kFigureFields);
    store.close(path);
    if (countFailed || !all.complete()) {
        read.failure = kEntriesUnreadable;
        return read;
    }
    read.entries = std::move(all.entries);
    return read;
}

}  // namespace tankora
