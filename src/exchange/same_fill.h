// When an incoming entry and a stored one are the same fill, and whether it came in
// again unchanged (a duplicate) or with other values (a conflict). Every import and
// merge decides this here, and only here.
#pragma once

#include <cstddef>
#include <vector>

#include "store/log_file_format.h"

namespace tankora {

// Odometers within this many kilometres, dates at most this many calendar days apart.
inline constexpr double kSameFillOdometerKm = 0.5;
inline constexpr double kSameFillDays = 1.0;
// Litres and amount within this much count as equal values.
inline constexpr double kSameValueTolerance = 0.01;

// The odometers agree within kSameFillOdometerKm and the calendar days lie at most
// kSameFillDays apart; the time of day plays no part. Non-finite values never match.
bool isSameFill(const FuelRecord& stored, const FuelRecord& incoming);
// Litres and amount within kSameValueTolerance, and the same full flag.
bool hasSameValues(const FuelRecord& stored, const FuelRecord& incoming);

enum class FillMatchKind { New, Duplicate, Conflict };
struct FillMatch {
    FillMatchKind kind = FillMatchKind::New;
    std::size_t logIndex = 0;  // the stored entry it is the same fill as (not for New)
};

// One answer per incoming entry, in its order. Each stored entry answers for at most one
// incoming entry: first every incoming entry takes a stored one with equal values, then
// the rest take the nearest stored one left (calendar days, then odometer, then the
// time of day where the incoming entry has one). So two fills at one pump stay two, and
// a file holding them both comes in as two duplicates.
std::vector<FillMatch> matchFills(const std::vector<FuelRecord>& log,
                                  const std::vector<FuelRecord>& incoming);

}  // namespace tankora
