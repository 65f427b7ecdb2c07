/*
 * Builds tankora-cli's help and usage errors on top of CLI11. HelpFormatter replaces CLI11's
 * layout with headings and labels from the text table, and it lines up every name and description
 * by display columns so that wide Chinese characters keep the columns straight. prepareCommandLine
 * installs that formatter with the help and version flags and must run before any option or
 * command is added. addCommand then gives each command its own help flag. When parsing throws,
 * answerParseError sorts the error by its C++ type through kindOf, and translated turns CLI11's
 * English message into the companion's sentence.
 */
#include "cli/command_line.h"

#include <memory>
#include <ostream>
#include <regex>

#include "cli/cli_context.h"
#include "cli/cli_texts.h"
#include "cli/display_width.h"

namespace tankora {
namespace {

// The column at which every description starts, counted in terminal columns from the start of the
// line, two-space indent included.
constexpr std::size_t kNameColumnWidth = 32;
constexpr std::size_t kLeastGap = 2;  // so that a name never runs into its description

std::string text(std::string_view view) { return std::string(view); }

// A name and its description on one line, the description starting at the same column
// whatever the name's characters; a name too wide for the column puts it on the next line.
std::string nameAndDescription(const std::string& name, const std::string& description) {
    // The two-space indent is part of the measured width, so a name of n columns occupies n + 2.
    std::string line = "  " + name;
    // Measured in display columns, not bytes: "  --dry-run" is 11 wide, and each Chinese character
    // counts 2.
    const std::size_t width = displayWidth(line);
    // With no description the name stands alone, without padding.
    if (description.empty()) return line + "\n";
    // For example, width 11 satisfies 11 + 2 <= 32 and gets 21 spaces, so the description starts
    // at column 32; width 31 fails 33 <= 32, so the description moves to the next line, indented
    // 32.
    line += width + kLeastGap <= kNameColumnWidth ? std::string(kNameColumnWidth - width, ' ')
                                                  : "\n" + std::string(kNameColumnWidth, ' ');
    for (const char c : description) {
        line += c;
        // Each further line of a multi-line description is indented to the same column, so it
        // stays under the first.
        if (c == '\n') line += std::string(kNameColumnWidth, ' ');
    }
    return line + "\n";
}

// The layout hooks CLI11 calls while building help text; every option and command line goes
// through nameAndDescription.
class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter() {
        label("REQUIRED", text(kRequiredLabel));
        label("Positionals", text(kArgumentsLabel));
    }

    // Each group is printed as a blank line, then the group name with the heading ending, then one
    // aligned line per option.
    std::string make_group(std::string group, bool isPositional,
                           std::vector<const CLI::Option*> options) const override {
        std::string out = "\n" + group + text(kHeadingEnd) + "\n";
        for (const CLI::Option* option : options) out += make_option(option, isPositional);
        return out;
    }

    std::string make_option(const CLI::Option* option, bool isPositional) const override {
        return nameAndDescription(make_option_name(option, isPositional) + make_option_opts(option),
                                  make_option_desc(option));
    }

    std::string make_subcommand(const CLI::App* command) const override {
        return nameAndDescription(command->get_display_name(), command->get_description());
    }

    // Prints nothing when the app has no commands, so a command's own help shows no empty commands
    // heading.
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode) const override {
        const std::vector<const CLI::App*> commands = app->get_subcommands({});
        if (commands.empty()) return {};
        std::string out = "\n" + text(kCommandLabel) + text(kHeadingEnd) + "\n";
        for (const CLI::App* command : commands) out += make_subcommand(command);
        return out;
    }

    // The usage line shows an options placeholder only if some non-positional option exists, then
    // each positional as CLI11 writes it, then a command placeholder when there are commands.
    std::string make_usage(const CLI::App* app, std::string name) const override {
        std::string out = text(kUsageLabel) + name;
        if (!app->get_options([](const CLI::Option* o) { return o->nonpositional(); }).empty()) {
            out += " [" + text(kOptionsLabel) + "]";
        }
        for (const CLI::Option* positional :
             app->get_options([](const CLI::Option* o) { return o->get_positional(); }))
            out += " " + make_option_usage(positional);
        if (!app->get_subcommands({}).empty())
            out += " " + text(kCommandLabel) + " [" + text(kOptionsLabel) + "]";
        return out + "\n";
    }
};

// Words joined with `between`, which never appears before the first word; an empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& words, std::string_view between) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : std::string(between)) + word;
    return out;
}

// The kind of a parse error. Not its get_name(): CLI11 names some errors after the
// command they happened in.
std::string kindOf(const CLI::ParseError& error) {
    // The first matching type wins; any other error gives an empty kind, which translated answers
    // with the generic usage error.
    if (dynamic_cast<const CLI::CallForHelp*>(&error)) return "CallForHelp";
    if (dynamic_cast<const CLI::CallForAllHelp*>(&error)) return "CallForAllHelp";
    if (dynamic_cast<const CLI::CallForVersion*>(&error)) return "CallForVersion";
    if (dynamic_cast<const CLI::RequiredError*>(&error)) return "RequiredError";
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) return "ExtrasError";
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) return "ArgumentMismatch";
    if (dynamic_cast<const CLI::ConversionError*>(&error)) return "ConversionError";
    if (dynamic_cast<const CLI::ValidationError*>(&error)) return "ValidationError";
    return {};
}

// The parser's message, matched against what this CLI11 says; the parts in it that the
// user typed (option names, values) come back in our sentence.
std::string translated(const CLI::App& app, const std::string& kind, const std::string& message) {
    // regex_match must cover the whole message, and [\s\S] is used because '.' does not match line
    // breaks; `part` holds the groups of the last successful match.
    std::smatch part;
    auto matches = [&](const char* pattern) { return std::regex_match(message, part, std::regex(pattern)); };
    if (kind == "RequiredError") {
        // The arguments nothing consumed say why no command was found: none means none was given,
        // "lst" means an unknown command named lst, and "--foo" means unknown arguments.
        if (message == "A subcommand is required") {
            const std::vector<std::string> left = app.remaining();
            if (left.empty()) return text(kMissingCommand);
            if (left.front().rfind('-', 0) != 0) return filled(kUnknownCommand, {left.front()});
            return filled(kUnknownArguments, {joined(left, " ")});
        }
        if (matches("([\\s\\S]+) is required")) return filled(kMissingArgument, {part[1].str()});
    }
    if (kind == "ExtrasError" && matches("[\\s\\S]*not expected: ([\\s\\S]*)"))
        return filled(kUnknownArguments, {part[1].str()});
    if (kind == "ArgumentMismatch") {
        if (matches("(\\S+): \\d+ required [\\s\\S]* missing")) return filled(kMissingValue, {part[1].str()});
        if (matches("(\\S+): At Most [\\s\\S]*")) return filled(kRepeatedOption, {part[1].str()});
        if (matches("Expected [\\s\\S]* arguments to (\\S+), got [\\s\\S]*"))
            return filled(kMissingValue, {part[1].str()});
    }
    if (kind == "ConversionError") {
        // All three conversion patterns yield the same text with the option name first; this one
        // has the value after the name.
        if (matches("Could not convert: (\\S+) = ([\\s\\S]*)"))
            return filled(kFlagTakesNoValue, {part[1].str(), part[2].str()});
        // Here the value comes before the option name in the message, so the groups are passed in
        // swapped order.
        if (matches("The value ([\\s\\S]*) is not an allowed value for (\\S+)"))
            return filled(kFlagTakesNoValue, {part[2].str(), part[1].str()});
        // A conversion message with only an option name fills the value slot with an empty string.
        if (matches("(\\S+): [\\s\\S]*")) return filled(kFlagTakesNoValue, {part[1].str(), ""});
    }
    if (kind == "ValidationError" && matches("(\\S+): ([\\s\\S]*)"))
        return filled(kInvalidValue, {part[1].str(), part[2].str()});
    // Any message this code does not recognise falls back to one generic sentence, so the user
    // never sees CLI11's English.
    return text(kOtherUsageError);
}

}  // namespace

void prepareCommandLine(CLI::App& app, const std::string& versionLine) {
    app.formatter(std::make_shared<HelpFormatter>());
    app.option_defaults()->group(text(kOptionsLabel));  // before the flags below, which take it
    app.set_help_flag("-h,--help", text(kHelpOption));
    app.set_version_flag("--version", versionLine, text(kVersionOption));
    app.group(text(kCommandLabel));
    app.footer(text(kCompanionFooter));
}

CLI::App* addCommand(CLI::App& app, const std::string& name, std::string_view description) {
    // The app owns the returned command; callers add their options to it.
    CLI::App* command = app.add_subcommand(name, text(description));
    // A command copies the help flag before it copies the options' group; made again, the
    // flag stands with the other options.
    command->set_help_flag("-h,--help", text(kHelpOption));
    return command;
}

CLI::Validator oneOf(std::vector<std::string> words) {
    // Comparison is exact and case-sensitive; on a mismatch the message names the value and lists
    // every allowed word, joined with the ideographic comma.
    return CLI::Validator(
        [words](std::string& value) -> std::string {
            for (const std::string& word : words) {
                if (word == value) return {};
            }
            return filled(kNotOneOf, {value, joined(words, "、")});
        },
        "");
}

CLI::Validator nonEmptyPath() {
    // An empty string from a validator accepts the value; any other string is the error shown.
    return CLI::Validator([](std::string& value) { return value.empty() ? text(kEmptyPath) : std::string(); },
                          "");
}

std::string usageErrorText(const CLI::App& app, const CLI::ParseError& error) {
    // The error's type chooses the kind, and its what() text is the message matched against the
    // patterns.
    return translated(app, kindOf(error), error.what());
}

int answerParseError(const CLI::App& app, const CLI::ParseError& error, std::ostream& out,
                     std::ostream& err) {
    const std::string kind = kindOf(error);
    // Help and version requests are thrown as parse errors too, yet they end the run successfully
    // on `out`.
    if (kind == "CallForHelp") {
        out << app.help();
        return kExitDone;
    }
    if (kind == "CallForAllHelp") {
        out << app.help("", CLI::AppFormatMode::All);
        return kExitDone;
    }
    if (kind == "CallForVersion") {
        // For the version request, what() carries the version line given to set_version_flag.
        out << error.what() << '\n';
        return kExitDone;
    }
    // Real usage errors name the program, say what was wrong, and point to the help.
    err << app.get_name() << ": " << usageErrorText(app, error) << '\n'
        << filled(kSeeHelp, {app.get_name()}) << '\n';
    return kExitWrongUsage;
}

}  // namespace tankora
