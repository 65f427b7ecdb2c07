// `tankora-cli stats` as text: the window's captions and units, the order notice, and
// tables whose columns line up by display width.
#include "cli/statistics_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/display_width.h"
#include "stats/stats_fixtures.h"

namespace tankora::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kOrderNotice = "日期顺序有先后颠倒";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The display column where each cell after the first ends, for a right-aligned row.
std::size_t endOfLine(const std::string& line) { return displayWidth(line); }

TEST(StatisticsReport, SummaryYearsMonthsAndTheOrderNotice) {
    const std::string text = statisticsReport(computeFuelStatistics(turnOfTheYear(), kJan31_2025));
    EXPECT_THAT(text, HasSubstr("平均油耗              8.08 升/百公里\n"));
    EXPECT_THAT(text, HasSubstr("\n按年\n年份    加油量(升)  油费(元)  里程(公里)  平均油价(元/升)\n"));
    EXPECT_THAT(text, HasSubstr("\n2024年          70       540         400             7.71\n"));
    EXPECT_THAT(text, HasSubstr("\n2025年1月           75       610         900             8.13\n"));
    EXPECT_THAT(text, Not(HasSubstr(kOrderNotice)));
    EXPECT_THAT(text, Not(HasSubstr("\t")));

    std::vector<FuelRecord> shuffled = turnOfTheYear();
    std::swap(shuffled[0], shuffled[3]);
    EXPECT_THAT(statisticsReport(computeFuelStatistics(shuffled, kJan31_2025)), HasSubstr(kOrderNotice));
    EXPECT_THAT(statisticsReport(computeFuelStatistics(shuffled, kJan31_2025)),
                HasSubstr("tankora-cli sort"));
    // No figure: the word, and no unit after it.
    EXPECT_THAT(statisticsReport(computeFuelStatistics({}, kJan31_2025)),
                HasSubstr("平均油耗              不可计算\n"));
}

TEST(StatisticsReport, EveryRowOfATableEndsInTheSameColumn) {
    const std::vector<std::string> lines =
        linesOf(statisticsReport(computeFuelStatistics(turnOfTheYear(), kJan31_2025)));
    for (const char* title : {"按年", "按月"}) {
        const auto at = std::find(lines.begin(), lines.end(), title);
        ASSERT_NE(at, lines.end()) << title;
        const std::size_t end = endOfLine(*(at + 1));
        std::size_t rows = 0;
        for (auto row = at + 2; row != lines.end() && !row->empty(); ++row, ++rows)
            EXPECT_EQ(endOfLine(*row), end) << *row;
        EXPECT_GE(rows, 1u) << title;
    }
}

}  // namespace
}  // namespace tankora::testing
