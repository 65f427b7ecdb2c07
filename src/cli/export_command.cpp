#include <memory>
#include <ostream>

#include "app/whole_file.h"
#include "cli/commands.h"
#include "exchange/log_export.h"

namespace tankora {
namespace {

void runExport(CliContext& context, const std::string& output) {
    const std::string log = context.databasePath();
    const std::optional<std::vector<FuelRecord>> entries = readLogAt(context, log);
    if (!entries) return;
    const std::string csv = exportLog(*entries);
    if (output.empty()) {
        context.out.write(csv.data(), static_cast<std::streamsize>(csv.size()));
        context.out.flush();
        if (!context.out) context.fail("cannot write to standard output");
        return;
    }
    if (!replaceFile(output, csv)) context.fail("cannot write " + output);
}

}  // namespace

void registerExportCommand(CLI::App& app, CliContext& context) {
    auto output = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand(
        "export", "Write every entry as CSV (UTF-8, Chinese header) that the import and spreadsheets read");
    command->add_option("--output,-o", *output, "The CSV file to write; default: standard output");
    command->callback([&context, output] { runExport(context, *output); });
}

}  // namespace tankora
