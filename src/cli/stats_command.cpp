/*
 * Registers the stats command and runs it. The command reads the log through readStatisticsEntries
 * and stops with a message on an open or read failure. A log that needs repair is only noted
 * before going on. It then computes the statistics against the current local date and time and
 * prints one result. --intervals chooses the interval list over the report, and --json chooses
 * JSON over a table for whichever is printed. The flags land in a shared StatsArguments that the
 * callback reads after parsing.
 */
#include <memory>
#include <ostream>

#include "cli/aligned_table.h"
#include "cli/cli_texts.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/statistics_report.h"
#include "cli/store_failure_text.h"
#include "stats/fuel_statistics.h"
#include "stats/local_now.h"
#include "stats/statistics_entries.h"
#include "stats/statistics_json.h"
#include "stats/statistics_texts.h"

namespace tankora {
namespace {

// Both flags default to false, which gives the text report.
struct StatsArguments {
    bool json = false;
    bool intervals = false;
};

// Every full-to-full interval, in the statistics window's words.
std::string intervalsTable(const FuelStatistics& statistics) {
    // The title row comes first, then one row per interval. Every cell, titles included, is
    // converted in place afterwards; the six alignments assume six columns.
    std::vector<std::vector<std::string>> rows{intervalTitles()};
    for (const FullToFullInterval& interval : statistics.intervals) rows.push_back(intervalTexts(interval));
    for (std::vector<std::string>& row : rows)
        for (std::string& cell : row) cell = terminalText(cell);
    return alignedTable(rows,
                        {Align::Left, Align::Left, Align::Right, Align::Right, Align::Right, Align::Left});
}

void runStats(CliContext& context, const StatsArguments& arguments) {
    // The statistics window's read and its rule: every entry or a failure told.
    const std::string path = context.databasePath();
    FuelLogStore store;
    const StatisticsEntries read = readStatisticsEntries(store, path);
    // An open failure is checked first and has its own wording. Otherwise a read that is not ok is
    // told as its failure text followed by the path.
    if (read.openFailure != StoreFailure::None) return context.fail(openFailureText(read.openFailure, path));
    if (!read.ok()) return context.fail(terminalText(read.failure) + " " + path);
    // A note, not a stop: the statistics are still computed and printed.
    if (read.needsRepair) noteNeedsRepair(context, path);
    const FuelStatistics statistics = computeFuelStatistics(read.entries, localDateTimeNow());
    if (arguments.intervals) {
        context.out << (arguments.json ? intervalsJson(statistics) : intervalsTable(statistics));
        return;
    }
    if (arguments.json) {
        context.out << statisticsJson(statistics);
        return;
    }
    // The same captions and units as the statistics window's table.
    context.out << statisticsReport(statistics);
}

}  // namespace

void registerStatsCommand(CLI::App& app, CliContext& context) {
    // Heap-held and shared with the callback for the same reason as the sort flag: the parser
    // fills it after registration returns.
    auto arguments = std::make_shared<StatsArguments>();
    CLI::App* command = addCommand(app, "stats", kStatsCommand);
    command->add_flag("--json", arguments->json, std::string(kStatsJsonOption));
    command->add_flag("--intervals", arguments->intervals, std::string(kStatsIntervalsOption));
    command->callback([&context, arguments] { runStats(context, *arguments); });
}

}  // namespace tankora
