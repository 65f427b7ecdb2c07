#include "stats/statistics_entries.h"

#include <cstdint>

#include "log/field_reading.h"

namespace tankora {

bool readStatisticsEntries(FuelLogStore& store, const std::string& path, std::vector<FuelRecord>& entries) {
    entries.clear();
    if (!store.open(path)) return false;
    const std::int32_t n = store.recordCount();
    entries.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    for (std::int32_t i = 0; i < n; ++i) {
        // Only the fields the figures use: each read is a locked system call or three.
        FuelRecord entry;
        entry.date = readDateField(store, kDateField);
        entry.odometer = readRealField(store, kOdometerField);
        entry.litres = readRealField(store, kLitresField);
        entry.amount = readRealField(store, kAmountField);
        entry.fullTank = readLogicalField(store, kFullTankField);
        entries.push_back(std::move(entry));
        store.skip(1);
    }
    store.close(path);
    return true;
}

}  // namespace tankora
