#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/aligned_table.h"
#include "cli/cli_texts.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "exchange/exchange_texts.h"
#include "exchange/log_export.h"
#include "text/value_text.h"

namespace tankora {
namespace {

nlohmann::json entryJson(const FuelRecord& r) {
    return {{"serial", r.serial},
            {"date", exportDateText(r.date)},
            {"dateValue", r.date},
            {"odometer", r.odometer},
            {"distance", r.distance},
            {"litres", r.litres},
            {"fuelType", terminalText(r.fuelType)},
            {"amount", r.amount},
            {"fullTank", r.fullTank},
            {"consumptionEstimate", r.consumptionEstimate},
            {"unitPrice", r.unitPrice}};
}

void runList(CliContext& context, bool json) {
    const std::optional<std::vector<FuelRecord>> entries = readLogAt(context, context.databasePath());
    if (!entries) return;
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const FuelRecord& r : *entries) list.push_back(entryJson(r));
        // Invalid GBK in a text became U+FFFD above, so the dump cannot meet bad UTF-8.
        context.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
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
    context.out << alignedTable(rows, {Align::Right, Align::Left, Align::Right, Align::Right, Align::Left,
                                       Align::Right, Align::Left, Align::Right});
}

}  // namespace

void registerListCommand(CLI::App& app, CliContext& context) {
    auto json = std::make_shared<bool>(false);
    CLI::App* command = addCommand(app, "list", kListCommand);
    command->add_flag("--json", *json, std::string(kListJsonOption));
    command->callback([&context, json] { runList(context, *json); });
}

}  // namespace tankora
