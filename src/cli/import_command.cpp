#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <ostream>

#include "app/product.h"
#include "app/settings_file.h"
#include "app/whole_file.h"
#include "cli/commands.h"
#include "entry/entry_texts.h"
#include "exchange/exchange_texts.h"
#include "exchange/log_import.h"
#include "text/value_text.h"

namespace tankora {
namespace {

struct ImportArguments {
    std::string file;
    bool dryRun = false;
    bool yes = false;
    std::string fuelType;  // UTF-8
    std::string distanceUnit, volumeUnit, format, missedFills;  // words of the maps below
};

const std::map<std::string, DistanceUnit> kDistanceUnits{{"km", DistanceUnit::Kilometres},
                                                         {"mi", DistanceUnit::Miles}};
const std::map<std::string, VolumeUnit> kVolumeUnits{
    {"l", VolumeUnit::Litres}, {"usgal", VolumeUnit::UsGallons}, {"ukgal", VolumeUnit::UkGallons}};
const std::map<std::string, ImportFormat> kFormats{
    {"fuelio", ImportFormat::Fuelio},       {"fuelly", ImportFormat::FuellyWeb},
    {"lubelogger", ImportFormat::LubeLogger}, {"spritmonitor", ImportFormat::Spritmonitor},
    {"sheet", ImportFormat::Spreadsheet},   {"tankora", ImportFormat::TankoraExport}};
const std::map<std::string, MissedFillChoice> kMissedChoices{{"keep", MissedFillChoice::KeepAsRecorded},
                                                             {"not-full", MissedFillChoice::NotFullAfterMissed}};

// The words an option takes, checked by the parser before any command runs.
template <typename Value>
CLI::IsMember wordsOf(const std::map<std::string, Value>& map) {
    std::vector<std::string> words;
    for (const auto& [word, value] : map) words.push_back(word);
    return CLI::IsMember(words);
}

// The file's bytes, or a plain-words failure.
std::optional<std::string> readFileToImport(CliContext& context, const std::string& path) {
    ImportFileBytes file = readImportFile(path);
    switch (file.problem) {
        case ImportFileProblem::None:
            return std::move(file.bytes);
        case ImportFileProblem::Missing:
            context.fail("no file " + path);
            break;
        case ImportFileProblem::NotRegular:
            context.fail(path + " is not a regular file");
            break;
        case ImportFileProblem::TooLarge:
            context.fail(path + " is too large to be a logbook (more than 16 MiB)");
            break;
        case ImportFileProblem::Unreadable:
            context.fail("cannot read " + path);
            break;
    }
    return std::nullopt;
}

bool confirmed(CliContext& context, const ImportArguments& arguments, std::size_t count, const std::string& log) {
    if (arguments.yes) return true;
    if (!context.inputIsTerminal) {
        context.fail("nothing imported: not on a terminal, so confirm with --yes");
        return false;
    }
    context.out << "Import " << numberToText(static_cast<std::int32_t>(count)) << " entries into " << log
                << "? [y/N] " << std::flush;
    std::string answer;
    std::getline(context.in, answer);
    if (answer == "y" || answer == "Y" || answer == "yes") return true;
    context.out << "Nothing imported.\n";
    return false;
}

void runImport(CliContext& context, const ImportArguments& arguments) {
    const std::string log = context.databasePath();
    const std::optional<std::string> bytes = readFileToImport(context, arguments.file);
    if (!bytes) return;

    ImportSettings settings;
    if (!arguments.format.empty()) settings.format = kFormats.at(arguments.format);
    if (!arguments.distanceUnit.empty()) settings.distanceUnit = kDistanceUnits.at(arguments.distanceUnit);
    if (!arguments.volumeUnit.empty()) settings.volumeUnit = kVolumeUnits.at(arguments.volumeUnit);
    if (!arguments.missedFills.empty()) settings.missedFills = kMissedChoices.at(arguments.missedFills);
    settings.fuelType = arguments.fuelType.empty()
                            ? readSetting(findSettingsPath(context.environment), kProductName, kFuelTypeSettingKey,
                                          kDefaultFuelType)
                            : logicText(arguments.fuelType);

    std::error_code error;
    const bool logExists = std::filesystem::exists(log, error);
    std::vector<FuelRecord> current;
    if (logExists) {
        std::optional<std::vector<FuelRecord>> entries = readLogAt(context, log);
        if (!entries) return;
        current = std::move(*entries);
    }
    const ImportPreview preview = previewImport(*bytes, settings, current);
    if (!preview.ok()) {
        context.fail(terminalText(preview.failure));
        return;
    }
    for (const std::string& line : previewLines(preview)) context.out << terminalText(line) << '\n';
    if (arguments.dryRun) {
        context.out << "Dry run: nothing written.\n";
        return;
    }
    if (preview.toImport.empty()) {
        context.out << "Nothing to import.\n";
        return;
    }
    if (!confirmed(context, arguments, preview.toImport.size(), log)) return;

    if (!logExists) {
        const std::filesystem::path parent = std::filesystem::path(log).parent_path();
        if (!parent.empty()) createFolderTree(parent.string());
        if (!createNewFile(log, emptyLogTemplate())) {
            context.fail("cannot create the log " + log);
            return;
        }
    }
    FuelLogStore store;
    const ImportOutcome outcome = importIntoLog(log, store, *bytes, settings, keepCopyBeforeImport);
    switch (outcome.result) {
        case ImportResult::Written:
            context.out << "Imported " << numberToText(outcome.written) << " entries into " << log
                        << " (the log as it was is kept in " << outcome.keptCopy << ").\n";
            return;
        case ImportResult::NothingToWrite:
            context.out << "Nothing to import: the log already holds every entry.\n";
            return;
        case ImportResult::Refused:
            context.fail(terminalText(outcome.preview.failure));
            return;
        case ImportResult::CopyFailed:
            if (outcome.copyFailure == KeptCopyFailure::BackupsNotAFolder) {
                context.fail(terminalText(kCopyFailedNotImported) + keptCopiesFolder(log) +
                             terminalText(kIsAFileNotAFolder));
                return;
            }
            context.fail("nothing imported: no copy of the log could be kept first (is its folder writable?)");
            return;
        case ImportResult::LogBusy:
            context.fail(terminalText(kNotImported) + terminalText(kLogBusy));
            return;
        case ImportResult::OpenFailed:
            context.fail("nothing imported: cannot open the log " + log + " (in use, or not a log file)");
            return;
        case ImportResult::Failed:
            context.fail("the import failed part-way; the log is exactly as it was");
            return;
    }
}

}  // namespace

void registerImportCommand(CLI::App& app, CliContext& context) {
    auto arguments = std::make_shared<ImportArguments>();
    CLI::App* command = app.add_subcommand(
        "import", "Import another logbook's CSV (Fuelio, Fuelly, LubeLogger, Spritmonitor, a spreadsheet, our "
                  "export): prints the preview, then asks; creates the log when it does not exist");
    command->add_option("FILE", arguments->file, "The file to import")->required();
    command->add_flag("--dry-run", arguments->dryRun, "Print the preview only; write nothing");
    command->add_flag("--yes,-y", arguments->yes, "Import without asking");
    command->add_option("--fuel-type", arguments->fuelType,
                        "Fuel type of entries whose file has none (default: the one last used in the entry "
                        "dialog, else 93)");
    command->add_option("--distance-unit", arguments->distanceUnit, "Distance unit of the file: km or mi")
        ->check(wordsOf(kDistanceUnits));
    command->add_option("--volume-unit", arguments->volumeUnit, "Volume unit of the file: l, usgal or ukgal")
        ->check(wordsOf(kVolumeUnits));
    command->add_option("--format", arguments->format,
                        "The file's format when not recognised: fuelio, fuelly, lubelogger, spritmonitor, sheet, "
                        "tankora")
        ->check(wordsOf(kFormats));
    command->add_option("--missed-fills", arguments->missedFills,
                        "keep: the full flags as recorded (default); not-full: the entry after missed fills as "
                        "not full")
        ->check(wordsOf(kMissedChoices));
    command->callback([&context, arguments] { runImport(context, *arguments); });
}

}  // namespace tankora
