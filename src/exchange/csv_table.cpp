#include "exchange/csv_table.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tankora {
namespace {

// libcsv grows a cell's buffer by this much at a time; its default of 128 bytes makes a
// cell of megabytes cost a reallocation every 128 bytes.
constexpr std::size_t kCellBlock = 64 * 1024;
constexpr std::size_t kProgressEvery = 256 * 1024;  // bytes read between two progress calls

// One libcsv parser, freed when it goes.
class Parser {
public:
    explicit Parser(char separator) : separator_(separator) { start(); }
    ~Parser() { csv_free(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Forgets a row begun, keeping the cell buffer: csv_fini with no callbacks hands the
    // pending cell to nobody and resets the state.
    void restart() {
        if (ready_) csv_fini(&parser_, nullptr, nullptr, nullptr);
    }
    bool feed(std::string_view bytes, void (*cell)(void*, std::size_t, void*), void (*rowEnd)(int, void*),
              void* context) {
        return ready_ &&
               csv_parse(&parser_, bytes.data(), bytes.size(), cell, rowEnd, context) == bytes.size();
    }

private:
    void start() {
        parser_ = csv_parser{};
        ready_ = csv_init(&parser_, CSV_APPEND_NULL) == 0;
        csv_set_delim(&parser_, static_cast<unsigned char>(separator_));
        csv_set_blk_size(&parser_, kCellBlock);
    }

    csv_parser parser_{};
    char separator_;
    bool ready_ = false;
};

struct Collector {
    std::vector<CsvRow> rows;
    CsvRow current;
    int rowStartLine = 1;
    std::size_t committedCells = 0;
    std::size_t lastRowCells = 0;  // of the last row read whole
    bool nul = false;
    bool rowEnded = false;
    bool full = false;
};

void onCell(void* data, std::size_t length, void* context) {
    auto& c = *static_cast<Collector*>(context);
    if (c.full) return;
    if (c.committedCells + c.current.cells.size() >= kMaxCsvCells) {
        c.full = true;
        return;
    }
    const char* bytes = data ? static_cast<const char*>(data) : "";
    if (!data) length = 0;
    if (std::memchr(bytes, '\0', length) != nullptr) c.nul = true;
    c.current.cells.emplace_back(bytes, length);
}

void onRowEnd(int, void* context) {
    auto& c = *static_cast<Collector*>(context);
    c.rowEnded = true;
    if (c.full) return;
    CsvRow row = std::move(c.current);
    c.current = CsvRow{};
    // The next row is most likely as wide; a header of a million cells is not.
    c.current.cells.reserve(std::min<std::size_t>(row.cells.size(), 256));
    row.line = c.rowStartLine;
    c.committedCells += row.cells.size();
    if (c.nul) {
        row.cells.clear();
        row.problem = CsvRowProblem::NulByte;
        c.nul = false;
    } else {
        c.lastRowCells = row.cells.size();
    }
    c.rows.push_back(std::move(row));
}

void countCell(void*, std::size_t, void* context) { ++static_cast<Collector*>(context)->committedCells; }
void endProbe(int, void* context) { static_cast<Collector*>(context)->rowEnded = true; }

bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Whether libcsv begins no row on the line: blanks and line ends only (a tab is a cell
// boundary when it is the separator). Plain loops: find_first_not_of tries each byte
// against the set with a call of its own.
bool beginsNoRow(std::string_view line, char separator) {
    return std::all_of(line.begin(), line.end(), [separator](char c) {
        return c == ' ' || c == '\r' || c == '\n' || (c == '\t' && separator != '\t');
    });
}

// The end of the line that starts at `start`: after its LF, CR LF or lone CR.
std::size_t lineEnd(std::string_view text, std::size_t start) {
    const auto at = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                                 [](char c) { return c == '\n' || c == '\r'; });
    if (at == text.end()) return text.size();
    const auto end = static_cast<std::size_t>(at - text.begin());
    if (*at == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return end + 2;
    return end + 1;
}

bool endsLine(std::string_view line) { return !line.empty() && (line.back() == '\n' || line.back() == '\r'); }

// Whether the line alone reads as a whole row of at least `minCells` cells.
bool readsAsRow(Parser& probe, std::string_view line, char separator, std::size_t minCells) {
    if (std::count(line.begin(), line.end(), separator) + 1 < static_cast<std::ptrdiff_t>(minCells))
        return false;
    Collector counted;
    const bool read = probe.feed(line, countCell, endProbe, &counted) &&
                      (endsLine(line) || probe.feed("\n", countCell, endProbe, &counted));
    probe.restart();
    return read && counted.rowEnded && counted.committedCells >= minCells;
}

}  // namespace

// libcsv does the quoting rules; it does not count lines, so the text is fed one line at
// a time, and a row starts on the first line fed while no row was open. A line that
// leaves a row open is inside a quoted cell.
CsvTable readCsv(std::string_view text, char separator, const CsvProgress& progress,
                 QuotedLines quotedLines) {
    Collector c;
    Parser parser(separator);
    Parser probe(separator);
    CsvEnd end = CsvEnd::Complete;
    bool rowOpen = false;
    // Once a quote has run to the end of the file, a quote opened on any later line would
    // too (it passes through the same lines): such a row is refused at its first line.
    bool quotesRunToEnd = false;
    std::size_t afterFirstLine = 0;  // where the line after the open row's first line starts
    auto refuseOpenRow = [&] {
        // A refused row counts as a cell, so that a file of them is held to the limit too.
        if (c.committedCells >= kMaxCsvCells) c.full = true;
        c.committedCells += 1;
        c.rows.push_back({c.rowStartLine, {}, CsvRowProblem::UnclosedQuote});
        c.current.cells.clear();  // its room kept for the next row
        c.nul = false;
        parser.restart();
        rowOpen = false;
    };
    int line = 0;
    std::size_t nextProgress = kProgressEvery;
    for (std::size_t start = 0; start < text.size();) {
        if (c.full) break;
        if (start >= nextProgress) {
            if (progress && !progress(start)) {
                end = CsvEnd::Cancelled;
                break;
            }
            nextProgress = start + kProgressEvery;
        }
        const std::size_t stop = lineEnd(text, start);
        const std::string_view piece = text.substr(start, stop - start);
        ++line;
        if (!rowOpen && beginsNoRow(piece, separator)) {  // libcsv would skip it
            start = stop;
            continue;
        }
        if (rowOpen && quotedLines == QuotedLines::Checked &&
            readsAsRow(probe, piece, separator, std::max<std::size_t>(2, c.lastRowCells)))
            refuseOpenRow();
        if (!rowOpen) {
            c.rowStartLine = line;
            afterFirstLine = stop;
        }
        c.rowEnded = false;
        if (!parser.feed(piece, onCell, onRowEnd, &c) ||
            (!endsLine(piece) && !parser.feed("\n", onCell, onRowEnd, &c))) {
            end = CsvEnd::OutOfMemory;
            break;
        }
        if (c.full) {
            end = CsvEnd::TooManyCells;
            break;
        }
        rowOpen = !c.rowEnded;
        start = stop;
        if (rowOpen && (quotesRunToEnd || start == text.size())) {
            const bool spansLines = afterFirstLine < start;
            refuseOpenRow();
            if (spansLines) {  // read the lines the quote took again, as rows
                quotesRunToEnd = true;
                start = afterFirstLine;
                line = c.rowStartLine;
            }
        }
    }
    if (c.full) end = CsvEnd::TooManyCells;
    return {std::move(c.rows), end};
}

char guessSeparator(std::string_view text) {
    std::size_t start = 0;
    std::string_view line;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        line = text.substr(start, end - start);
        start = end + 1;
        if (!isBlankLine(line)) break;
    }
    static constexpr std::array<char, 3> kCandidates{',', ';', '\t'};
    // Each byte looked up once: the first line may be megabytes long. 1 + a candidate's
    // place, kQuote for the quote, 0 for the rest.
    static constexpr unsigned char kQuote = kCandidates.size() + 1;
    static constexpr std::array<unsigned char, 256> kKinds = [] {
        std::array<unsigned char, 256> kinds{};
        for (std::size_t i = 0; i < kCandidates.size(); ++i)
            kinds[static_cast<unsigned char>(kCandidates[i])] = static_cast<unsigned char>(i + 1);
        kinds['"'] = kQuote;
        return kinds;
    }();
    std::array<std::size_t, 3> counts{};
    bool quoted = false;
    for (char ch : line) {
        const unsigned char kind = kKinds[static_cast<unsigned char>(ch)];
        if (kind == 0) continue;
        if (kind == kQuote)
            quoted = !quoted;
        else if (!quoted)
            ++counts[kind - 1];
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < kCandidates.size(); ++i)
        if (counts[i] > counts[best]) best = i;
    return counts[best] > 0 ? kCandidates[best] : ',';
}

std::string csvCell(std::string_view text) {
    const bool blankAtEdge = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    if (!blankAtEdge && text.find_first_of(",\"\r\n;\t") == std::string_view::npos) return std::string(text);
    std::string out(text.size() * 2 + 2, '\0');  // every quote doubled, plus the two around
    out.resize(csv_write(out.data(), out.size(), text.data(), text.size()));
    return out;
}

constexpr char kTextMark = '\'';

std::string sheetText(std::string_view text) {
    constexpr std::string_view kMarkedStarts = "=+-@\t\r'";
    if (text.empty() || kMarkedStarts.find(text.front()) == std::string_view::npos) return std::string(text);
    return kTextMark + std::string(text);
}

std::string_view textOfSheetText(std::string_view cell) {
    if (!cell.empty() && cell.front() == kTextMark) cell.remove_prefix(1);
    return cell;
}

}  // namespace tankora
