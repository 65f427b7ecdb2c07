// Drivvo's export: the "##Refuelling" section, one row per stop with up to three fuels,
// each with its price, cost, volume and full flag. "##Expense" and "##Service" are not
// fills.
#include <array>

#include "exchange/exchange_texts.h"
#include "exchange/formats/format_reading.h"
#include "exchange/formats/source_format.h"

namespace tankora {
namespace {

// The section title has to stand alone in its row (any other cells blank), because titleRow is
// used both to recognise the file and to find the header.
constexpr std::string_view kRefuellingSection = "##Refuelling";
// Any one-cell row starting with "##", for example "##Expense", ends the refuelling rows.
constexpr std::string_view kSectionMark = "##";
// Each fuel slot starts at the column of its fuel's name; price, cost, volume and the
// full flag follow it.
constexpr std::array<std::string_view, 3> kSlotColumns{"fuel", "second fuel", "third fuel"};
// These are offsets from a slot's fuel-name column. With "fuel" at column 5: price is at 6, total
// at 7, volume at 8 and the full flag at 9.
constexpr std::size_t kPriceOffset = 1, kTotalOffset = 2, kVolumeOffset = 3, kFullOffset = 4;

bool isSection(const CsvRow& row) {
    return row.cells.size() == 1 && trimmed(row.cells.front()).starts_with(kSectionMark);
}

class DrivvoFormat final : public SourceFormat {
public:
    ImportFormat id() const override { return ImportFormat::Drivvo; }
    std::string_view name() const override { return kDrivvoFormatName; }
    std::string_view word() const override { return "drivvo"; }
    bool recognises(const SourceTable& table) const override {
        return titleRow(table.rows, kRefuellingSection).has_value();
    }
    std::optional<SourceRows> read(const SourceTable& table) const override;
};

std::optional<SourceRows> DrivvoFormat::read(const SourceTable& table) const {
    const std::vector<CsvRow>& rows = table.rows;
    const auto section = titleRow(rows, kRefuellingSection);
    if (!section || *section + 1 >= rows.size()) return std::nullopt;
    const std::size_t headerIndex = *section + 1;
    // The header is split on `,"`, so one cell that holds several names joined that way counts as
    // several columns. All indexes below refer to this split header, and data cells are looked up
    // at those same indexes.
    const Header header = splitHeaderOf(rows[headerIndex]);
    // The odometer is matched by prefix because its header also carries a unit, for example
    // "odometer (km)".
    const auto odometer = columnStarting(header, "odometer");
    const auto date = column(header, "date");
    struct Slot {
        std::size_t fuel;
    };
    std::vector<Slot> slots;
    // A slot is kept only if its name column exists and the header reaches that slot's full-flag
    // column, so every offset used later falls inside the header. Slots keep the order of
    // kSlotColumns.
    for (std::string_view name : kSlotColumns)
        if (const auto at = column(header, name); at && *at + kFullOffset < header.size())
            slots.push_back({*at});
    if (!odometer || !date || slots.empty()) return std::nullopt;
    SourceRows result;
    result.format = ImportFormat::Drivvo;
    const std::string& odometerHeader = header[*odometer];
    // The unit comes from the lowercased odometer header: "(km" gives kilometres, "(mi" gives
    // miles, and anything else leaves the unit unset.
    if (odometerHeader.find("(km") != std::string::npos) result.distanceUnit = DistanceUnit::Kilometres;
    if (odometerHeader.find("(mi") != std::string::npos) result.distanceUnit = DistanceUnit::Miles;
    // The first slot's price header decides the volume unit: ending in "/ l" gives litres,
    // containing "gal" gives US gallons, and anything else leaves it unset.
    const std::string& priceHeader = header[slots.front().fuel + kPriceOffset];
    if (priceHeader.ends_with("/ l")) result.volumeUnit = VolumeUnit::Litres;
    if (priceHeader.find("gal") != std::string::npos) result.volumeUnit = VolumeUnit::UsGallons;
    const std::vector<const CsvRow*> data = dataRows(rows, headerIndex + 1, isSection);
    // One decimal mark is guessed for the whole section. It uses every non-empty odometer, price,
    // total and volume cell, then applies to every row.
    std::vector<std::optional<std::size_t>> numberColumns{odometer};
    for (const Slot& slot : slots) {
        numberColumns.push_back(slot.fuel + kPriceOffset);
        numberColumns.push_back(slot.fuel + kTotalOffset);
        numberColumns.push_back(slot.fuel + kVolumeOffset);
    }
    std::vector<std::string_view> numbers;
    for (const CsvRow* row : data)
        for (const auto& index : numberColumns)
            if (const std::string_view cell = cellOf(*row, index); !cell.empty()) numbers.push_back(cell);
    const DecimalMark mark = guessDecimalMark(numbers);
    for (const CsvRow* row : data) {
        RowReader r(*row, mark, DateOrder::DayFirst);
        SourceEntry stop;
        stop.date = r.date(date);
        stop.odometer = r.required(odometer, kBadOdometer, kMissingOdometer);
        std::vector<SourceEntry> fills;
        for (const Slot& slot : slots) {
            // A slot whose volume is empty or zero is skipped. If the volume cell is unreadable,
            // the row is rejected, and every later read on this reader returns nothing.
            const std::optional<double> volume = r.number(slot.fuel + kVolumeOffset, kBadLitres);
            if (!volume || *volume == 0) continue;  // a slot left empty
            // Each fill copies the stop's date and odometer, so one row can give up to three
            // entries that share the same line.
            SourceEntry e = stop;
            e.volume = *volume;
            e.total = r.number(slot.fuel + kTotalOffset, kBadAmount);
            e.unitPrice = r.number(slot.fuel + kPriceOffset, kBadUnitPrice);
            // An empty full flag means a full fill.
            e.full = r.flag(slot.fuel + kFullOffset, true, kBadFullFlag);
            if (const std::string_view fuel = r.text(slot.fuel); !fuel.empty())
                e.fuelType = std::string(fuel);
            fills.push_back(std::move(e));
        }
        // A row with no filled slot and no earlier reason is refused as missing its volume.
        if (fills.empty() && !r.rejected()) r.reject(kMissingLitres, {});
        // A refused row is filed once, as the stop, with its reason; any fills already built from
        // it are dropped.
        if (r.rejected()) {
            r.finish(std::move(stop), result);
            continue;
        }
        for (SourceEntry& e : fills) r.finish(std::move(e), result);
    }
    return result;
}

}  // namespace

const SourceFormat& drivvoFormat() {
    static const DrivvoFormat format;
    return format;
}

}  // namespace tankora
