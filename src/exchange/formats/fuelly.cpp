// Fuelly's web export: fuelup_date, odometer, gallons or litres, missed and partial flags.
#include "exchange/exchange_texts.h"
#include "exchange/formats/format_reading.h"
#include "exchange/formats/source_format.h"

namespace tankora {
namespace {

// Both names must be among the lowered header cells for the file to be recognised as Fuelly's.
constexpr std::string_view kDate = "fuelup_date";
constexpr std::string_view kOdometer = "odometer";

class FuellyFormat final : public SourceFormat {
public:
    ImportFormat id() const override { return ImportFormat::FuellyWeb; }
    std::string_view name() const override { return kFuellyFormatName; }
    std::string_view word() const override { return "fuelly"; }
    // Recognition checks only the date and odometer columns, so a recognised file can still make
    // read() return nothing when it has neither a litres nor a gallons column.
    bool recognises(const SourceTable& table) const override {
        return hasAll(table.header(), {kDate, kOdometer});
    }
    std::optional<SourceRows> read(const SourceTable& table) const override;
};

std::optional<SourceRows> FuellyFormat::read(const SourceTable& table) const {
    const auto headerIndex = table.headerIndex();
    if (!headerIndex) return std::nullopt;
    const Header& header = table.header();
    const auto odometer = column(header, kOdometer);
    const auto date = column(header, kDate);
    const auto litres = column(header, "litres");
    const auto gallons = column(header, "gallons");
    if (!odometer || !date || (!litres && !gallons)) return std::nullopt;
    SourceRows result;
    result.format = ImportFormat::FuellyWeb;
    // A "miles" column anywhere in the header sets miles; with none, distances are kilometres.
    result.distanceUnit = column(header, "miles") ? DistanceUnit::Miles : DistanceUnit::Kilometres;
    // When both columns exist, litres wins, and gallons are always taken as US gallons.
    result.volumeUnit = litres ? VolumeUnit::Litres : VolumeUnit::UsGallons;
    const auto volume = litres ? litres : gallons;
    const auto price = column(header, "price");
    const auto missed = column(header, "missed_fuelup");
    const auto partial = column(header, "partial_fuelup");
    for (const CsvRow* row : dataRows(table.rows, *headerIndex + 1)) {
        // Fuelly's export is read with a point as the decimal mark and the month first in dates,
        // without guessing from the cells.
        RowReader r(*row, DecimalMark::Point, DateOrder::MonthFirst);
        SourceEntry e;
        e.date = r.date(date);
        e.odometer = r.required(odometer, kBadOdometer, kMissingOdometer);
        e.volume = r.required(volume, kBadLitres, kMissingLitres);
        e.unitPrice = r.number(price, kBadUnitPrice);
        e.missedBefore = r.flag(missed, false, kBadMissedFlag);
        // The flag is inverted: an absent partial column or flag reads as false, so the fill
        // counts as full.
        e.full = !r.flag(partial, false, kBadFullFlag);
        // A rejected row is still filed, as its rejection.
        r.finish(std::move(e), result);
    }
    return result;
}

}  // namespace

const SourceFormat& fuellyFormat() {
    static const FuellyFormat format;
    return format;
}

}  // namespace tankora
