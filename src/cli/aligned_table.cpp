/*
 * Lays out rows of cells in two passes: first the widest display width of each column, then each
 * line padded to those widths.
 */
#include "cli/aligned_table.h"

#include <algorithm>

#include "cli/display_width.h"

namespace tankora {

std::string alignedTable(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<Align>& alignment) {
    std::vector<std::size_t> widths;
    for (const std::vector<std::string>& row : rows) {
        // The column count grows to that of the longest row, so shorter rows are later given empty
        // cells.
        if (row.size() > widths.size()) widths.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
    std::string text;
    for (const std::vector<std::string>& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const std::string empty;
            const std::string& cell = c < row.size() ? row[c] : empty;
            // This never underflows, because the first pass made widths[c] at least as large as
            // this cell's width.
            const std::string padding(widths[c] - displayWidth(cell), ' ');
            if (c > 0) line += "  ";
            const bool right = c < alignment.size() && alignment[c] == Align::Right;
            line += right ? padding + cell : cell + padding;
        }
        // Only trailing spaces are cut. An all-blank line becomes empty, since npos + 1 wraps to 0
        // and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    return text;
}

}  // namespace tankora
