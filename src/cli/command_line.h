// tankora-cli's command line in Chinese: the help CLI11 lays out, with its columns
// measured in display columns, the values an option takes, and the parser's errors in
// the companion's own words.
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tankora {

// The Chinese help, its groups and the --help and --version flags; called on the app
// before any option or command is added, which inherit them.
void prepareCommandLine(CLI::App& app, const std::string& versionLine);

// A command of the app, its help flag among its options.
CLI::App* addCommand(CLI::App& app, const std::string& name, std::string_view description);

// A value that must be one of `words`.
CLI::Validator oneOf(std::vector<std::string> words);
// A path that must not be empty (an unset variable in a script).
CLI::Validator nonEmptyPath();

// What was wrong with the command line, in plain words.
std::string usageErrorText(const CLI::App& app, const CLI::ParseError& error);

// Answers what the parser threw: the help or the version on `out` (exit status 0), or
// the wrong usage on `err` (exit status 2).
int answerParseError(const CLI::App& app, const CLI::ParseError& error, std::ostream& out, std::ostream& err);

}  // namespace tankora
