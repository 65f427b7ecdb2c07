/*
 * Decides which stored log entries are the same fill as incoming ones. StoredFills indexes the
 * finite stored entries by calendar day and odometer, and take finds the best one left for an
 * incoming entry and removes it, so no stored entry answers twice. matchFills runs two passes over
 * one StoredFills: first only equal-valued matches (duplicates), then any same fill among those
 * left (conflicts). isSameFill and hasSameValues are the rules both passes use.
 */
#include "exchange/same_fill.h"

#include <cmath>
#include <optional>
#include <set>
#include <tuple>

#include "text/date_text.h"

namespace tankora {
namespace {

// Readings written with one decimal differ from their sum by a rounding error.
constexpr double kOdometerSlack = 1e-9;
// However hostile the file (thousands of fills at one odometer on one day), each
// incoming entry looks at no more stored entries than this.
constexpr int kMostCandidates = 64;

// Entries with a non-finite date or odometer are never indexed or matched.
bool isFinite(const FuelRecord& r) { return std::isfinite(r.date) && std::isfinite(r.odometer); }

// With the 0.5 km limit, 1000.0 and 1000.5 agree and 1000.0 and 1000.6 do not.
bool odometersAgree(double a, double b) { return std::fabs(a - b) <= kSameFillOdometerKm + kOdometerSlack; }

bool hasTimeOfDay(double date) { return dateOnly(date) != date; }

// The stored entries not yet answering for an incoming one, by calendar day and odometer.
class StoredFills {
public:
    // Ordered by (day, odometer, index), so one day's entries sit together in ascending odometer
    // order.
    explicit StoredFills(const std::vector<FuelRecord>& log) : log_(log) {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (isFinite(log[i])) free_.emplace(dateOnly(log[i].date), log[i].odometer, i);
    }

    // The stored entry the incoming one takes in this pass, taken out of the free ones.
    std::optional<std::size_t> take(const FuelRecord& incoming, bool equalValuesOnly) {
        if (!isFinite(incoming)) return std::nullopt;
        const double day = dateOnly(incoming.date);
        using Distance = std::tuple<double, double, double>;
        std::optional<std::pair<Distance, Key>> best;
        int looked = 0;
        // Only the same day and the days one step either side are searched; dateOnly values are
        // compared exactly against the keys.
        for (const double nearby : {day, day - kSameFillDays, day + kSameFillDays}) {
            auto it =
                free_.lower_bound(Key{nearby, incoming.odometer - kSameFillOdometerKm - kOdometerSlack, 0});
            for (; it != free_.end() && std::get<0>(*it) == nearby && looked < kMostCandidates; ++it) {
                const FuelRecord& stored = log_[std::get<2>(*it)];
                if (!odometersAgree(stored.odometer, incoming.odometer)) {
                    // Past the upper edge of the odometer window nothing later in this day can
                    // agree, since keys ascend by odometer.
                    if (stored.odometer > incoming.odometer) break;
                    continue;
                }
                // Only candidates that agree on odometer count toward kMostCandidates, and the
                // count is shared by all three days.
                ++looked;
                if (!isSameFill(stored, incoming)) continue;
                if (equalValuesOnly && !hasSameValues(stored, incoming)) continue;
                // Compared in order: day distance, then odometer distance, then time difference;
                // stored 1000.0 on the same day beats stored 1000.3 a day later even though the
                // latter matches an incoming 1000.3 exactly.
                const Distance distance{
                    std::fabs(nearby - day), std::fabs(stored.odometer - incoming.odometer),
                    hasTimeOfDay(incoming.date) ? std::fabs(stored.date - incoming.date) : 0.0};
                // Strict less-than keeps the first found on a tie.
                if (!best || distance < best->first) best.emplace(distance, *it);
            }
        }
        if (!best) return std::nullopt;
        // Removed so the same stored entry cannot answer for a later incoming one.
        free_.erase(best->second);
        return std::get<2>(best->second);
    }

private:
    using Key = std::tuple<double, double, std::size_t>;
    const std::vector<FuelRecord>& log_;
    std::set<Key> free_;
};

}  // namespace

bool isSameFill(const FuelRecord& stored, const FuelRecord& incoming) {
    if (!isFinite(stored) || !isFinite(incoming)) return false;
    return odometersAgree(stored.odometer, incoming.odometer) &&
           std::fabs(dateOnly(stored.date) - dateOnly(incoming.date)) <= kSameFillDays;
}

bool hasSameValues(const FuelRecord& stored, const FuelRecord& incoming) {
    // a == b covers equal infinities; the 1e-9 absorbs binary rounding, so 30.00 and 30.01 litres
    // count as equal.
    auto near = [](double a, double b) { return a == b || std::fabs(a - b) <= kSameValueTolerance + 1e-9; };
    return near(stored.litres, incoming.litres) && near(stored.amount, incoming.amount) &&
           stored.fullTank == incoming.fullTank;
}

std::vector<FillMatch> matchFills(const std::vector<FuelRecord>& log,
                                  const std::vector<FuelRecord>& incoming) {
    std::vector<FillMatch> matches(incoming.size());
    StoredFills stored(log);
    // The first pass takes only equal-valued partners; a log holding 30 L and 20 L fills at one
    // pump, and a file holding both in either order, gives two duplicates rather than a conflict.
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        if (const std::optional<std::size_t> index = stored.take(incoming[i], true))
            matches[i] = {FillMatchKind::Duplicate, *index};
    }
    // The second pass sees only stored entries the first pass left free.
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        if (matches[i].kind != FillMatchKind::New) continue;
        if (const std::optional<std::size_t> index = stored.take(incoming[i], false))
            matches[i] = {FillMatchKind::Conflict, *index};
    }
    return matches;
}

}  // namespace tankora
