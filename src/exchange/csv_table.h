// CSV text (RFC 4180: quoted fields may hold separators, quotes and line breaks) split
// into rows of cells, each row with the line of the file it starts on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tankora {

struct CsvRow {
    int line = 0;  // 1-based line of the file where the row starts
    std::vector<std::string> cells;
};

// No logbook comes near this many cells; a file that has more is refused rather than
// held in memory (a few tens of MB at most).
inline constexpr std::size_t kMaxCsvCells = 1'000'000;

struct CsvTable {
    std::vector<CsvRow> rows;
    bool complete = true;  // false: reading stopped at kMaxCsvCells
};

// Rows in file order; blank lines give no row. Spaces around unquoted cells are dropped.
CsvTable readCsv(std::string_view text, char separator);

// ',', ';' or tab: the one that splits the first non-blank line into the most cells
// (outside quotes); ',' when none does.
char guessSeparator(std::string_view text);

// One cell as the export writes it: quoted when it holds a separator, a quote or a line
// break, quotes doubled.
std::string csvCell(std::string_view text);

}  // namespace tankora
