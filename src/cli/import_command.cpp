/*
 * Imports fuel entries from another file into the log. The import command's parser fills one
 * shared ImportArguments and checks each option against its allowed words. runImport refuses the
 * log as its own source, reads the file, and turns the words into ImportSettings. It then previews
 * the import against the current entries and prints that preview. After a dry run, an import that
 * changes nothing, or a declined confirmation, it stops without writing. Otherwise it creates the
 * log if needed, and importIntoLog writes the entries, with every outcome reported in plain words.
 */
#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/store_failure_text.h"
#include "exchange/exchange_texts.h"
#include "exchange/log_import.h"
#include "locations/product.h"
#include "locations/settings.h"
#include "locations/settings_file.h"
#include "locations/whole_file.h"
#include "text/number_text.h"

namespace tankora {
namespace {

// The import command's options as parsed; empty strings mean the option was not given.
struct ImportArguments {
    std::string file;
    bool dryRun = false;
    bool yes = false;
    bool theirs = false;
    std::string fuelType;                          // UTF-8
    std::string distanceUnit, volumeUnit, format;  // words of the maps below
    std::string tank;                              // empty: the tank with the most rows
};

// The accepted unit words, mapped to the settings' values; these keys are the only words the
// parser admits.
const std::map<std::string, DistanceUnit> kDistanceUnits{{"km", DistanceUnit::Kilometres},
                                                         {"mi", DistanceUnit::Miles}};
const std::map<std::string, VolumeUnit> kVolumeUnits{
    {"l", VolumeUnit::Litres}, {"usgal", VolumeUnit::UsGallons}, {"ukgal", VolumeUnit::UkGallons}};
// The formats' own words, from the registry of formats.
const std::map<std::string, ImportFormat> kFormats = [] {
    std::map<std::string, ImportFormat> formats;
    for (ImportFormat format : importFormats()) formats.emplace(formatWord(format), format);
    return formats;
}();
// Tanks are numbered from 1; no car has more than a few.
const std::vector<std::string> kTankWords{"1", "2", "3", "4", "5", "6", "7", "8", "9"};

// The words an option takes, checked by the parser before any command runs.
template <typename Value>
std::vector<std::string> wordsOf(const std::map<std::string, Value>& map) {
    // A std::map walks its keys in sorted order, so the help and the error messages list the words
    // alphabetically.
    std::vector<std::string> words;
    for (const auto& [word, value] : map) words.push_back(word);
    return words;
}

// "km|mi", what the help shows in place of the value.
template <typename Value>
std::string choicesOf(const std::map<std::string, Value>& map) {
    std::string choices;
    // For the volume units this gives "l|ukgal|usgal".
    for (const std::string& word : wordsOf(map)) choices += (choices.empty() ? "" : "|") + word;
    return choices;
}

// The file's bytes, or a plain-words failure.
std::optional<std::string> readFileToImport(CliContext& context, const std::string& path) {
    // Each problem with the file becomes its own message naming the path, and no bytes are
    // returned.
    ImportFileBytes file = readImportFile(path);
    switch (file.problem) {
        case ImportFileProblem::None:
            return std::move(file.bytes);
        case ImportFileProblem::Missing:
            context.fail(filled(kNoSuchFile, {path}));
            break;
        case ImportFileProblem::NotRegular:
            context.fail(filled(kNotRegularFile, {path}));
            break;
        case ImportFileProblem::TooLarge:
            context.fail(filled(kImportFileTooLarge, {path}));
            break;
        case ImportFileProblem::Unreadable:
            context.fail(filled(kCannotReadFile, {path}));
            break;
    }
    return std::nullopt;
}

bool confirmed(CliContext& context, const ImportArguments& arguments, std::size_t count,
               const std::string& log) {
    // --yes skips the question entirely, including the terminal check.
    if (arguments.yes) return true;
    // Without a terminal there is nobody to answer, so the import fails instead of waiting on
    // input.
    if (!context.inputIsTerminal) {
        context.fail(kNeedsTerminal);
        return false;
    }
    // Flushed so that the question appears before getline blocks.
    context.out << filled(kConfirmImport, {numberToText(static_cast<std::int32_t>(count)), log})
                << std::flush;
    std::string answer;
    std::getline(context.in, answer);
    if (isYesAnswer(answer)) return true;
    context.out << kImportDeclined << '\n';
    return false;
}

void runImport(CliContext& context, const ImportArguments& arguments) {
    const std::string log = context.databasePath();
    // Checked before anything is read, so the log is never imported into itself.
    if (isTheLogItself(arguments.file, log)) {
        context.fail(filled(kSourceIsLog, {log}));
        return;
    }
    const std::optional<std::string> bytes = readFileToImport(context, arguments.file);
    if (!bytes) return;

    ImportSettings settings;
    // at() finds each word, because the parser's oneOf checks admitted only keys of these maps.
    if (!arguments.format.empty()) settings.format = kFormats.at(arguments.format);
    if (!arguments.distanceUnit.empty()) settings.distanceUnit = kDistanceUnits.at(arguments.distanceUnit);
    if (!arguments.volumeUnit.empty()) settings.volumeUnit = kVolumeUnits.at(arguments.volumeUnit);
    settings.takeAllFromFile = arguments.theirs;
    // The tank word is one digit from 1 to 9, so "3" becomes tank 3.
    if (!arguments.tank.empty()) settings.tank = arguments.tank.front() - '0';
    // When no fuel type is given, the setting from the settings file is used, with its default
    // when that is unset.
    settings.fuelType = arguments.fuelType.empty()
                            ? readSetting(findSettingsPath(context.environment), kProductName,
                                          kFuelTypeSettingKey, kDefaultFuelType)
                            : logicText(arguments.fuelType);

    std::error_code error;
    // The error_code form does not throw; if the check fails it reports false, and the log counts
    // as absent.
    const bool logExists = std::filesystem::exists(log, error);
    std::vector<FuelRecord> current;
    if (logExists) {
        std::optional<std::vector<FuelRecord>> entries = readLogAt(context, log);
        if (!entries) return;
        current = std::move(*entries);
    }
    // The preview compares the file against the entries already in the log, so entries the log
    // already has can be told apart.
    const ImportPreview preview = previewImport(*bytes, settings, current);
    if (!preview.ok()) {
        context.fail(terminalText(preview.failure));
        return;
    }
    for (const std::string& line : previewLines(preview)) context.out << terminalText(line) << '\n';
    // A dry run ends after the preview, before any question is asked or anything is written.
    if (arguments.dryRun) {
        context.out << kDryRunDone << '\n';
        return;
    }
    if (!preview.changesLog()) {
        context.out << kNothingToImport << '\n';
        return;
    }
    // The number asked about counts both new entries and the entries they replace.
    if (!confirmed(context, arguments, preview.toImport.size() + preview.replacing(), log)) return;

    // The log file and its folders are made only after the user has agreed.
    if (!logExists) {
        const std::filesystem::path parent = std::filesystem::path(log).parent_path();
        if (!parent.empty()) createFolderTree(parent.string());
        if (!createNewFile(log, emptyLogTemplate())) {
            context.fail(filled(kCannotCreateLog, {log}));
            return;
        }
    }
    FuelLogStore store;
    // importIntoLog does the writing and keeps a copy of the log beforehand through
    // keepCopyBeforeImport; its outcome drives every message below.
    const ImportOutcome outcome = importIntoLog(log, store, *bytes, settings, keepCopyBeforeImport);
    if (outcome.openRepairNotSynced) context.warn(companionFailureText(openRepairNotSyncedWords(), log));
    switch (outcome.result) {
        case ImportResult::Written:
            context.out << filled(kImported, {numberToText(outcome.written), log, outcome.keptCopy}) << '\n';
            if (outcome.replaced > 0)
                context.out << filled(kReplacedFromFile, {numberToText(outcome.replaced)}) << '\n';
            // A sort cut short by a short write gets its own warning; any other sort failure is
            // described through storeFailureText.
            if (outcome.sortFailure == StoreFailure::ShortWrite) {
                context.warn(kImportSortPending);
            } else if (outcome.sortFailure != StoreFailure::None) {
                context.warn(filled(kImportNotSorted, {storeFailureText(outcome.sortFailure, log)}));
            }
            return;
        case ImportResult::NothingToWrite:
            context.out << kNothingNew << '\n';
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
            context.fail(filled(kImportWithoutCopy, {keptCopiesFolderOf(log)}));
            return;
        case ImportResult::LogBusy:
            context.fail(terminalText(kNotImported) + terminalText(kLogBusy));
            return;
        case ImportResult::OpenFailed:
            context.fail(filled(kImportNotOpened, {openFailureText(outcome.storeFailure, log)}));
            return;
        case ImportResult::Failed:
            // The entries are in the log all the same; only the disk's word on them is missing.
            if (outcome.storeFailure == StoreFailure::WrittenNotSynced) {
                // The count comes from the preview, because nothing written was reported for this
                // outcome.
                const auto written = static_cast<std::int32_t>(outcome.preview.toImport.size());
                context.fail(filled(kImportedNotSynced, {numberToText(written), log, outcome.keptCopy}));
                return;
            }
            context.fail(filled(kImportFailed, {storeFailureText(outcome.storeFailure, log)}));
            return;
    }
}

}  // namespace

void registerImportCommand(CLI::App& app, CliContext& context) {
    // One ImportArguments is shared by all the options below and by the callback, so it lives as
    // long as the command does.
    auto arguments = std::make_shared<ImportArguments>();
    CLI::App* command = addCommand(app, "import", kImportCommand);
    // The file is a required positional; its empty type name keeps a type placeholder out of the
    // help.
    command->add_option(std::string(kFilePlaceholder), arguments->file, std::string(kImportFileArgument))
        ->required()
        ->type_name("");
    command->add_flag("--dry-run", arguments->dryRun, std::string(kDryRunOption));
    command->add_flag("--yes,-y", arguments->yes, std::string(kYesOption));
    command->add_flag("--theirs", arguments->theirs, std::string(kTheirsOption));
    command->add_option("--fuel-type", arguments->fuelType, std::string(kFuelTypeOption))
        ->type_name(std::string(kTextPlaceholder));
    command->add_option("--distance-unit", arguments->distanceUnit, std::string(kDistanceUnitOption))
        ->type_name(choicesOf(kDistanceUnits))
        ->check(oneOf(wordsOf(kDistanceUnits)));
    command->add_option("--volume-unit", arguments->volumeUnit, std::string(kVolumeUnitOption))
        ->type_name(choicesOf(kVolumeUnits))
        ->check(oneOf(wordsOf(kVolumeUnits)));
    command->add_option("--format", arguments->format, std::string(kFormatOption))
        ->type_name(choicesOf(kFormats))
        ->check(oneOf(wordsOf(kFormats)));
    // Allows only 1 to 9, so runImport can read the tank from the first character.
    command->add_option("--tank", arguments->tank, std::string(kTankOption))
        ->type_name("N")
        ->check(oneOf(kTankWords));
    command->callback([&context, arguments] { runImport(context, *arguments); });
}

}  // namespace tankora
