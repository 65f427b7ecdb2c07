// What every command of tankora-cli shares: the log's path, the streams, the exit
// status, and the few steps more than one command takes.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "locations/data_locations.h"
#include "store/fuel_log_store.h"
#include "store/log_file_format.h"

namespace tankora {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitWrongUsage = 2;

struct CliContext {
    std::string logPath;  // --log; empty: the log the program uses
    Environment environment;
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool inputIsTerminal = false;
    int exitCode = kExitDone;

    // --log, or the program's own log found without creating anything.
    std::string databasePath() const;
    // A plain-words message on standard error; the command has failed.
    void fail(std::string_view message);
    // A plain-words message on standard error; the command goes on.
    void warn(std::string_view message);
};

// GBK texts of the logic become UTF-8 where the command line writes them, and back.
std::string terminalText(std::string_view gbk);
std::string logicText(std::string_view utf8);

// Every entry of the log at `path`, which must exist; nothing (with the message given)
// when it cannot be opened or read. A repair at opening that may not be on the disk is told.
std::optional<std::vector<FuelRecord>> readLogAt(CliContext& context, const std::string& path);
// Tells, on standard error, that the log at `path` was read as the program's repair at
// open would leave it, and that the file was not changed.
void noteNeedsRepair(CliContext& context, const std::string& path);

// Why the log at `path` could not be opened, a missing log said as such.
std::string openFailureText(StoreFailure failure, const std::string& path);

}  // namespace tankora
