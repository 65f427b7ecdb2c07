// The commands of tankora-cli, one registration function each: it adds its subcommand
// with its options to the app and runs through the shared context.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/cli_context.h"

namespace tankora {

void registerImportCommand(CLI::App& app, CliContext& context);
void registerExportCommand(CLI::App& app, CliContext& context);
void registerListCommand(CLI::App& app, CliContext& context);
void registerStatsCommand(CLI::App& app, CliContext& context);
void registerBackupCommands(CLI::App& app, CliContext& context);
void registerSortCommand(CLI::App& app, CliContext& context);

}  // namespace tankora
