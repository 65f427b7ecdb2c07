#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/commands.h"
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
    context.out << "serial\tdate\todometer\tlitres\tfuel type\tamount\tfull\tunit price\n";
    for (const FuelRecord& r : *entries) {
        context.out << numberToText(r.serial) << '\t' << exportDateText(r.date) << '\t' << numberToText(r.odometer)
                    << '\t' << numberToText(r.litres) << '\t' << terminalText(r.fuelType) << '\t'
                    << numberToText(r.amount) << '\t' << (r.fullTank ? "yes" : "no") << '\t'
                    << numberToText(r.unitPrice) << '\n';
    }
}

}  // namespace

void registerListCommand(CLI::App& app, CliContext& context) {
    auto json = std::make_shared<bool>(false);
    CLI::App* command = app.add_subcommand("list", "Print every entry in stored order");
    command->add_flag("--json", *json, "As a JSON array of objects, numbers exact");
    command->callback([&context, json] { runList(context, *json); });
}

}  // namespace tankora
