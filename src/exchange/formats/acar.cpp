// aCar's export: titled blocks ("Metadata", "Vehicles", "Fill-Up Records", ...), each a
// header and its rows. The fill-ups carry their units on every row and money with its
// currency sign ("$3.969"), odometers with thousands separators ("106,421").
#include "exchange/exchange_texts.h"
#include "exchange/formats/format_reading.h"
#include "exchange/formats/source_format.h"

namespace tankora {
namespace {

// The fill-up block is found by this title. titleRow takes the first row whose first cell,
// trimmed, equals it and whose other cells are blank, so both recognises() and read() see the same
// block.
constexpr std::string_view kFillUpsTitle = "Fill-Up Records";
constexpr std::string_view kMetadataTitle = "Metadata";

// The next block's title: a row of one cell.
bool isTitle(const CsvRow& row) { return row.cells.size() == 1 && !trimmed(row.cells.front()).empty(); }

// Unit words are trimmed and lowercased before matching. A word that is not listed gives no unit,
// and read() then compares that empty unit across rows like any other.
std::optional<DistanceUnit> distanceUnitOf(std::string_view word) {
    const std::string unit = lowerAscii(word);
    if (unit == "mi" || unit == "mile" || unit == "miles") return DistanceUnit::Miles;
    if (unit == "km" || unit == "kilometer" || unit == "kilometers") return DistanceUnit::Kilometres;
    return std::nullopt;
}

// The order of the tests matters. Litres come first ("l", or any word starting "lit"). Next, any
// word containing "uk" or "imp" is UK gallons, and only after that does "gal" mean US gallons. For
// example, "Imperial Gallons" becomes "imperial gallons", contains "imp", and gives UkGallons, not
// UsGallons.
std::optional<VolumeUnit> volumeUnitOf(std::string_view word) {
    const std::string unit = lowerAscii(word);
    if (unit == "l" || unit.starts_with("lit")) return VolumeUnit::Litres;
    if (unit.find("uk") != std::string::npos || unit.find("imp") != std::string::npos)
        return VolumeUnit::UkGallons;
    if (unit.find("gal") != std::string::npos) return VolumeUnit::UsGallons;
    return std::nullopt;
}

// The metadata's date format: day first when it starts with the day ("d/M/yyyy").
DateOrder dateOrderOf(const std::vector<CsvRow>& rows) {
    // The format value sits two rows below the "Metadata" title: the title, then a header row,
    // then a values row. If there is no title, or fewer than two rows follow it, month first is
    // taken. For example, "dd.MM.yyyy" starts with "d" and gives DayFirst, while "M/d/yyyy" gives
    // MonthFirst.
    const auto title = titleRow(rows, kMetadataTitle);
    if (!title || *title + 2 >= rows.size()) return DateOrder::MonthFirst;
    const std::string_view format =
        trimmed(cellOf(rows[*title + 2], column(headerOf(rows[*title + 1]), "date format")));
    return format.starts_with("d") ? DateOrder::DayFirst : DateOrder::MonthFirst;
}

class ACarFormat final : public SourceFormat {
public:
    ImportFormat id() const override { return ImportFormat::ACar; }
    std::string_view name() const override { return kACarFormatName; }
    std::string_view word() const override { return "acar"; }
    bool recognises(const SourceTable& table) const override {
        return titleRow(table.rows, kFillUpsTitle).has_value();
    }
    std::optional<SourceRows> read(const SourceTable& table) const override;
};

std::optional<SourceRows> ACarFormat::read(const SourceTable& table) const {
    const std::vector<CsvRow>& rows = table.rows;
    const auto title = titleRow(rows, kFillUpsTitle);
    // The header must be the row right after the title. If the title is the last row, read gives
    // no result at all.
    if (!title || *title + 1 >= rows.size()) return std::nullopt;
    const std::size_t headerIndex = *title + 1;
    const Header header = headerOf(rows[headerIndex]);
    const auto date = column(header, "date");
    const auto time = column(header, "time");
    const auto odometer = column(header, "odometer reading");
    const auto volume = column(header, "volume");
    // Only the date, odometer and volume columns are required. Any other column that is missing
    // reads as an empty cell through cellOf, and an empty cell gives no value and no rejection.
    if (!date || !odometer || !volume) return std::nullopt;
    const auto distanceUnit = column(header, "distance unit");
    const auto volumeUnit = column(header, "volume unit");
    const auto unitPrice = column(header, "price per unit");
    const auto total = column(header, "total cost");
    const auto partial = column(header, "partial fill-up?");
    const auto missed = column(header, "previously missed fill-ups?");
    const DateOrder order = dateOrderOf(rows);
    SourceRows result;
    result.format = ImportFormat::ACar;
    std::vector<std::string> currencies;
    bool first = true;
    // Data rows run from just below the header up to the next one-cell title row, such as the next
    // block's; blank rows are skipped.
    for (const CsvRow* row : dataRows(rows, headerIndex + 1, isTitle)) {
        RowReader r(*row, DecimalMark::Point, order);
        SourceEntry e;
        e.date = r.dateAndTime(date, time);
        e.odometer = r.required(odometer, kBadOdometer, kMissingOdometer);
        e.volume = r.required(volume, kBadLitres, kMissingLitres);
        // The currency sign is split off so that only the number is parsed, with a point as the
        // decimal mark. For example, "$3.969" gives currency "$" and number "3.969".
        const MoneyCell price = splitMoney(cellOf(*row, unitPrice));
        const MoneyCell cost = splitMoney(cellOf(*row, total));
        e.unitPrice = r.numberOf(price.number, kBadUnitPrice);
        e.total = r.numberOf(cost.number, kBadAmount);
        // The column answers whether the fill was partial, so full is its negation. An empty or
        // missing cell counts as not partial, which means full.
        e.full = !r.flag(partial, false, kBadFullFlag);
        e.missedBefore = r.flag(missed, false, kBadMissedFlag);
        // Every row names its units; the file's are the first row's, and a row in other
        // units is refused rather than taken in the wrong ones.
        const auto rowDistance = distanceUnitOf(r.text(distanceUnit));
        const auto rowVolume = volumeUnitOf(r.text(volumeUnit));
        // The first row that is not refused fixes the file's units, even when a unit word is
        // unknown (no unit). A refused first row leaves them open for the next row. After that, a
        // row whose units differ is refused, and the reason shows the distance cell if distance
        // differs, otherwise the volume cell. For example, with "km" fixed, a later row in "mi" is
        // refused showing "mi".
        if (!r.rejected() && first) {
            result.distanceUnit = rowDistance;
            result.volumeUnit = rowVolume;
            first = false;
        } else if (!r.rejected() && (rowDistance != result.distanceUnit || rowVolume != result.volumeUnit)) {
            r.reject(kBadUnit, r.text(rowDistance != result.distanceUnit ? distanceUnit : volumeUnit));
        }
        // Currency signs are gathered only from rows that are filed, so a refused row's sign never
        // reaches the note.
        if (!r.rejected()) {
            currencies.emplace_back(price.currency);
            currencies.emplace_back(cost.currency);
        }
        r.finish(std::move(e), result);
    }
    noteCurrencies(currencies, result);
    return result;
}

}  // namespace

// One instance is built on the first call and shared after that; a function-local static is
// initialised once, even across threads.
const SourceFormat& aCarFormat() {
    static const ACarFormat format;
    return format;
}

}  // namespace tankora
