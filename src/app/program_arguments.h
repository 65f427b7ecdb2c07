// The two arguments the program answers without opening a window: --help and --version.
// Every other command line starts the window as before (Qt takes its own arguments).
#pragma once

#include <optional>
#include <string>

namespace tankora {

// What to print (UTF-8) and exit with status 0 when an argument is --help or --version;
// nothing otherwise.
std::optional<std::string> commandLineAnswer(int argc, const char* const* argv);

}  // namespace tankora
