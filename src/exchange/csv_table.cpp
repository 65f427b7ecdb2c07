#include "exchange/csv_table.h"

#include <csv.h>

#include <array>

namespace tankora {
namespace {

struct Collector {
    std::vector<CsvRow> rows;
    std::size_t cells = 0;
    bool full = false;
    CsvRow current;
    int rowStartLine = 1;
    bool rowEnded = false;
};

void onCell(void* data, std::size_t length, void* context) {
    auto& c = *static_cast<Collector*>(context);
    if (++c.cells > kMaxCsvCells) c.full = true;
    if (c.full) return;
    if (c.current.cells.empty()) c.current.line = c.rowStartLine;
    c.current.cells.emplace_back(data ? static_cast<const char*>(data) : "", data ? length : 0);
}

void onRowEnd(int, void* context) {
    auto& c = *static_cast<Collector*>(context);
    c.rowEnded = true;
    if (c.full) return;
    if (c.current.cells.empty()) c.current.line = c.rowStartLine;
    c.rows.push_back(std::move(c.current));
    c.current = CsvRow{};
}

bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

// libcsv does the quoting rules; it does not count lines, so the text is fed one line
// at a time and a row starts on the first line fed while no row was open.
CsvTable readCsv(std::string_view text, char separator) {
    csv_parser parser{};
    Collector collector;
    if (csv_init(&parser, CSV_APPEND_NULL) != 0) return {};
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    bool atRowStart = true;
    int line = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view piece = text.substr(start, end - start);
        ++line;
        if (atRowStart) collector.rowStartLine = line;
        collector.rowEnded = false;
        if (csv_parse(&parser, piece.data(), piece.size(), onCell, onRowEnd, &collector) != piece.size() ||
            collector.full) {
            break;
        }
        if (collector.rowEnded) {
            atRowStart = true;
        } else if (!(atRowStart && isBlankLine(piece))) {
            atRowStart = false;
        }
        start = end;
    }
    csv_fini(&parser, onCell, onRowEnd, &collector);
    csv_free(&parser);
    return {std::move(collector.rows), !collector.full};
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
    constexpr std::array<char, 3> kCandidates{',', ';', '\t'};
    std::array<int, 3> counts{};
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"') quoted = !quoted;
        if (quoted) continue;
        for (std::size_t i = 0; i < kCandidates.size(); ++i)
            if (ch == kCandidates[i]) ++counts[i];
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < kCandidates.size(); ++i)
        if (counts[i] > counts[best]) best = i;
    return counts[best] > 0 ? kCandidates[best] : ',';
}

std::string csvCell(std::string_view text) {
    if (text.find_first_of(",\"\r\n;\t") == std::string_view::npos) return std::string(text);
    std::string out(text.size() * 2 + 2, '\0');  // every quote doubled, plus the two around
    out.resize(csv_write(out.data(), out.size(), text.data(), text.size()));
    return out;
}

}  // namespace tankora
