// Which entries the date order (store/log_reorder.h) would move, worked out on entries
// read, so that a command can say so before anything is written.
#pragma once

#include <cstddef>
#include <vector>

#include "store/log_file_format.h"

namespace tankora {

struct DateOrderMove {
    std::size_t from = 0;  // place now, counted from 0
    std::size_t to = 0;    // place in date order
};

// The entries that change place, in the order they will stand; empty when the entries
// are in date order already.
std::vector<DateOrderMove> dateOrderMoves(const std::vector<FuelRecord>& entries);

}  // namespace tankora
