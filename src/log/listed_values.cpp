/*
 * Derives each entry's listed distance and estimate from consecutive pairs of entries. The walk
 * carries the previous odometer and fullness from call to call, and listedValues places each
 * estimate on the entry before the one that yields it.
 */
#include "log/listed_values.h"

#include <cmath>

#include "text/number_text.h"

namespace tankora {

bool distanceShownAsUnknown(double distance) {
    // Anything within 1e-7 of -1 counts as the marker, so a real step of -1.00000005 also shows as
    // unknown.
    constexpr double kSameValue = 1e-7;
    return std::fabs(distance - kUnknownDistanceMarker) <= kSameValue;
}

ListedValueWalk::Step ListedValueWalk::next(const FuelRecord& entry) {
    Step step;
    if (first_) {
        first_ = false;
    } else {
        // The previous odometer was cut to a whole number, so 1000.6 followed by 1250.4 gives
        // 250.4.
        const double distance = entry.odometer - static_cast<double>(previousOdometer_);
        step.distance = distance;
        // A full-to-full interval: its estimate stands on the entry opening it.
        if (entry.fullTank && previousFullTank_)
            step.previousEstimate = roundTo(entry.litres / distance * 100.0, 2);
        // This is updated only after the first entry, so the first entry's fullness is never
        // stored and it never opens an interval.
        previousFullTank_ = entry.fullTank;
    }
    previousOdometer_ = truncateToInteger(entry.odometer);
    return step;
}

std::vector<ListedValues> listedValues(const std::vector<FuelRecord>& entries) {
    std::vector<ListedValues> values(entries.size());
    ListedValueWalk walk;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ListedValueWalk::Step step = walk.next(entries[i]);
        if (step.distance && !distanceShownAsUnknown(*step.distance)) values[i].distance = step.distance;
        // i is at least 1 here, because the first step never carries an estimate.
        if (step.previousEstimate) values[i - 1].estimate = step.previousEstimate;
    }
    return values;
}

}  // namespace tankora
