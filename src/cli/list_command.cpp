/*
 * Prints the log's entries, either as an aligned table or, with --json, as a JSON array. Each JSON
 * object carries the stored fields and also the distance and consumption figures computed by
 * listedValues. The table shows the stored fields under the export's column names. Both paths read
 * the log through readLogAt and stop silently when it has already reported a failure.
 */
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/aligned_table.h"
#include "cli/cli_texts.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "exchange/exchange_texts.h"
#include "exchange/log_export.h"
#include "log/listed_values.h"
#include "stats/json_text.h"
#include "text/number_text.h"

namespace tankora {
namespace {

nlohmann::json optionalNumber(const std::optional<double>& value) {
    // Entries with no figure get JSON null rather than a number.
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// The stored fields, but distance and consumption as the list shows them (null where it
// shows no figure), and the missed-fill mark as a flag.
nlohmann::json entryJson(const FuelRecord& r, const ListedValues& listed) {
    // The date appears twice: as text, as in the export, and as the stored value.
    return {{"serial", r.serial},
            {"date", exportDateText(r.date)},
            {"date_value", r.date},
            {"odometer", r.odometer},
            {"distance", optionalNumber(listed.distance)},
            {"litres", r.litres},
            {"fuel_type", terminalText(r.fuelType)},
            {"amount", r.amount},
            {"full_tank", r.fullTank},
            {"consumption", optionalNumber(listed.estimate)},
            {"missed_fill", hasMissedFillMark(r)},
            {"unit_price", r.unitPrice}};
}

void runList(CliContext& context, bool json) {
    const std::optional<std::vector<FuelRecord>> entries = readLogAt(context, context.databasePath());
    if (!entries) return;
    if (json) {
        // listedValues gives one entry per log entry in the same order, and index k pairs the two
        // lists.
        const std::vector<ListedValues> listed = listedValues(*entries);
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t k = 0; k < entries->size(); ++k) list.push_back(entryJson((*entries)[k], listed[k]));
        context.out << jsonText(list) << '\n';
        return;
    }
    // The export's column names, which are the window's.
    std::vector<std::vector<std::string>> rows{
        {terminalText(kSerialHeader), terminalText(kDateHeader), terminalText(kOdometerHeader),
         terminalText(kLitresHeader), terminalText(kFuelTypeHeader), terminalText(kAmountHeader),
         terminalText(kFullTankHeader), terminalText(kUnitPriceHeader)}};
    for (const FuelRecord& r : *entries) {
        rows.push_back({numberToText(r.serial), exportDateText(r.date), numberToText(r.odometer),
                        numberToText(r.litres), terminalText(r.fuelType), numberToText(r.amount),
                        terminalText(r.fullTank ? kYes : kNo), numberToText(r.unitPrice)});
    }
    // Number columns are aligned right and text columns left, one alignment for each of the eight
    // columns.
    context.out << alignedTable(rows, {Align::Right, Align::Left, Align::Right, Align::Right, Align::Left,
                                       Align::Right, Align::Left, Align::Right});
}

}  // namespace

void registerListCommand(CLI::App& app, CliContext& context) {
    // Held by a shared pointer so the flag outlives this function inside the callback.
    auto json = std::make_shared<bool>(false);
    CLI::App* command = addCommand(app, "list", kListCommand);
    command->add_flag("--json", *json, std::string(kListJsonOption));
    command->callback([&context, json] { runList(context, *json); });
}

}  // namespace tankora
