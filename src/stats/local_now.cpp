#include "stats/local_now.h"

#include <time.h>

namespace tankora {
namespace {

constexpr double kSecondsPerDay = 86400.0;

}  // namespace

double localDateTimeNow() {
    const time_t now = ::time(nullptr);
    tm local{};
    // Seconds since 1970 in UTC, moved by the zone's offset: the local wall clock's count.
    const long offset = ::localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
    return kUnixEpochDate + (static_cast<double>(now) + static_cast<double>(offset)) / kSecondsPerDay;
}

}  // namespace tankora
