/*
 * Writes the whole log out, either as CSV on standard output or into a file named by --output. The
 * log is read first; a failed read has already reported itself through the context, so the command
 * just stops. For a file, exportForFile picks the format from the name, and replaceFile puts the
 * bytes in place. Every failure goes through context.fail.
 */
#include <memory>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "exchange/log_export.h"
#include "exchange/xlsx_export.h"
#include "locations/whole_file.h"

namespace tankora {
namespace {

void runExport(CliContext& context, const std::string& output) {
    const std::string log = context.databasePath();
    const std::optional<std::vector<FuelRecord>> entries = readLogAt(context, log);
    // readLogAt has already reported why the log could not be read.
    if (!entries) return;
    if (output.empty()) {
        const std::string csv = exportLog(*entries);
        context.out.write(csv.data(), static_cast<std::streamsize>(csv.size()));
        // Flushing before the stream check makes a failed write, such as a closed pipe, show up as
        // a failure.
        context.out.flush();
        if (!context.out) context.fail(kCannotWriteOutput);
        return;
    }
    // A workbook when the name ends in .xlsx, else the CSV.
    const std::optional<std::string> bytes = exportForFile(output, *entries);
    if (!bytes || !replaceFile(output, *bytes)) context.fail(filled(kCannotWriteFile, {output}));
}

}  // namespace

void registerExportCommand(CLI::App& app, CliContext& context) {
    // The option's storage must outlive this function, so the shared pointer lives on in the
    // callback; the context is captured by reference and must outlive the app.
    auto output = std::make_shared<std::string>();
    CLI::App* command = addCommand(app, "export", kExportCommand);
    command->add_option("--output,-o", *output, std::string(kOutputOption))
        ->type_name(std::string(kFilePlaceholder));
    command->callback([&context, output] { runExport(context, *output); });
}

}  // namespace tankora
