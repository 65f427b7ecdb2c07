// Fuelio's backup ("## Vehicle", "## Log", ... sections) or its log table alone.
#include <algorithm>
#include <map>

#include "exchange/exchange_texts.h"
#include "exchange/formats/format_reading.h"
#include "exchange/formats/source_format.h"

namespace tankora {
namespace {

constexpr std::string_view kSectionMark = "## ";
constexpr std::string_view kVehicleSection = "## Vehicle";
constexpr std::string_view kLogSection = "## Log";
constexpr std::string_view kDateColumn = "data";
constexpr std::string_view kOdometerColumn = "odo";  // "Odo (km)", "Odo (mi)"
constexpr std::size_t kFuelColumn = 2;               // "Fuel (litres)", "kg", ...: the unit of tank 1

bool isSection(const CsvRow& row) {
    return row.cells.size() == 1 && trimmed(row.cells.front()).starts_with(kSectionMark);
}

// The first row of a file that is the log table alone, when it is the table's header.
std::optional<std::size_t> tableAloneHeader(const SourceTable& table) {
    const Header& header = table.header();
    if (header.size() > kFuelColumn && header[0] == kDateColumn && header[1].starts_with(kOdometerColumn))
        return table.headerIndex();
    return std::nullopt;
}

// The log table's header: after "## Log", or the first row of a file that is the table alone.
std::optional<std::size_t> logHeader(const SourceTable& table) {
    if (const auto log = titleRow(table.rows, kLogSection)) {
        if (*log + 1 < table.rows.size()) return *log + 1;
        return std::nullopt;
    }
    return tableAloneHeader(table);
}

// The vehicle's unit settings: 0 litres, 1 US gallons, 2 UK gallons.
std::optional<VolumeUnit> volumeUnitOfSetting(std::string_view setting) {
    if (setting == "0") return VolumeUnit::Litres;
    if (setting == "1") return VolumeUnit::UsGallons;
    if (setting == "2") return VolumeUnit::UkGallons;
    return std::nullopt;
}

struct TankUnit {
    std::optional<VolumeUnit> volumeUnit;
    std::string_view note;
};

// A fuel measured by mass or as gas goes into the litres field as its number.
TankUnit unitOfFuelHeader(std::string_view header) {
    if (header == "kg" || header.find("(kg") != std::string_view::npos)
        return {VolumeUnit::Litres, kNoteKilograms};
    if (header.starts_with("m3") || header.starts_with("m\xb3") ||
        header.find("(m3") != std::string_view::npos)
        return {VolumeUnit::Litres, kNoteCubicMetres};
    return {volumeUnitOfHeader(header), {}};
}

class FuelioFormat final : public SourceFormat {
public:
    ImportFormat id() const override { return ImportFormat::Fuelio; }
    std::string_view name() const override { return kFuelioFormatName; }
    std::string_view word() const override { return "fuelio"; }
    bool recognises(const SourceTable& table) const override {
        return titleRow(table.rows, kLogSection).has_value() || tableAloneHeader(table).has_value();
    }
    std::optional<SourceRows> read(const SourceTable& table) const override;
};

std::optional<SourceRows> FuelioFormat::read(const SourceTable& table) const {
    const std::vector<CsvRow>& rows = table.rows;
    const std::optional<std::size_t> headerIndex = logHeader(table);
    if (!headerIndex) return std::nullopt;
    Header sectionHeader;  // the header after "## Log"; the file's first row is made once
    const Header& header =
        headerIndex == table.headerIndex() ? table.header() : (sectionHeader = headerOf(rows[*headerIndex]));
    const auto date = column(header, kDateColumn);
    const auto odometer = columnStarting(header, kOdometerColumn);
    const std::optional<std::size_t> fuel =
        header.size() > kFuelColumn ? std::optional<std::size_t>(kFuelColumn) : std::nullopt;
    if (!date || !odometer || !fuel) return std::nullopt;
    SourceRows result;
    result.format = ImportFormat::Fuelio;
    if (header[*odometer].find("(mi") != std::string::npos) result.distanceUnit = DistanceUnit::Miles;
    if (header[*odometer].find("(km") != std::string::npos) result.distanceUnit = DistanceUnit::Kilometres;
    TankUnit first = unitOfFuelHeader(header[*fuel]);
    TankUnit second = first;
    // The vehicle's own settings tell the units best.
    if (const auto vehicle = titleRow(rows, kVehicleSection); vehicle && *vehicle + 2 < rows.size()) {
        const Header vehicleHeader = headerOf(rows[*vehicle + 1]);
        const CsvRow& values = rows[*vehicle + 2];
        const std::string_view dist = trimmed(cellOf(values, column(vehicleHeader, "distunit")));
        if (dist == "0") result.distanceUnit = DistanceUnit::Kilometres;
        if (dist == "1") result.distanceUnit = DistanceUnit::Miles;
        if (const auto unit = volumeUnitOfSetting(trimmed(cellOf(values, column(vehicleHeader, "fuelunit")))))
            first = {unit, {}};
        if (const auto unit =
                volumeUnitOfSetting(trimmed(cellOf(values, column(vehicleHeader, "fuelunittank2")))))
            second = {unit, {}};
    }
    result.volumeUnit = first.volumeUnit;
    const auto full = column(header, "full");
    const auto total = columnStarting(header, "price");
    const auto missed = column(header, "missed");
    const auto unitPrice = column(header, "volumeprice");
    const auto tank = column(header, "tanknumber");
    const auto exclude = column(header, "excludedistance");
    std::map<int, int> tankRows;
    for (const CsvRow* row : dataRows(rows, *headerIndex + 1, isSection)) {
        RowReader r(*row, DecimalMark::Point, DateOrder::DayFirst);
        SourceEntry e;
        e.date = r.date(date);
        e.odometer = r.required(odometer, kBadOdometer, kMissingOdometer);
        e.volume = r.required(fuel, kBadLitres, kMissingLitres);
        // 0 a partial fill, 1 a full one; 2 a partial fill for which Fuelio reckoned the
        // tank's content from the gauge (its TankCalc): not a full tank to count from.
        if (const auto kind = r.number(full, kBadFullFlag)) {
            e.full = *kind == 1;
            e.levelReckoned = *kind == 2;
        }
        e.total = r.number(total, kBadAmount);
        e.unitPrice = r.number(unitPrice, kBadUnitPrice);
        e.missedBefore = r.flag(missed, false, kBadMissedFlag);
        // Fuelio writes 0 where no price was given.
        if (e.total && *e.total == 0 && e.unitPrice && *e.unitPrice != 0) e.total.reset();
        if (e.unitPrice && *e.unitPrice == 0) e.unitPrice.reset();
        const auto number = readNumber(r.text(tank), DecimalMark::Point);
        e.tank = number && *number >= 1 && *number <= 9 ? static_cast<int>(*number) : 1;
        const auto excluded = readNumber(r.text(exclude), DecimalMark::Point);
        e.excludesDistance = excluded && *excluded > 0;
        if (!r.rejected()) ++tankRows[e.tank];
        r.finish(std::move(e), result);
    }
    for (const auto& [number, count] : tankRows) {
        const TankUnit& unit = number == 2 ? second : first;
        result.tanks.push_back({number, count, unit.volumeUnit, std::string(unit.note)});
    }
    return result;
}

}  // namespace

const SourceFormat& fuelioFormat() {
    static const FuelioFormat format;
    return format;
}

}  // namespace tankora
