// sort: a log out of date order put in date order, as 按日期整理 does in the window.
#include <filesystem>
#include <istream>
#include <memory>
#include <ostream>

#include "cli/aligned_table.h"
#include "cli/cli_texts.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/store_failure_text.h"
#include "exchange/exchange_texts.h"
#include "exchange/log_export.h"
#include "log/date_order_moves.h"
#include "text/number_text.h"

namespace tankora {
namespace {

// Enough to see what the sort does; the rest is counted.
constexpr std::size_t kMovesShown = 20;
constexpr std::size_t kDateLength = 10;  // "2024-03-07" of "2024-03-07 13:05:09"

// Prints the total number of moves, then at most kMovesShown of them as rows. The first two
// columns are 1-based positions, before and after the sort. For example, 25 moves give 20 rows and
// a closing line counting the 5 not shown.
void printMoves(CliContext& context, const std::vector<FuelRecord>& entries,
                const std::vector<DateOrderMove>& moves) {
    context.out << filled(kSortMovesTitle, {numberToText(static_cast<double>(moves.size()))}) << '\n';
    std::vector<std::vector<std::string>> rows{{terminalText(kSerialHeader), std::string(kNewSerialCaption),
                                                terminalText(kDateHeader), terminalText(kOdometerHeader)}};
    for (std::size_t i = 0; i < moves.size() && i < kMovesShown; ++i) {
        // `from` indexes `entries`, so the moves must come from this same vector, as runSort
        // computes them. The date and odometer shown are the moved entry's.
        const FuelRecord& entry = entries[moves[i].from];
        rows.push_back({numberToText(static_cast<double>(moves[i].from + 1)),
                        numberToText(static_cast<double>(moves[i].to + 1)),
                        exportDateText(entry.date).substr(0, kDateLength), numberToText(entry.odometer)});
    }
    context.out << alignedTable(rows, {Align::Right, Align::Right, Align::Left, Align::Right});
    if (moves.size() > kMovesShown)
        context.out << filled(kMoreMoves, {numberToText(static_cast<double>(moves.size() - kMovesShown))})
                    << '\n';
}

// Input that is not a terminal has no one to answer, so the command fails and asks for --yes
// instead of reading piped text as the answer. Only an answer accepted by isYesAnswer goes on.
bool confirmedSort(CliContext& context, const std::string& log) {
    if (!context.inputIsTerminal) {
        context.fail(kSortNeedsYes);
        return false;
    }
    // Flushed so the question is on screen before getline waits.
    context.out << filled(kConfirmSort, {log}) << std::flush;
    std::string answer;
    std::getline(context.in, answer);
    if (isYesAnswer(answer)) return true;
    context.out << kSortDeclined << '\n';
    return false;
}

// The preview comes from a plain read. The sort itself is done by the store on the log reopened
// for writing, and the count printed at the end is the store's `moved`, not the number of moves
// previewed.
void runSort(CliContext& context, bool yes) {
    const std::string log = context.databasePath();
    const std::optional<std::vector<FuelRecord>> entries = readLogAt(context, log);
    if (!entries) return;
    const std::vector<DateOrderMove> moves = dateOrderMoves(*entries);
    if (moves.empty()) {
        context.out << filled(kAlreadyInOrder, {log}) << '\n';
        return;
    }
    printMoves(context, *entries, moves);
    // With --yes no question is asked. A declined or impossible confirmation returns before the
    // log is opened for writing, so the file is untouched.
    if (!yes && !confirmedSort(context, log)) return;

    FuelLogStore store;
    // Waits for another program's change to end, as an import does.
    if (!store.open(log, OpenMode::Writing)) {
        return context.fail(filled(kSortNotOpened, {openFailureText(store.lastFailure(), log)}));
    }
    // A repair at open, written but not known to be on the disk, is told before the sort.
    if (store.lastFailure() == StoreFailure::WrittenNotSynced)
        context.warn(companionFailureText(openRepairNotSyncedWords(), log));
    std::int32_t moved = 0;
    const bool sorted = store.sortByDate("sort", &moved);
    // Taken before close, so the failure reported is the sort's, whatever close does.
    const StoreFailure failure = store.lastFailure();
    store.close(log);
    // A short write gets its own message naming the kept copies' folder. Every other failure is
    // worded by storeFailureText.
    if (!sorted && failure == StoreFailure::ShortWrite)
        return context.fail(filled(kSortWriteStopped, {keptCopiesFolderOf(log)}));
    if (!sorted) return context.fail(filled(kSortFailed, {storeFailureText(failure, log)}));
    // The store can find nothing to move even though the preview listed moves, for example when
    // the log was put in order between the read and the open; that is reported as already in
    // order.
    if (moved == 0) {
        context.out << filled(kAlreadyInOrder, {log}) << '\n';
        return;
    }
    context.out << filled(kSorted, {log, numberToText(moved), keptCopiesFolderOf(log)}) << '\n';
}

}  // namespace

void registerSortCommand(CLI::App& app, CliContext& context) {
    // The flag lives on the heap and is shared with the callback, because the parser writes it
    // after this function has returned. `context` is captured by reference and must outlive `app`.
    auto yes = std::make_shared<bool>(false);
    CLI::App* command = addCommand(app, "sort", kSortCommand);
    command->add_flag("--yes,-y", *yes, std::string(kSortYesOption));
    command->callback([&context, yes] { runSort(context, *yes); });
}

}  // namespace tankora
