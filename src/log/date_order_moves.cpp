/*
 * Turns the permutation that dateOrder returns for the entries' dates and odometers into the list
 * of entries that would change place.
 */
#include "log/date_order_moves.h"

#include "store/log_reorder.h"

namespace tankora {

std::vector<DateOrderMove> dateOrderMoves(const std::vector<FuelRecord>& entries) {
    std::vector<DateOrderKey> keys;
    keys.reserve(entries.size());
    for (const FuelRecord& entry : entries) keys.push_back({entry.date, entry.odometer});
    const std::vector<std::int32_t> order = dateOrder(keys);
    std::vector<DateOrderMove> moves;
    for (std::size_t place = 0; place < order.size(); ++place) {
        const auto from = static_cast<std::size_t>(order[place]);
        // order[place] names the entry that will stand at place, so each entry already in its
        // place is left out.
        if (from != place) moves.push_back({from, place});
    }
    return moves;
}

}  // namespace tankora
