#include "stats/statistics_entries.h"

#include "log/entry_reader.h"

namespace tankora {

bool readStatisticsEntries(FuelLogStore& store, const std::string& path, std::vector<FuelRecord>& entries) {
    entries.clear();
    if (!store.open(path)) return false;
    // Only the fields the figures use; a record that cannot be read counts as empty, as
    // the list shows it.
    entries = readAllEntries(store, store.recordCount(), kFigureFields).entries;
    store.close(path);
    return true;
}

}  // namespace tankora
