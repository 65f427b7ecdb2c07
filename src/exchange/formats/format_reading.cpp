/*
 * Helpers shared by the format readers: they lowercase headers, find columns by name or prefix,
 * locate a block's title and its data rows, and read a row's cells as numbers, dates and flags.
 * RowReader wraps one CsvRow. Each read parses a cell, and the first bad or missing value records
 * a reason; from then on, reads return their defaults. finish then files either the entry or the
 * rejection, under the row's line. SourceTable works out its header index, header and header words
 * on first request and caches them. splitMoney and noteCurrencies serve readers whose money cells
 * carry a currency sign.
 */
#include "exchange/formats/format_reading.h"

#include <algorithm>
#include <array>

#include "exchange/exchange_texts.h"
#include "text/byte_text.h"

namespace tankora {
namespace {

// At most this many bytes of a bad cell are quoted in a rejection reason; leftText cuts it.
constexpr int kShownCellBytes = 40;

}  // namespace

// The text is trimmed, then only A to Z are lowercased; all other bytes are left as they are.
std::string lowerAscii(std::string_view text) {
    std::string out(trimmed(text));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// For example, "Volume (L)" becomes "volume (l)", then "volume " with the bracket removed, and
// finally "volume" after trimming.
std::string headerWords(std::string_view cell) { return withoutBrackets(lowerAscii(cell)); }

// For each kind of bracket, from an opening one to the next closing one, or to the end
// when none closes. One pass per kind, so that a cell of many brackets stays linear.
std::string withoutBrackets(std::string text) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '(' || c == '[' || c == '\xa3'; }))
        return text;  // no bracket of any kind
    // Round brackets are removed first, then square ones, then the kOpenBracket/kCloseBracket
    // pair. For example, "price [eur] (per l)" gives "price [eur] " after the round pass and
    // "price  " after the square pass, which trims to "price". An opening bracket that never
    // closes drops everything after it, so "a (b" gives "a".
    for (const auto& [open, close] : std::array<std::pair<std::string_view, std::string_view>, 3>{
             {{"(", ")"}, {"[", "]"}, {kOpenBracket, kCloseBracket}}}) {
        std::string kept;
        kept.reserve(text.size());
        if (open.size() == 1) {
            // A bracket of one byte goes byte by byte: a cell may hold millions of them,
            // and a search call for each costs more than the byte.
            bool inside = false;
            for (char c : text) {
                if (inside)
                    inside = c != close.front();
                else if (c == open.front())
                    inside = true;
                else
                    kept += c;
            }
        } else {
            // A multi-byte bracket is found by search: the text before it is copied, and copying
            // resumes just past the next closing bracket, or stops if there is none.
            for (std::size_t from = 0; from < text.size();) {
                const std::size_t at = text.find(open, from);
                kept.append(text, from, at == std::string::npos ? std::string::npos : at - from);
                if (at == std::string::npos) break;
                const std::size_t end = text.find(close, at + open.size());
                from = end == std::string::npos ? text.size() : end + close.size();
            }
        }
        text = std::move(kept);
    }
    return std::string(trimmed(text));
}

// Each cell is trimmed and lowercased, so column() can compare exactly against lowercase names.
Header headerOf(const CsvRow& row) {
    Header header;
    header.reserve(row.cells.size());
    for (const std::string& cell : row.cells) header.push_back(lowerAscii(cell));
    return header;
}

// Each cell is split at every `,"`. Quote bytes are removed from the parts before each join. For
// example, the cell `Fuel,"Price,"Total` gives "fuel", "price" and "total", which shifts every
// later column's index.
Header splitHeaderOf(const CsvRow& row) {
    constexpr std::string_view kJoin = ",\"";
    Header header;
    for (const std::string& cell : row.cells) {
        std::string_view rest = cell;
        for (std::size_t at = rest.find(kJoin); at != std::string_view::npos; at = rest.find(kJoin)) {
            std::string part(rest.substr(0, at));
            part.erase(std::remove(part.begin(), part.end(), '"'), part.end());
            header.push_back(lowerAscii(part));
            rest.remove_prefix(at + kJoin.size());
        }
        header.push_back(lowerAscii(rest));
    }
    return header;
}

// The first exact match wins, so a repeated header name resolves to its leftmost column.
std::optional<std::size_t> column(const Header& header, std::string_view name) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return i;
    return std::nullopt;
}

std::optional<std::size_t> columnStarting(const Header& header, std::string_view prefix) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i].starts_with(prefix)) return i;
    return std::nullopt;
}

bool hasAll(const Header& header, std::initializer_list<std::string_view> names) {
    return std::all_of(names.begin(), names.end(),
                       [&](std::string_view n) { return column(header, n).has_value(); });
}

// A row with a problem is never blank, even though it has no cells. It therefore stays in dataRows
// and is reported by RowReader instead of being silently skipped.
bool isBlankRow(const CsvRow& row) {
    return row.problem == CsvRowProblem::None &&
           std::all_of(row.cells.begin(), row.cells.end(),
                       [](const std::string& cell) { return trimmed(cell).empty(); });
}

// A missing column, or a row shorter than the index, reads as an empty cell, which readers treat
// as absent.
std::string_view cellOf(const CsvRow& row, std::optional<std::size_t> index) {
    if (!index || *index >= row.cells.size()) return {};
    return row.cells[*index];
}

std::optional<std::size_t> headerRow(const std::vector<CsvRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!isBlankRow(rows[i])) return i;
    return std::nullopt;
}

// Only the first match counts. Rows with no cells, which include problem rows, can never be
// titles.
std::optional<std::size_t> titleRow(const std::vector<CsvRow>& rows, std::string_view title) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string>& cells = rows[i].cells;
        if (cells.empty() || trimmed(cells.front()) != title) continue;
        if (std::all_of(cells.begin() + 1, cells.end(),
                        [](const std::string& c) { return trimmed(c).empty(); }))
            return i;
    }
    return std::nullopt;
}

// The cache holds an optional of an optional, so a table without any header row is also searched
// only once.
std::optional<std::size_t> SourceTable::headerIndex() const {
    if (!headerIndex_) headerIndex_ = headerRow(rows);
    return *headerIndex_;
}

// When there is no header row, the header is empty, so every column lookup finds nothing.
const Header& SourceTable::header() const {
    if (!header_) {
        const auto index = headerIndex();
        header_ = index ? headerOf(rows[*index]) : Header{};
    }
    return *header_;
}

const std::vector<std::string>& SourceTable::headerWords() const {
    if (!headerWords_) {
        std::vector<std::string> words;
        words.reserve(header().size());
        for (const std::string& cell : header()) words.push_back(withoutBrackets(cell));
        headerWords_ = std::move(words);
    }
    return *headerWords_;
}

// Rows are taken from `first` up to, but not including, the first row for which `ends` holds; with
// no `ends`, they run to the end. Blank rows are skipped. The result points into `rows`, which
// must outlive it and must not be resized.
std::vector<const CsvRow*> dataRows(const std::vector<CsvRow>& rows, std::size_t first, SectionEnd ends) {
    std::vector<const CsvRow*> data;
    for (std::size_t i = first; i < rows.size(); ++i) {
        if (ends && ends(rows[i])) break;
        if (!isBlankRow(rows[i])) data.push_back(&rows[i]);
    }
    return data;
}

// This collects the non-empty cells of the given columns across all rows, for example as samples
// for guessing a decimal mark.
std::vector<std::string_view> cellsOf(const std::vector<const CsvRow*>& data,
                                      std::initializer_list<std::optional<std::size_t>> columns) {
    std::vector<std::string_view> cells;
    cells.reserve(data.size() * columns.size());
    for (const CsvRow* row : data)
        for (const auto& index : columns)
            if (std::string_view cell = cellOf(*row, index); !cell.empty()) cells.push_back(cell);
    return cells;
}

// UK gallons are tested before "gal" because "uk gal" also contains "gal". For example, "volume
// (uk gal)" gives UkGallons, and "fuel (l)" gives litres.
std::optional<VolumeUnit> volumeUnitOfHeader(std::string_view header) {
    if (header.find("uk gal") != std::string_view::npos || header.find("imp") != std::string_view::npos)
        return VolumeUnit::UkGallons;
    if (header.find("gal") != std::string_view::npos) return VolumeUnit::UsGallons;
    if (header.find("lit") != std::string_view::npos || header.find("(l)") != std::string_view::npos)
        return VolumeUnit::Litres;
    return std::nullopt;
}

// A problem row is rejected at once, so every read on it returns its default and finish files the
// problem's reason.
RowReader::RowReader(const CsvRow& row, DecimalMark mark, DateOrder order)
    : row_(row), mark_(mark), order_(order) {
    if (row.problem == CsvRowProblem::UnclosedQuote) reject(kUnclosedQuote, {});
    if (row.problem == CsvRowProblem::NulByte) reject(kNulInCell, {});
}

std::optional<double> RowReader::number(std::optional<std::size_t> index, std::string_view bad,
                                        bool nonFinite) {
    return numberOf(cellOf(row_, index), bad, nonFinite);
}

// A rejected row's values are never filed: once rejected, nothing more is read.
std::optional<double> RowReader::numberOf(std::string_view text, std::string_view bad, bool nonFinite) {
    if (rejected()) return std::nullopt;
    const std::string_view cell = trimmed(text);
    if (cell.empty()) return std::nullopt;
    std::optional<double> value = readNumber(cell, mark_, nonFinite);
    if (!value) reject(bad, cell);
    return value;
}

// An empty or missing cell rejects the row with `missing`, unless it is already rejected. The
// result is then 0.
double RowReader::required(std::optional<std::size_t> index, std::string_view bad, std::string_view missing,
                           bool nonFinite) {
    const std::optional<double> value = number(index, bad, nonFinite);
    if (!value && !rejected()) reject(missing, {});
    return value.value_or(0.0);
}

double RowReader::date(std::optional<std::size_t> index) { return dateAndTime(index, std::nullopt); }

// The trimmed date and time cells are joined by one space before parsing. Without a time cell, the
// date alone is parsed.
double RowReader::dateAndTime(std::optional<std::size_t> dateIndex, std::optional<std::size_t> timeIndex) {
    if (rejected()) return 0.0;
    const std::string_view day = trimmed(cellOf(row_, dateIndex));
    if (day.empty()) {
        reject(kMissingDate, {});
        return 0.0;
    }
    const std::string_view time = trimmed(cellOf(row_, timeIndex));
    const std::string cell = time.empty() ? std::string(day) : std::string(day) + " " + std::string(time);
    const std::optional<double> value = readDate(cell, order_);
    if (!value) reject(kBadDate, cell);
    return value.value_or(0.0);
}

// An empty cell gives `absent`. An unreadable cell rejects the row and also gives `absent`.
bool RowReader::flag(std::optional<std::size_t> index, bool absent, std::string_view bad) {
    if (rejected()) return absent;
    const std::string_view cell = trimmed(cellOf(row_, index));
    if (cell.empty()) return absent;
    const std::optional<bool> value = readFlag(cell);
    if (!value) reject(bad, cell);
    return value.value_or(absent);
}

std::string_view RowReader::text(std::optional<std::size_t> index) const {
    return trimmed(cellOf(row_, index));
}

// Only the first reason is kept. The bad cell, cut to kShownCellBytes bytes, is added in brackets
// after it.
void RowReader::reject(std::string_view reason, std::string_view cell) {
    if (rejected()) return;
    reason_ = std::string(reason);
    if (!cell.empty())
        reason_ += std::string(kOpenBracket) + leftText(cell, kShownCellBytes) + std::string(kCloseBracket);
}

// For a rejected row, the line and reason go to the rejected list and the entry is dropped. The
// reason is moved out, so a rejected reader is finished only once. A row that is not rejected may
// be finished many times, once per entry.
void RowReader::finish(SourceEntry entry, SourceRows& result) {
    if (rejected()) {
        result.rejected.push_back({row_.line, std::move(reason_)});  // the row's last word
    } else {
        entry.line = row_.line;
        result.entries.push_back(std::move(entry));
    }
}

}  // namespace tankora

namespace tankora {

// Distinct non-empty currency signs are kept in the order they are first seen and joined by ", "
// after kNoteCurrency. For example, {"$", "$", "", "€"} gives kNoteCurrency + "$, €". If there are
// none, no note is added.
void noteCurrencies(const std::vector<std::string>& currencies, SourceRows& result) {
    std::vector<std::string_view> named;
    for (const std::string& currency : currencies) {
        if (currency.empty() || std::find(named.begin(), named.end(), currency) != named.end()) continue;
        named.push_back(currency);
    }
    if (named.empty()) return;
    std::string line(kNoteCurrency);
    for (std::size_t i = 0; i < named.size(); ++i) line += (i == 0 ? "" : ", ") + std::string(named[i]);
    result.notes.push_back(std::move(line));
}

}  // namespace tankora

namespace tankora {

// The number runs from the first digit, point, comma or sign to the last digit, point or comma.
// The currency is the text before it, or if there is none, the text after it. For example, "3,20
// €" gives number "3,20" and currency "€".
MoneyCell splitMoney(std::string_view cell) {
    const std::string_view text = trimmed(cell);
    auto isNumberByte = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; };
    std::size_t first = 0;
    while (first < text.size() && !isNumberByte(text[first]) && text[first] != '-' && text[first] != '+')
        ++first;
    std::size_t end = text.size();
    while (end > first && !isNumberByte(text[end - 1])) --end;
    // With no number byte, the currency is empty and the whole text is passed on as the number, so
    // numberOf refuses it if it is not empty.
    if (first == end) return {{}, text};  // no number in it: read as it is, and refused
    const std::string_view currency = trimmed(first > 0 ? text.substr(0, first) : text.substr(end));
    return {currency, trimmed(text.substr(first, end - first))};
}

}  // namespace tankora
