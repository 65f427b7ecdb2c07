// The distance and the consumption estimate the main list shows beside each entry. They
// are derived from the entries in stored order, never read from the stored fields 4 and
// 9; the list, the export and the companion's list all take them from here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "store/log_file_format.h"

namespace tankora {

// Walks the entries in stored order, one call per entry.
class ListedValueWalk {
public:
    struct Step {
        // Odometer minus the previous odometer cut to a whole number; nothing for the
        // first entry, which has nothing to measure from.
        std::optional<double> distance;
        // When this entry and the one before it are full (the first entry never counts as
        // one), the previous entry's estimate: litres / distance x 100, rounded to 2. A
        // zero distance is not guarded: the estimate is then an infinity or a NaN.
        std::optional<double> previousEstimate;
    };
    Step next(const FuelRecord& entry);

private:
    bool first_ = true;
    std::int32_t previousOdometer_ = 0;
    bool previousFullTank_ = false;
};

// The distance that stands for "nothing to measure from"; the list shows 未知 for it,
// also where a real step happens to be -1.
inline constexpr double kUnknownDistanceMarker = -1.0;
bool distanceShownAsUnknown(double distance);

struct ListedValues {
    std::optional<double> distance;  // nothing where the list says 未知
    std::optional<double> estimate;  // in L/100 km; nothing where the list says 不可计算
};

// The values of every entry, in the entries' order.
std::vector<ListedValues> listedValues(const std::vector<FuelRecord>& entries);

}  // namespace tankora
