// Our own export: the ten stored fields under their names, then the exact day count and
// the missed-fill mark when the export wrote them.
#include <array>

#include "exchange/exchange_texts.h"
#include "exchange/formats/format_reading.h"
#include "exchange/formats/source_format.h"
#include "text/date_text.h"

namespace tankora {
namespace {

constexpr std::array<std::string_view, 10> kTankoraColumns{
    kSerialHeader,   kDateHeader,   kOdometerHeader, kDistanceHeader, kLitresHeader,
    kFuelTypeHeader, kAmountHeader, kFullTankHeader, kEstimateHeader, kUnitPriceHeader};
constexpr std::size_t kDateValueColumn = kTankoraColumns.size();

bool isTankoraHeader(const CsvRow& row) {
    if (row.cells.size() < kTankoraColumns.size()) return false;
    for (std::size_t i = 0; i < kTankoraColumns.size(); ++i)
        if (trimmed(row.cells[i]) != kTankoraColumns[i]) return false;
    return true;
}

// A column after the stored fields, by its name.
std::optional<std::size_t> extraColumn(const CsvRow& header, std::string_view name) {
    for (std::size_t i = kTankoraColumns.size(); i < header.cells.size(); ++i)
        if (trimmed(header.cells[i]) == name) return i;
    return std::nullopt;
}

class TankoraExportFormat final : public SourceFormat {
public:
    ImportFormat id() const override { return ImportFormat::TankoraExport; }
    std::string_view name() const override { return kTankoraFormatName; }
    std::string_view word() const override { return "tankora"; }
    bool recognises(const SourceTable& table) const override {
        const auto index = table.headerIndex();
        return index && isTankoraHeader(table.rows[*index]);
    }
    std::optional<SourceRows> read(const SourceTable& table) const override;
};

std::optional<SourceRows> TankoraExportFormat::read(const SourceTable& table) const {
    const std::vector<CsvRow>& rows = table.rows;
    const auto headerIndex = table.headerIndex();
    if (!headerIndex || !isTankoraHeader(rows[*headerIndex])) return std::nullopt;
    const CsvRow& header = rows[*headerIndex];
    const std::optional<std::size_t> dateValue =
        header.cells.size() > kDateValueColumn && trimmed(header.cells[kDateValueColumn]) == kDateValueHeader
            ? std::optional<std::size_t>(kDateValueColumn)
            : std::nullopt;
    const std::optional<std::size_t> missed = extraColumn(header, kMissedHeader);
    SourceRows result;
    result.format = ImportFormat::TankoraExport;
    result.distanceUnit = DistanceUnit::Kilometres;
    result.volumeUnit = VolumeUnit::Litres;
    for (const CsvRow* row : dataRows(rows, *headerIndex + 1)) {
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
        // 行使里程 and 油耗估计 hold what the list shows, worked out from the other fields:
        // the stored ones are 0 and the list works them out again.
        e.volume = r.required(4, kBadLitres, kMissingLitres, true);
        e.fuelType = std::string(textOfSheetText(cellOf(*row, 5)));
        e.total = r.required(6, kBadAmount, kMissingAmount, true);
        e.full = r.flag(7, false, kBadFullFlag);
        e.unitPrice = r.number(9, kBadUnitPrice, true).value_or(0.0);
        e.missedBefore = r.flag(missed, false, kBadMissedFlag);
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

const SourceFormat& tankoraExportFormat() {
    static const TankoraExportFormat format;
    return format;
}

}  // namespace tankora
