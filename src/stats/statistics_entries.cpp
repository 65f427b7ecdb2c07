#include "stats/statistics_entries.h"

#include <cstdint>

#include "log/field_reading.h"
#include "stats/statistics_texts.h"

namespace tankora {

StatisticsEntries readStatisticsEntries(FuelLogStore& store, const std::string& path) {
    StatisticsEntries read;
    if (!store.open(path)) {
        read.failure = logOpenFailureText(store.lastFailure());
        return read;
    }
    const std::int32_t n = store.recordCount();
    bool failed = n == 0 && store.lastFailure() != StoreFailure::None;
    read.entries.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    // A field that cannot be read gives an empty value: any such read fails the whole.
    auto check = [&store, &failed](auto value) {
        if (store.lastFailure() != StoreFailure::None) failed = true;
        return value;
    };
    for (std::int32_t i = 0; i < n && !failed; ++i) {
        // Only the fields the figures use.
        FuelRecord entry;
        entry.date = check(readDateField(store, kDateField));
        entry.odometer = check(readRealField(store, kOdometerField));
        entry.litres = check(readRealField(store, kLitresField));
        entry.amount = check(readRealField(store, kAmountField));
        entry.fullTank = check(readLogicalField(store, kFullTankField));
        read.entries.push_back(std::move(entry));
        if (!failed && i + 1 < n && !store.skip(1)) failed = true;
    }
    store.close(path);
    if (failed) {
        read.entries.clear();
        read.failure = kEntriesUnreadable;
    }
    return read;
}

}  // namespace tankora
