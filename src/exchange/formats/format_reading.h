// What every format's reader uses to find its columns and read its cells: headers in
// lower case, rows of one section, and a row reader that rejects a row at its first
// value that does not read, with the line and the reason.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/csv_table.h"
#include "exchange/import_source.h"
#include "exchange/import_values.h"

namespace tankora {

// The cell trimmed and in lower case (ASCII letters only).
std::string lowerAscii(std::string_view text);

// A header cell without what stands in brackets ("Odo (km)" -> "odo", "加油量（升）" -> "加油量").
std::string headerWords(std::string_view cell);
// The same for a cell already lowered and trimmed (lowerAscii).
std::string withoutBrackets(std::string text);

using Header = std::vector<std::string>;  // lower-case, trimmed cells
Header headerOf(const CsvRow& row);
// The same, with cells that a stray quote joined split again: a header written as
// `"Volume" 2,"Price"` reads as the one cell `Volume" 2,"Price` (the quote after the text
// is taken into the cell up to the next quote), and is split where `,"` stands.
Header splitHeaderOf(const CsvRow& row);

std::optional<std::size_t> column(const Header& header, std::string_view name);
std::optional<std::size_t> columnStarting(const Header& header, std::string_view prefix);
bool hasAll(const Header& header, std::initializer_list<std::string_view> names);

bool isBlankRow(const CsvRow& row);
std::string_view cellOf(const CsvRow& row, std::optional<std::size_t> index);

// The first row that is not blank, the header of most formats.
std::optional<std::size_t> headerRow(const std::vector<CsvRow>& rows);
// The first row whose first cell, trimmed, is `title` and that has no other non-blank cell.
std::optional<std::size_t> titleRow(const std::vector<CsvRow>& rows, std::string_view title);

// A file's rows as every format sees them. The header most formats look at (the first
// row that is not blank), lowered and without its brackets, is made once when first
// asked for, however many formats recognise and read the file: a hostile header cell can
// be megabytes long.
class SourceTable {
public:
    explicit SourceTable(const std::vector<CsvRow>& rows) : rows(rows) {}
    SourceTable(const SourceTable&) = delete;
    SourceTable& operator=(const SourceTable&) = delete;

    const std::vector<CsvRow>& rows;

    // The first row that is not blank (headerRow).
    std::optional<std::size_t> headerIndex() const;
    // That row's cells lowered (headerOf); empty when every row is blank.
    const Header& header() const;
    // Its cells without what stands in brackets (headerWords), one per cell.
    const std::vector<std::string>& headerWords() const;

private:
    mutable std::optional<std::optional<std::size_t>> headerIndex_;
    mutable std::optional<Header> header_;
    mutable std::optional<std::vector<std::string>> headerWords_;
};

// The non-blank rows from `first` up to the end, or up to the first row `ends` says ends
// the section.
using SectionEnd = bool (*)(const CsvRow& row);
std::vector<const CsvRow*> dataRows(const std::vector<CsvRow>& rows, std::size_t first,
                                    SectionEnd ends = nullptr);

// The non-empty cells of the given columns over the rows, to guess a decimal mark or a
// date order from.
std::vector<std::string_view> cellsOf(const std::vector<const CsvRow*>& data,
                                      std::initializer_list<std::optional<std::size_t>> columns);

// A volume unit named in a header ("Fuel (litres)", "gallons (UK)"); nothing when none.
std::optional<VolumeUnit> volumeUnitOfHeader(std::string_view header);

// Reads the cells of one row; the first value that does not read ends the row with its
// reason.
class RowReader {
public:
    RowReader(const CsvRow& row, DecimalMark mark, DateOrder order);

    std::optional<double> number(std::optional<std::size_t> index, std::string_view bad,
                                 bool nonFinite = false);
    // A number from a text of the row (a cell with its currency sign taken away).
    std::optional<double> numberOf(std::string_view cell, std::string_view bad, bool nonFinite = false);
    double required(std::optional<std::size_t> index, std::string_view bad, std::string_view missing,
                    bool nonFinite = false);
    double date(std::optional<std::size_t> index);
    // The date of one cell and the time of day of another ("7/15/2023", "08:11").
    double dateAndTime(std::optional<std::size_t> dateIndex, std::optional<std::size_t> timeIndex);
    // An absent flag is `absent`.
    bool flag(std::optional<std::size_t> index, bool absent, std::string_view bad);
    std::string_view text(std::optional<std::size_t> index) const;

    void reject(std::string_view reason, std::string_view cell);
    bool rejected() const { return !reason_.empty(); }

    // Files the row's entry, or its rejection, into the result: the last call for a rejected row.
    void finish(SourceEntry entry, SourceRows& result);

private:
    const CsvRow& row_;
    DecimalMark mark_;
    DateOrder order_;
    std::string reason_;
};

}  // namespace tankora

namespace tankora {

// Adds the preview's line that the amounts are taken as numbers in the currencies the
// file names (GBK texts, each once, in the order first met); none when it names none.
void noteCurrencies(const std::vector<std::string>& currencies, SourceRows& result);

// A money cell split into its currency sign and its number ("$3.969" -> "$", "3.969";
// "3,50 €" -> "€", "3,50"): the bytes before the first digit, sign or point and after the
// last digit or point.
struct MoneyCell {
    std::string_view currency;
    std::string_view number;
};
MoneyCell splitMoney(std::string_view cell);

}  // namespace tankora
