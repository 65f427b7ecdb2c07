// LubeLogger's fuel records: Date, Odometer, FuelConsumed, Cost, IsFillToFull, MissedFuelUp.
#include "exchange/exchange_texts.h"
#include "exchange/formats/format_reading.h"
#include "exchange/formats/source_format.h"

namespace tankora {
namespace {

class LubeLoggerFormat final : public SourceFormat {
public:
    ImportFormat id() const override { return ImportFormat::LubeLogger; }
    std::string_view name() const override { return kLubeLoggerFormatName; }
    std::string_view word() const override { return "lubelogger"; }
    bool recognises(const SourceTable& table) const override {
        // All three names must be among the lowered header cells; cost and the flags are optional
        // for recognition.
        return hasAll(table.header(), {"date", "odometer", "fuelconsumed"});
    }
    std::optional<SourceRows> read(const SourceTable& table) const override;
};

std::optional<SourceRows> LubeLoggerFormat::read(const SourceTable& table) const {
    const auto headerIndex = table.headerIndex();
    if (!headerIndex) return std::nullopt;
    const Header& header = table.header();
    const auto date = column(header, "date");
    const auto odometer = column(header, "odometer");
    const auto consumed = column(header, "fuelconsumed");
    if (!date || !odometer || !consumed) return std::nullopt;
    // Cost is looked up only after the required columns, so its absence does not stop the read,
    // yet each row still asks for it through required().
    const auto cost = column(header, "cost");
    const auto full = column(header, "isfilltofull");
    const auto missed = column(header, "missedfuelup");
    // The data rows are gathered once because they serve twice: first to guess the number and date
    // formats, then to read each row.
    const std::vector<const CsvRow*> data = dataRows(table.rows, *headerIndex + 1);
    // One decimal mark and one date order are guessed from the whole file's cells and used for
    // every row, so rows cannot disagree with each other.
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
        // An absent fill flag counts as a full tank, and an absent missed flag as no fill-up
        // missed.
        e.full = r.flag(full, true, kBadFullFlag);
        e.missedBefore = r.flag(missed, false, kBadMissedFlag);
        r.finish(std::move(e), result);
    }
    return result;
}

}  // namespace

const SourceFormat& lubeLoggerFormat() {
    static const LubeLoggerFormat format;
    return format;
}

}  // namespace tankora
