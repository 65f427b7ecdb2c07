/*
 * Builds the report page as one string from a ReportSnapshot. The page holds the fixed head, then
 * a title of product name and version, then the eight label texts in two lines. After them come a
 * header row of column titles and one table row per list row. Every text taken from the snapshot
 * goes through escapeHtmlText, while the page's own markup is added as it stands.
 */
#include "report/report_page.h"

#include <cstdint>

#include "text/number_text.h"

namespace tankora {
namespace {

constexpr std::string_view kTitleStart = "<font color=red>";
constexpr std::string_view kVersionSeparator = " v";
constexpr std::string_view kTitleEnd =
    "\x20\xc9\xfa\xb3\xc9\xb5\xc4\xd3\xcd\xba\xc4\xb1\xa8\xb8\xe6"  //  生成的油耗报告
    "</font><br>";
constexpr std::string_view kSummaryStart = "<br>";
constexpr std::string_view kSummaryLineBreak = " <br><br>";
constexpr std::string_view kSummaryEnd = "<br><br>";
// The summary items are set apart by these runs of spaces; a browser folds each run into one
// blank.
constexpr std::string_view kFiveSpaces = "     ";
constexpr std::string_view kSixSpaces = "      ";
constexpr std::string_view kRowStart = "<tr align=\"center\">";
constexpr std::string_view kRowEnd = "</tr>";
constexpr std::string_view kHeaderCellStart = "<td bgcolor=\"#EEEDEA\" width=\"";
constexpr std::string_view kDataCellStart = "<td bgcolor=\"#FFFFFF\" width=\"";
constexpr std::string_view kCellWidthEnd = "\">";
// Each cell ends with CR LF, so the page source holds one cell per line.
constexpr std::string_view kCellEnd = "</td>\r\n";
constexpr std::string_view kPageEnd = "</table></body></html>";

// The width goes in as whole pixels, so 50 gives width="50" ahead of the escaped cell text.
void appendCell(std::string& page, std::string_view cellStart, int width, std::string_view text) {
    page += cellStart;
    page += numberToText(static_cast<std::int32_t>(width));
    page += kCellWidthEnd;
    page += escapeHtmlText(text);
    page += kCellEnd;
}

void appendSummary(std::string& page, const ReportSnapshot& snapshot) {
    // Label numbers start at 1, while snapshot.labels starts at 0.
    auto label = [&snapshot](int labelNumber) { return escapeHtmlText(snapshot.labels[labelNumber - 1]); };
    page += kSummaryStart;
    page += label(5);  // days covered
    page += kSixSpaces;
    page += label(1);  // total distance
    page += kSixSpaces;
    page += label(2);  // total fuel
    page += kSixSpaces;
    page += label(4);  // total fuel cost
    page += kSummaryLineBreak;
    page += label(6);  // average fuel price
    page += kFiveSpaces;
    page += label(3);  // average distance per day
    page += kFiveSpaces;
    page += label(7);  // average consumption
    page += kSixSpaces;
    page += label(8);  // average cost per kilometre
    page += kSummaryEnd;
}

}  // namespace

// Works byte by byte. GBK second bytes lie at 0x40 and above, so none of them is taken for one of
// the three characters, which all lie below 0x40. A two-byte character is therefore never split.
std::string escapeHtmlText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char byte : text) {
        switch (byte) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += byte;
        }
    }
    return escaped;
}

std::string buildReportPage(const ReportSnapshot& snapshot) {
    std::string page(kReportHead);

    page += kTitleStart;
    page += escapeHtmlText(snapshot.productName);
    page += kVersionSeparator;
    page += escapeHtmlText(snapshot.version);
    page += kTitleEnd;

    appendSummary(page, snapshot);

    page += kRowStart;
    for (const ReportColumn& column : snapshot.columns)
        appendCell(page, kHeaderCellStart, column.width, column.title);
    page += kRowEnd;

    // A row may hold more cells than the header has titles; each cell is written as it stands.
    for (const std::vector<ReportCell>& row : snapshot.rows) {
        page += kRowStart;
        for (const ReportCell& cell : row) appendCell(page, kDataCellStart, cell.width, cell.text);
        page += kRowEnd;
    }

    page += kPageEnd;
    return page;
}

}  // namespace tankora
