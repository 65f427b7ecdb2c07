#include "exchange/import_source.h"

#include <algorithm>
#include <array>

#include "exchange/exchange_texts.h"
#include "exchange/import_values.h"
#include "text/value_text.h"

namespace tankora {
namespace {

constexpr std::string_view kFuelioSectionMark = "## ";
constexpr std::string_view kFuelioVehicleSection = "## Vehicle";
constexpr std::string_view kFuelioLogSection = "## Log";
constexpr int kShownCellBytes = 40;

std::string lowerAscii(std::string_view text) {
    std::string out(trimmed(text));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A header cell without what stands in brackets ("Odo (km)" -> "odo", "加油量（升）" -> "加油量"):
// for each kind of bracket, from an opening one to the next closing one, or to the end
// when none closes. One pass per kind, so that a cell of many brackets stays linear.
std::string headerWords(std::string_view cell) {
    std::string text = lowerAscii(cell);
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '(' || c == '[' || c == '\xa3'; }))
        return text;  // no bracket of any kind
    for (const auto& [open, close] : std::array<std::pair<std::string_view, std::string_view>, 3>{
             {{"(", ")"}, {"[", "]"}, {kOpenBracket, kCloseBracket}}}) {
        std::string kept;
        kept.reserve(text.size());
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t at = text.find(open, from);
            kept.append(text, from, at == std::string::npos ? std::string::npos : at - from);
            if (at == std::string::npos) break;
            const std::size_t end = text.find(close, at + open.size());
            from = end == std::string::npos ? text.size() : end + close.size();
        }
        text = std::move(kept);
    }
    return std::string(trimmed(text));
}

using Header = std::vector<std::string>;  // lower-case, trimmed cells

Header headerOf(const CsvRow& row) {
    Header header;
    for (const std::string& cell : row.cells) header.push_back(lowerAscii(cell));
    return header;
}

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

bool isBlankRow(const CsvRow& row) {
    return row.problem == CsvRowProblem::None &&
           std::all_of(row.cells.begin(), row.cells.end(),
                       [](const std::string& cell) { return trimmed(cell).empty(); });
}

std::string_view cellOf(const CsvRow& row, std::optional<std::size_t> index) {
    if (!index || *index >= row.cells.size()) return {};
    return row.cells[*index];
}

bool isFuelioSection(const CsvRow& row, std::string_view name = kFuelioSectionMark) {
    return !row.cells.empty() && trimmed(row.cells.front()).starts_with(name) &&
           (name != kFuelioSectionMark || row.cells.size() == 1);
}

std::optional<std::size_t> findRow(const std::vector<CsvRow>& rows, std::string_view section) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (isFuelioSection(rows[i], section)) return i;
    return std::nullopt;
}

// The first non-blank row, the header of every format but Fuelio's.
std::optional<std::size_t> headerRow(const std::vector<CsvRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!isBlankRow(rows[i])) return i;
    return std::nullopt;
}

// The columns a hand-kept sheet may have, each found by the words of its header.
struct SheetColumns {
    std::optional<std::size_t> date, odometer, litres, amount, unitPrice, fuelType, full;
};

// The words that tell each column, the more telling first: "总价" must not be taken for a
// unit price, nor "燃油类型" for a quantity.
enum SheetColumn { kDate, kFuelType, kFull, kOdometer, kAmount, kUnitPrice, kLitres, kSheetColumnCount };
const std::array<std::vector<std::string_view>, kSheetColumnCount> kSheetKeywords{{
    {"\xc8\xd5\xc6\xda", "date", "\xca\xb1\xbc\xe4"},  // 日期 date 时间
    {"\xc8\xbc\xd3\xcd\xc0\xe0\xd0\xcd", "\xd3\xcd\xc6\xb7", "\xb1\xea\xba\xc5",
     "fuel"},                                          // 燃油类型 油品 标号
    {"\xbc\xd3\xc2\xfa", "\xc2\xfa\xcf\xe4", "full"},  // 加满 满箱
    {"\xc0\xef\xb3\xcc\xb1\xed\xb6\xc1\xca\xfd", "odometer", "odo", "\xb9\xab\xc0\xef\xca\xfd",
     "\xc0\xef\xb3\xcc"},  // 里程表读数 公里数 里程
    {"\xbd\xf0\xb6\xee", "\xd7\xdc\xbc\xdb", "\xb7\xd1\xd3\xc3", "\xbb\xa8\xb7\xd1", "amount", "cost",
     "total"},                                          // 金额 总价 费用 花费
    {"\xb5\xa5\xbc\xdb", "\xd3\xcd\xbc\xdb", "price"},  // 单价 油价
    {"\xbc\xd3\xd3\xcd\xc1\xbf", "\xd3\xcd\xc1\xbf", "\xc9\xfd", "litres", "liters", "volume",
     "quantity"},  // 加油量 油量 升
}};

// For each keyword, the words that hold it where a character starts (findText's rule), in
// column order. One pass over each word tries at each character only the keywords that
// start with its byte, so that a header of a million cells stays linear.
std::vector<std::vector<std::size_t>> wordsHolding(const std::vector<std::string>& words,
                                                   const std::vector<std::string_view>& keywords) {
    std::array<std::vector<std::size_t>, 256> startingWith;
    for (std::size_t k = 0; k < keywords.size(); ++k)
        startingWith[static_cast<unsigned char>(keywords[k].front())].push_back(k);
    std::vector<std::vector<std::size_t>> holding(keywords.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        for (std::size_t at = 0; at < word.size();) {
            const auto byte = static_cast<unsigned char>(word[at]);
            for (std::size_t k : startingWith[byte]) {
                if (word.substr(at).starts_with(keywords[k]) &&
                    (holding[k].empty() || holding[k].back() != i))
                    holding[k].push_back(i);
            }
            at += byte >= 0x80 ? 2 : 1;
        }
    }
    return holding;
}

SheetColumns sheetColumns(const CsvRow& row) {
    std::vector<std::string> words;
    words.reserve(row.cells.size());
    for (const std::string& cell : row.cells) words.push_back(headerWords(cell));
    std::vector<std::string_view> keywords;
    for (const auto& group : kSheetKeywords) keywords.insert(keywords.end(), group.begin(), group.end());
    const std::vector<std::vector<std::size_t>> holding = wordsHolding(words, keywords);
    std::vector<bool> taken(words.size(), false);
    std::array<std::optional<std::size_t>, kSheetColumnCount> found;
    std::size_t k = 0;
    for (std::size_t column = 0; column < kSheetColumnCount; ++column) {
        for (std::size_t end = k + kSheetKeywords[column].size(); k < end; ++k) {
            if (found[column]) continue;
            for (std::size_t i : holding[k]) {
                if (taken[i]) continue;
                taken[i] = true;
                found[column] = i;
                break;
            }
        }
    }
    SheetColumns c;
    c.date = found[kDate];
    c.fuelType = found[kFuelType];
    c.full = found[kFull];
    c.odometer = found[kOdometer];
    c.amount = found[kAmount];
    c.unitPrice = found[kUnitPrice];
    c.litres = found[kLitres];
    return c;
}

constexpr std::array<std::string_view, 10> kTankoraColumns{
    kSerialHeader,   kDateHeader,   kOdometerHeader, kDistanceHeader, kLitresHeader,
    kFuelTypeHeader, kAmountHeader, kFullTankHeader, kEstimateHeader, kUnitPriceHeader};

bool isTankoraHeader(const CsvRow& row) {
    if (row.cells.size() < kTankoraColumns.size()) return false;
    for (std::size_t i = 0; i < kTankoraColumns.size(); ++i)
        if (trimmed(row.cells[i]) != kTankoraColumns[i]) return false;
    return true;
}

bool hasAll(const Header& header, std::initializer_list<std::string_view> names) {
    return std::all_of(names.begin(), names.end(),
                       [&](std::string_view n) { return column(header, n).has_value(); });
}

// Reads the cells of one row; the first value that does not read ends the row with its reason.
class RowReader {
public:
    RowReader(const CsvRow& row, DecimalMark mark, DateOrder order) : row_(row), mark_(mark), order_(order) {
        if (row.problem == CsvRowProblem::UnclosedQuote) reject(kUnclosedQuote, {});
        if (row.problem == CsvRowProblem::NulByte) reject(kNulInCell, {});
    }

    std::optional<double> number(std::optional<std::size_t> index, std::string_view bad,
                                 bool nonFinite = false) {
        const std::string_view cell = trimmed(cellOf(row_, index));
        if (cell.empty()) return std::nullopt;
        std::optional<double> value = readNumber(cell, mark_, nonFinite);
        if (!value) reject(bad, cell);
        return value;
    }
    double required(std::optional<std::size_t> index, std::string_view bad, std::string_view missing,
                    bool nonFinite = false) {
        const std::optional<double> value = number(index, bad, nonFinite);
        if (!value && !rejected()) reject(missing, {});
        return value.value_or(0.0);
    }
    double date(std::optional<std::size_t> index) {
        const std::string_view cell = trimmed(cellOf(row_, index));
        if (cell.empty()) {
            reject(kMissingDate, {});
            return 0.0;
        }
        const std::optional<double> value = readDate(cell, order_);
        if (!value) reject(kBadDate, cell);
        return value.value_or(0.0);
    }
    // An absent flag is `absent`.
    bool flag(std::optional<std::size_t> index, bool absent, std::string_view bad) {
        const std::string_view cell = trimmed(cellOf(row_, index));
        if (cell.empty()) return absent;
        const std::optional<bool> value = readFlag(cell);
        if (!value) reject(bad, cell);
        return value.value_or(absent);
    }
    std::string_view text(std::optional<std::size_t> index) const { return trimmed(cellOf(row_, index)); }

    void reject(std::string_view reason, std::string_view cell) {
        if (rejected()) return;
        reason_ = std::string(reason);
        if (!cell.empty())
            reason_ +=
                std::string(kOpenBracket) + leftText(cell, kShownCellBytes) + std::string(kCloseBracket);
    }
    bool rejected() const { return !reason_.empty(); }

    // Files the row's entry, or its rejection, into the result.
    void finish(SourceEntry entry, SourceRows& result) {
        if (rejected()) {
            result.rejected.push_back({row_.line, reason_});
        } else {
            entry.line = row_.line;
            result.entries.push_back(std::move(entry));
        }
    }

private:
    const CsvRow& row_;
    DecimalMark mark_;
    DateOrder order_;
    std::string reason_;
};

// The data rows between `first` and the end (or the next Fuelio section).
std::vector<const CsvRow*> dataRows(const std::vector<CsvRow>& rows, std::size_t first, bool stopAtSection) {
    std::vector<const CsvRow*> data;
    for (std::size_t i = first; i < rows.size(); ++i) {
        if (stopAtSection && isFuelioSection(rows[i])) break;
        if (!isBlankRow(rows[i])) data.push_back(&rows[i]);
    }
    return data;
}

std::vector<std::string_view> cellsOf(const std::vector<const CsvRow*>& data,
                                      std::initializer_list<std::optional<std::size_t>> columns) {
    std::vector<std::string_view> cells;
    cells.reserve(data.size() * columns.size());
    for (const CsvRow* row : data)
        for (const auto& index : columns)
            if (std::string_view cell = cellOf(*row, index); !cell.empty()) cells.push_back(cell);
    return cells;
}

std::optional<VolumeUnit> volumeUnitOfHeader(std::string_view header) {
    if (header.find("uk gal") != std::string_view::npos || header.find("imp") != std::string_view::npos)
        return VolumeUnit::UkGallons;
    if (header.find("gal") != std::string_view::npos) return VolumeUnit::UsGallons;
    if (header.find("lit") != std::string_view::npos || header.find("(l)") != std::string_view::npos)
        return VolumeUnit::Litres;
    return std::nullopt;
}

std::optional<SourceRows> readFuelio(const std::vector<CsvRow>& rows) {
    const std::optional<std::size_t> log = findRow(rows, kFuelioLogSection);
    if (!log || *log + 1 >= rows.size()) return std::nullopt;
    const Header header = headerOf(rows[*log + 1]);
    const auto date = column(header, "data");
    const auto odometer = columnStarting(header, "odo");
    const auto fuel = columnStarting(header, "fuel (");
    if (!date || !odometer || !fuel) return std::nullopt;
    SourceRows result;
    result.format = ImportFormat::Fuelio;
    if (header[*odometer].find("(mi") != std::string::npos) result.distanceUnit = DistanceUnit::Miles;
    if (header[*odometer].find("(km") != std::string::npos) result.distanceUnit = DistanceUnit::Kilometres;
    result.volumeUnit = volumeUnitOfHeader(header[*fuel]);
    // The vehicle's own settings tell the units best.
    if (const auto vehicle = findRow(rows, kFuelioVehicleSection); vehicle && *vehicle + 2 < rows.size()) {
        const Header vehicleHeader = headerOf(rows[*vehicle + 1]);
        const CsvRow& values = rows[*vehicle + 2];
        const std::string_view dist = trimmed(cellOf(values, column(vehicleHeader, "distunit")));
        const std::string_view volume = trimmed(cellOf(values, column(vehicleHeader, "fuelunit")));
        if (dist == "0") result.distanceUnit = DistanceUnit::Kilometres;
        if (dist == "1") result.distanceUnit = DistanceUnit::Miles;
        if (volume == "0") result.volumeUnit = VolumeUnit::Litres;
        if (volume == "1") result.volumeUnit = VolumeUnit::UsGallons;
        if (volume == "2") result.volumeUnit = VolumeUnit::UkGallons;
    }
    const auto full = column(header, "full");
    const auto total = columnStarting(header, "price");
    const auto missed = column(header, "missed");
    const auto unitPrice = column(header, "volumeprice");
    for (const CsvRow* row : dataRows(rows, *log + 2, true)) {
        RowReader r(*row, DecimalMark::Point, DateOrder::DayFirst);
        SourceEntry e;
        e.date = r.date(date);
        e.odometer = r.required(odometer, kBadOdometer, kMissingOdometer);
        e.volume = r.required(fuel, kBadLitres, kMissingLitres);
        e.full = r.flag(full, true, kBadFullFlag);
        e.total = r.number(total, kBadAmount);
        e.unitPrice = r.number(unitPrice, kBadUnitPrice);
        e.missedBefore = r.flag(missed, false, kBadMissedFlag);
        // Fuelio writes 0 where no price was given.
        if (e.total && *e.total == 0 && e.unitPrice && *e.unitPrice != 0) e.total.reset();
        if (e.unitPrice && *e.unitPrice == 0) e.unitPrice.reset();
        r.finish(std::move(e), result);
    }
    return result;
}

std::optional<SourceRows> readFuelly(const std::vector<CsvRow>& rows, std::size_t headerIndex) {
    const Header header = headerOf(rows[headerIndex]);
    const auto odometer = column(header, "odometer");
    const auto date = column(header, "fuelup_date");
    auto litres = column(header, "litres");
    const auto gallons = column(header, "gallons");
    if (!odometer || !date || (!litres && !gallons)) return std::nullopt;
    SourceRows result;
    result.format = ImportFormat::FuellyWeb;
    result.distanceUnit = column(header, "miles") ? DistanceUnit::Miles : DistanceUnit::Kilometres;
    result.volumeUnit = litres ? VolumeUnit::Litres : VolumeUnit::UsGallons;
    const auto volume = litres ? litres : gallons;
    const auto price = column(header, "price");
    const auto missed = column(header, "missed_fuelup");
    const auto partial = column(header, "partial_fuelup");
    const std::vector<const CsvRow*> data = dataRows(rows, headerIndex + 1, false);
    for (const CsvRow* row : data) {
        RowReader r(*row, DecimalMark::Point, DateOrder::MonthFirst);
        SourceEntry e;
        e.date = r.date(date);
        e.odometer = r.required(odometer, kBadOdometer, kMissingOdometer);
        e.volume = r.required(volume, kBadLitres, kMissingLitres);
        e.unitPrice = r.number(price, kBadUnitPrice);
        e.missedBefore = r.flag(missed, false, kBadMissedFlag);
        e.full = !r.flag(partial, false, kBadFullFlag);
        r.finish(std::move(e), result);
    }
    return result;
}

std::optional<SourceRows> readLubeLogger(const std::vector<CsvRow>& rows, std::size_t headerIndex) {
    const Header header = headerOf(rows[headerIndex]);
    const auto date = column(header, "date");
    const auto odometer = column(header, "odometer");
    const auto consumed = column(header, "fuelconsumed");
    if (!date || !odometer || !consumed) return std::nullopt;
    const auto cost = column(header, "cost");
    const auto full = column(header, "isfilltofull");
    const auto missed = column(header, "missedfuelup");
    const std::vector<const CsvRow*> data = dataRows(rows, headerIndex + 1, false);
    const DecimalMark mark = guessDecimalMark(cellsOf(data, {odometer, consumed, cost}));
    const DateOrder order = guessDateOrder(cellsOf(data, {date}));
    SourceRows result;
    result.format = ImportFormat::LubeLogger;
    for (const CsvRow* row : data) {
        RowReader r(*row, mark, order);
        SourceEntry e;
        e.date = r.date(date);
        e.odometer = r.required(odometer, kBadOdometer, kMissingOdometer);
        e.volume = r.required(consumed, kBadLitres, kMissingLitres);
        e.total = r.required(cost, kBadAmount, kMissingAmount);
        e.full = r.flag(full, true, kBadFullFlag);
        e.missedBefore = r.flag(missed, false, kBadMissedFlag);
        r.finish(std::move(e), result);
    }
    return result;
}

std::optional<SourceRows> readSpritmonitor(const std::vector<CsvRow>& rows, std::size_t headerIndex) {
    const Header header = headerOf(rows[headerIndex]);
    const auto date = column(header, "date");
    const auto odometer = column(header, "odometer");
    const auto quantity = column(header, "quantity");
    const auto total = column(header, "total price");
    const auto type = column(header, "type");
    if (!date || !odometer || !quantity || !total) return std::nullopt;
    const std::vector<const CsvRow*> data = dataRows(rows, headerIndex + 1, false);
    const DecimalMark mark = guessDecimalMark(cellsOf(data, {odometer, quantity, total}));
    SourceRows result;
    result.format = ImportFormat::Spritmonitor;
    for (const CsvRow* row : data) {
        RowReader r(*row, mark, DateOrder::DayFirst);
        SourceEntry e;
        e.date = r.date(date);
        e.odometer = r.required(odometer, kBadOdometer, kMissingOdometer);
        e.volume = r.required(quantity, kBadLitres, kMissingLitres);
        e.total = r.required(total, kBadAmount, kMissingAmount);
        const std::string_view kind = r.text(type);
        if (kind == "1" || kind == "3" || kind.empty()) {
            e.full = true;
        } else if (kind == "2") {
            e.full = false;
        } else if (kind == "0") {
            e.full = false;
            e.invalidType = true;
        } else {
            r.reject(kBadType, kind);
        }
        r.finish(std::move(e), result);
    }
    return result;
}

std::optional<SourceRows> readSpreadsheet(const std::vector<CsvRow>& rows, std::size_t headerIndex) {
    const SheetColumns c = sheetColumns(rows[headerIndex]);
    if (!c.date || !c.odometer || (!c.litres && !c.amount)) return std::nullopt;
    const std::vector<const CsvRow*> data = dataRows(rows, headerIndex + 1, false);
    const DecimalMark mark = guessDecimalMark(cellsOf(data, {c.odometer, c.litres, c.amount, c.unitPrice}));
    const DateOrder order = guessDateOrder(cellsOf(data, {c.date}));
    SourceRows result;
    result.format = ImportFormat::Spreadsheet;
    for (const CsvRow* row : data) {
        RowReader r(*row, mark, order);
        SourceEntry e;
        e.date = r.date(c.date);
        e.odometer = r.required(c.odometer, kBadOdometer, kMissingOdometer);
        const std::optional<double> volume = r.number(c.litres, kBadLitres);
        e.total = r.number(c.amount, kBadAmount);
        e.unitPrice = r.number(c.unitPrice, kBadUnitPrice);
        if (volume) {
            e.volume = *volume;
        } else if (e.total && e.unitPrice && *e.unitPrice != 0) {
            e.volume = roundTo(*e.total / *e.unitPrice, 2);  // as the entry dialog works it out
        } else {
            r.reject(kMissingLitres, {});
        }
        if (!e.total && !e.unitPrice && !r.rejected()) r.reject(kMissingAmount, {});
        e.full = r.flag(c.full, true, kBadFullFlag);
        if (c.fuelType && !r.text(c.fuelType).empty()) e.fuelType = std::string(r.text(c.fuelType));
        r.finish(std::move(e), result);
    }
    return result;
}

std::optional<SourceRows> readTankoraExport(const std::vector<CsvRow>& rows, std::size_t headerIndex) {
    if (!isTankoraHeader(rows[headerIndex])) return std::nullopt;
    const std::optional<std::size_t> dateValue =
        rows[headerIndex].cells.size() > 10 && trimmed(rows[headerIndex].cells[10]) == kDateValueHeader
            ? std::optional<std::size_t>(10)
            : std::nullopt;
    SourceRows result;
    result.format = ImportFormat::TankoraExport;
    result.distanceUnit = DistanceUnit::Kilometres;
    result.volumeUnit = VolumeUnit::Litres;
    for (const CsvRow* row : dataRows(rows, headerIndex + 1, false)) {
        RowReader r(*row, DecimalMark::Point, DateOrder::MonthFirst);
        SourceEntry e;
        e.date = r.date(1);
        // The exact day count, when it is the same second as the date text (a sheet
        // program may have changed the text, never this column and the text alike).
        if (const auto exact = r.number(dateValue, kBadDate, true); exact && !r.rejected()) {
            const DateTimeFields a = dateTimeFields(*exact);
            const DateTimeFields b = dateTimeFields(e.date);
            if (a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
                a.minute == b.minute && a.second == b.second)
                e.date = *exact;
        }
        e.odometer = r.required(2, kBadOdometer, kMissingOdometer, true);
        e.distance = r.number(3, kBadDistance, true);
        e.volume = r.required(4, kBadLitres, kMissingLitres, true);
        e.fuelType = std::string(textOfSheetText(cellOf(*row, 5)));
        e.total = r.required(6, kBadAmount, kMissingAmount, true);
        e.full = r.flag(7, false, kBadFullFlag);
        e.consumptionEstimate = r.number(8, kBadAmount, true);
        e.unitPrice = r.number(9, kBadUnitPrice, true).value_or(0.0);
        r.finish(std::move(e), result);
    }
    return result;
}

}  // namespace

bool startsWithTankoraHeader(std::string_view text, char separator) {
    // As the export writes it: the names unquoted, one separator between them.
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    text.remove_prefix(start);
    for (std::string_view name : kTankoraColumns) {
        if (!text.starts_with(name)) return false;
        text.remove_prefix(name.size());
        if (name != kTankoraColumns.back()) {
            if (!text.starts_with(separator)) return false;
            text.remove_prefix(1);
        }
    }
    return true;
}

std::optional<ImportFormat> recogniseFormat(const std::vector<CsvRow>& rows) {
    if (findRow(rows, kFuelioLogSection)) return ImportFormat::Fuelio;
    const std::optional<std::size_t> index = headerRow(rows);
    if (!index) return std::nullopt;
    const CsvRow& row = rows[*index];
    if (isTankoraHeader(row)) return ImportFormat::TankoraExport;
    const Header header = headerOf(row);
    if (hasAll(header, {"fuelup_date", "odometer"})) return ImportFormat::FuellyWeb;
    if (hasAll(header, {"date", "odometer", "fuelconsumed"})) return ImportFormat::LubeLogger;
    if (hasAll(header, {"date", "odometer", "quantity", "total price"})) return ImportFormat::Spritmonitor;
    const SheetColumns c = sheetColumns(row);
    if (c.date && c.odometer && (c.litres || c.amount)) return ImportFormat::Spreadsheet;
    return std::nullopt;
}

std::optional<SourceRows> readSourceRows(const std::vector<CsvRow>& rows, ImportFormat format) {
    if (format == ImportFormat::Fuelio) return readFuelio(rows);
    const std::optional<std::size_t> index = headerRow(rows);
    if (!index) return std::nullopt;
    switch (format) {
        case ImportFormat::FuellyWeb:
            return readFuelly(rows, *index);
        case ImportFormat::LubeLogger:
            return readLubeLogger(rows, *index);
        case ImportFormat::Spritmonitor:
            return readSpritmonitor(rows, *index);
        case ImportFormat::Spreadsheet:
            return readSpreadsheet(rows, *index);
        case ImportFormat::TankoraExport:
            return readTankoraExport(rows, *index);
        case ImportFormat::Fuelio:
            break;
    }
    return std::nullopt;
}

std::string_view formatName(ImportFormat format) {
    switch (format) {
        case ImportFormat::Fuelio:
            return kFuelioFormatName;
        case ImportFormat::FuellyWeb:
            return kFuellyFormatName;
        case ImportFormat::LubeLogger:
            return kLubeLoggerFormatName;
        case ImportFormat::Spritmonitor:
            return kSpritmonitorFormatName;
        case ImportFormat::Spreadsheet:
            return kSpreadsheetFormatName;
        case ImportFormat::TankoraExport:
            return kTankoraFormatName;
    }
    return {};
}

}  // namespace tankora
