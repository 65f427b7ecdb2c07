// The wall clock as a date-time, for the command line's "last twelve months" (the
// window takes it from Qt).
#pragma once

namespace tankora {

// Now in local time, as days since 1899-12-30 with the time of day as the fraction.
double localDateTimeNow();

}  // namespace tankora
