/*
 * Builds the text the stats command prints: a two-column summary of captions and values, the
 * date-order notice when it applies, then a table per year and a table per month. Every cell
 * passes through terminalText before alignedTable lines the columns up. Each period table starts
 * with a blank line and its title, so the sections stand apart when printed one after another.
 */
#include "cli/statistics_report.h"

#include "cli/aligned_table.h"
#include "cli/cli_context.h"
#include "stats/statistics_texts.h"

namespace tankora {
namespace {

// Converts the cells in order, one for one, so each row keeps the length and column order that
// periodTitles and periodTexts gave it.
std::vector<std::string> inTerminalText(const std::vector<std::string>& gbk) {
    std::vector<std::string> utf8;
    for (const std::string& cell : gbk) utf8.push_back(terminalText(cell));
    return utf8;
}

// The period's name on the left, its figures right-aligned under their titles.
std::string periodTable(const std::string& title, bool months, const std::vector<PeriodFigures>& periods) {
    // The first row holds the column titles; `months` picks the month wording. The five alignments
    // given below assume five cells in every row.
    std::vector<std::vector<std::string>> rows{inTerminalText(periodTitles(months))};
    for (const PeriodFigures& period : periods) rows.push_back(inTerminalText(periodTexts(period)));
    return "\n" + terminalText(title) + "\n" +
           alignedTable(rows, {Align::Left, Align::Right, Align::Right, Align::Right, Align::Right});
}

}  // namespace

std::string statisticsReport(const FuelStatistics& statistics) {
    std::vector<std::vector<std::string>> summary;
    for (const StatisticsFigure& figure : summaryFigures(statistics)) {
        std::string value = figure.value;
        // An absent figure is said in words, and a unit after them would read wrong.
        if (!figure.unit.empty() && figure.value != kNoFigure) value += " " + figure.unit;
        summary.push_back({terminalText(figure.caption), terminalText(value)});
    }
    std::string text = alignedTable(summary, {Align::Left, Align::Left});
    // The notice goes straight after the summary table and before both period tables.
    if (statistics.datesOutOfOrder) text += terminalText(kDatesOutOfOrderNotice) + "\n";
    text += periodTable(kByYearTitle, false, statistics.years);
    text += periodTable(kByMonthTitle, true, statistics.months);
    return text;
}

}  // namespace tankora
