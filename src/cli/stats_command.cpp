#include <memory>
#include <ostream>

#include "cli/commands.h"
#include "stats/fuel_statistics.h"
#include "stats/local_today.h"
#include "stats/statistics_entries.h"
#include "stats/statistics_json.h"
#include "stats/statistics_texts.h"

namespace tankora {
namespace {

void runStats(CliContext& context, bool json) {
    // The statistics window's read and its rule: every entry or a failure told.
    const std::string path = context.databasePath();
    FuelLogStore store;
    const StatisticsEntries read = readStatisticsEntries(store, path);
    if (!read.ok()) return context.fail(terminalText(read.failure) + " " + path);
    if (read.needsRepair) noteNeedsRepair(context, path);
    const FuelStatistics statistics = computeFuelStatistics(read.entries, localDateTimeNow());
    if (json) {
        context.out << statisticsJson(statistics);
        return;
    }
    // The same captions and units as the statistics window's table.
    context.out << terminalText(statisticsText(statistics));
}

}  // namespace

void registerStatsCommand(CLI::App& app, CliContext& context) {
    auto json = std::make_shared<bool>(false);
    CLI::App* command = app.add_subcommand(
        "stats",
        "Print full-to-full consumption, totals, the last 12 months and the figures per year and month");
    command->add_flag("--json", *json, "As one JSON object (L/100 km; null where no valid interval)");
    command->callback([&context, json] { runStats(context, *json); });
}

}  // namespace tankora
