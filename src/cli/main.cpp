// tankora-cli: the log from the command line. Exit status 0 done, 1 failed, 2 wrong usage.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/cli_context.h"
#include "cli/cli_texts.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "locations/product.h"

int main(int argc, char** argv) {
    using namespace tankora;
    // Whether standard input is a terminal decides whether import may ask for confirmation.
    CliContext context{{}, processEnvironment(), std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO) == 1};

    CLI::App app{std::string(kCompanionDescription), std::string(kCompanionName)};
    prepareCommandLine(app, filled(kVersionLine, {kCompanionName, kVersion}));
    app.fallthrough();  // --log may also stand after the command name
    // Exactly one command must be given; none gives the missing-command error.
    app.require_subcommand(1);
    app.add_option("--log", context.logPath, std::string(kLogOption))
        ->type_name(std::string(kPathPlaceholder))
        ->check(nonEmptyPath());
    registerImportCommand(app, context);
    registerExportCommand(app, context);
    registerListCommand(app, context);
    registerStatsCommand(app, context);
    registerBackupCommands(app, context);
    registerSortCommand(app, context);

    try {
        // The chosen command runs from its callback inside parse and records its result in
        // context.exitCode.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A parse error stops before any command runs and returns 0 for help or version and 2 for
        // wrong usage.
        return answerParseError(app, e, std::cout, std::cerr);
    }
    return context.exitCode;
}
