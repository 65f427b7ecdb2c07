// Spritmonitor's fuel list: Date;Odometer;Trip;Quantity;Total price;Currency;Type;...
#include "exchange/exchange_texts.h"
#include "exchange/formats/format_reading.h"
#include "exchange/formats/source_format.h"

namespace tankora {
namespace {

class SpritmonitorFormat final : public SourceFormat {
public:
    ImportFormat id() const override { return ImportFormat::Spritmonitor; }
    std::string_view name() const override { return kSpritmonitorFormatName; }
    std::string_view word() const override { return "spritmonitor"; }
    bool recognises(const SourceTable& table) const override {
        // Header cells are lowered and trimmed, so "Total price" matches "total price" with its
        // space.
        return hasAll(table.header(), {"date", "odometer", "quantity", "total price"});
    }
    std::optional<SourceRows> read(const SourceTable& table) const override;
};

std::optional<SourceRows> SpritmonitorFormat::read(const SourceTable& table) const {
    const auto headerIndex = table.headerIndex();
    if (!headerIndex) return std::nullopt;
    const Header& header = table.header();
    const auto date = column(header, "date");
    const auto odometer = column(header, "odometer");
    const auto quantity = column(header, "quantity");
    const auto total = column(header, "total price");
    const auto type = column(header, "type");
    const auto currency = column(header, "currency");
    if (!date || !odometer || !quantity || !total) return std::nullopt;
    // Gathered once: the same rows give the decimal mark guess and then are read.
    const std::vector<const CsvRow*> data = dataRows(table.rows, *headerIndex + 1);
    const DecimalMark mark = guessDecimalMark(cellsOf(data, {odometer, quantity, total}));
    SourceRows result;
    result.format = ImportFormat::Spritmonitor;
    std::vector<std::string> currencies;
    for (const CsvRow* row : data) {
        // The decimal mark is guessed from odometer, quantity and total, but dates are always read
        // day first.
        RowReader r(*row, mark, DateOrder::DayFirst);
        SourceEntry e;
        e.date = r.date(date);
        e.odometer = r.required(odometer, kBadOdometer, kMissingOdometer);
        e.volume = r.required(quantity, kBadLitres, kMissingLitres);
        e.total = r.required(total, kBadAmount, kMissingAmount);
        const std::string_view kind = r.text(type);
        // The type decides the fill: "1", "3" or an empty cell is full, "2" partial, "0" partial
        // and flagged as an invalid type; any other text rejects the row, naming that text.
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
        // Currencies are collected only from rows that read, empty cells included, so a rejected
        // row adds no currency to the note.
        if (!r.rejected()) currencies.emplace_back(r.text(currency));
        r.finish(std::move(e), result);
    }
    // Called after the loop so the note covers every accepted row; the currencies are listed once
    // each, in the order first met.
    noteCurrencies(currencies, result);
    return result;
}

}  // namespace

const SourceFormat& spritmonitorFormat() {
    static const SpritmonitorFormat format;
    return format;
}

}  // namespace tankora
