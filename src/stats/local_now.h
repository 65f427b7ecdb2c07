// The wall clock as a date-time, for the command line's "last twelve months" (the
// window takes it from Qt).
#pragma once

namespace tankora {

// 1970-01-01 as a date-time: where time_t and Qt's milliseconds count from.
inline constexpr double kUnixEpochDate = 25569.0;

// Now in local time, as days since 1899-12-30 with the time of day as the fraction.
double localDateTimeNow();

}  // namespace tankora
