// tankora-cli: the log from the command line. Exit status 0 done, 1 failed, 2 wrong usage.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/cli_context.h"
#include "cli/commands.h"

int main(int argc, char** argv) {
    using namespace tankora;
    CliContext context{{}, processEnvironment(), std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO) == 1};

    CLI::App app{"Imports other logbooks' files into the Tankora fuel log, exports it as CSV, lists it and sums it up.",
                 "tankora-cli"};
    app.fallthrough();  // --log may also stand after the command name
    app.require_subcommand(1);
    app.add_option("--log", context.logPath,
                   "The log file (car.mdb); default: the one the program uses, found without creating anything");
    registerImportCommand(app, context);
    registerExportCommand(app, context);
    registerListCommand(app, context);
    registerStatsCommand(app, context);
    registerBackupCommands(app, context);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? kExitDone : kExitWrongUsage;
    }
    return context.exitCode;
}
