// The statistics as `tankora-cli stats` prints them (UTF-8): the summary's captions and
// values, the notice when dates are out of order, then the figures per year and per
// month, each as a table whose columns line up in a terminal.
#pragma once

#include <string>

#include "stats/fuel_statistics.h"

namespace tankora {

std::string statisticsReport(const FuelStatistics& statistics);

}  // namespace tankora
