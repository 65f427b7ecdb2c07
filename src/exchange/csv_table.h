// CSV text (RFC 4180: quoted fields may hold separators, quotes and line breaks) split
// into rows of cells, each row with the line of the file it starts on.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tankora {

// Why a row could not be split into cells; such a row has no cells.
enum class CsvRowProblem {
    None,
    // A quote opened on the row's line that closes nowhere: it reaches the end of the
    // file, or a later line that reads as a row of its own comes first.
    UnclosedQuote,
    NulByte,  // a cell holds a zero byte
};

struct CsvRow {
    int line = 0;  // 1-based line of the file where the row starts
    std::vector<std::string> cells;
    CsvRowProblem problem = CsvRowProblem::None;
};

// No logbook comes near this many cells; a file that has more is refused rather than
// held in memory (a few tens of MB at most).
inline constexpr std::size_t kMaxCsvCells = 1'000'000;

enum class CsvEnd {
    Complete,
    TooManyCells,  // more than kMaxCsvCells
    Cancelled,     // the progress call said stop
    OutOfMemory,   // a cell could not be held
};

struct CsvTable {
    std::vector<CsvRow> rows;
    CsvEnd end = CsvEnd::Complete;  // not Complete: reading stopped, the rows are partial
};

// Told how many bytes of the text are read; answers false to stop reading.
using CsvProgress = std::function<bool(std::size_t bytesRead)>;

// What a line inside a quoted cell may be taken for.
enum class QuotedLines {
    // A line that alone reads as a whole row of at least as many cells as the row before
    // ends the quote: the quote was a stray one. Files from elsewhere.
    Checked,
    // Always part of the cell: a file this program wrote, whose quotes all close.
    Trusted,
};

// Rows in file order; blank lines give no row. Spaces around unquoted cells are dropped.
// A line ends at LF, CR LF or a lone CR. A quoted cell may run over several lines; one
// whose quote never closes is a row with the problem UnclosedQuote at its first line,
// and the lines after that line are read as rows again.
CsvTable readCsv(std::string_view text, char separator, const CsvProgress& progress = {},
                 QuotedLines quotedLines = QuotedLines::Checked);

// ',', ';' or tab: the one that splits the first non-blank line into the most cells
// (outside quotes); ',' when none does.
char guessSeparator(std::string_view text);

// One cell as the export writes it: quoted when it holds a separator, a quote or a line
// break, or starts or ends with a blank (which an unquoted cell would lose); quotes
// doubled.
std::string csvCell(std::string_view text);

// A text as the export writes it, so that a spreadsheet takes no text for a formula: one
// that starts with '=', '+', '-', '@', a tab or a CR gets a leading "'". So does one that
// starts with "'" itself, so that the import can always take exactly one "'" away.
std::string sheetText(std::string_view text);
// The text that sheetText was given: one leading "'" taken away.
std::string_view textOfSheetText(std::string_view cell);

}  // namespace tankora
