#include <memory>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/statistics_report.h"
#include "cli/store_failure_text.h"
#include "stats/fuel_statistics.h"
#include "stats/local_now.h"
#include "stats/statistics_entries.h"
#include "stats/statistics_json.h"

namespace tankora {
namespace {

void runStats(CliContext& context, bool json) {
    // The statistics window's read and its rule: every entry or a failure told.
    const std::string path = context.databasePath();
    FuelLogStore store;
    const StatisticsEntries read = readStatisticsEntries(store, path);
    if (read.openFailure != StoreFailure::None) return context.fail(openFailureText(read.openFailure, path));
    if (!read.ok()) return context.fail(terminalText(read.failure) + " " + path);
    if (read.needsRepair) noteNeedsRepair(context, path);
    const FuelStatistics statistics = computeFuelStatistics(read.entries, localDateTimeNow());
    if (json) {
        context.out << statisticsJson(statistics);
        return;
    }
    // The same captions and units as the statistics window's table.
    context.out << statisticsReport(statistics);
}

}  // namespace

void registerStatsCommand(CLI::App& app, CliContext& context) {
    auto json = std::make_shared<bool>(false);
    CLI::App* command = addCommand(app, "stats", kStatsCommand);
    command->add_flag("--json", *json, std::string(kStatsJsonOption));
    command->callback([&context, json] { runStats(context, *json); });
}

}  // namespace tankora
