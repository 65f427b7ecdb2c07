/*
 * Carries out the main window's events. On creation it fills the shared application state with the
 * product name, version and paths, makes the data folder and (if missing) the log file, keeps the
 * daily copy, loads the log into the store and restores the saved display state. On destruction it
 * writes that state back. Add, modify and delete each build an EntryContext over the same state,
 * store, settings and toolkit, so created must run first to set the database path and the settings
 * file those commands use.
 */
#include "app/main_window_controller.h"

#include <utility>

#include "locations/whole_file.h"
#include "log/log_refresh.h"
#include "report/fuel_report.h"
#include "store/kept_copies.h"
#include "store/log_file_format.h"
#include "text/gbk_codec.h"
#include "text/number_text.h"
#include "text/text_number.h"

namespace tankora {
namespace {

// Joins name and version in the window title, giving "<name> v<version>".
const std::string kTitleJoin = " v";
// 数据文件夹无法写入(磁盘已满或没有写入权限),继续使用其中的日志,但保存和删除可能失败。请检查磁盘:
const std::string kUnwritableDataFolderText =
    "\xca\xfd\xbe\xdd\xce\xc4\xbc\xfe\xbc\xd0\xce\xde\xb7\xa8\xd0\xb4\xc8\xeb\x28\xb4\xc5\xc5\xcc\xd2\xd1\xc2"
    "\xfa"
    "\xbb\xf2\xc3\xbb\xd3\xd0\xd0\xb4\xc8\xeb\xc8\xa8\xcf\xde\x29\x2c\xbc\xcc\xd0\xf8\xca\xb9\xd3\xc3\xc6\xe4"
    "\xd6"
    "\xd0\xb5\xc4\xc8\xd5\xd6\xbe\x2c\xb5\xab\xb1\xa3\xb4\xe6\xba\xcd\xc9\xbe\xb3\xfd\xbf\xc9\xc4\xdc\xca\xa7"
    "\xb0"
    "\xdc\xa1\xa3\xc7\xeb\xbc\xec\xb2\xe9\xb4\xc5\xc5\xcc\x3a";
// CR LF between the message and the folder path; the message is GBK, so the path is converted with
// utf8ToGbk before it is joined.
const std::string kLineBreak = "\r\n";

// The first start of a day keeps a copy of the log as it was before anything opened it.
// The copies' own names tell whether today's is made, so other starts write nothing. A
// copy that fails is tried again at the next start and never stands in the user's way.
void keepDailyCopy(const std::string& databasePath, bool newLog) {
    // A log just created from the template holds nothing worth keeping, so no copy is made for it.
    if (newLog || keptCopyMadeToday(databasePath, KeptCopyKind::Daily)) return;
    keepCopy(databasePath, KeptCopyKind::Daily, "daily");
}

}  // namespace

// Holds references to objects the caller owns, which must outlive the controller; only the
// environment is moved in and owned here.
MainWindowController::MainWindowController(AppState& appState, EntryMode& entryMode, FuelLogStore& store,
                                           Toolkit& toolkit, Environment environment)
    : appState_(appState),
      entryMode_(entryMode),
      store_(store),
      toolkit_(toolkit),
      environment_(std::move(environment)) {}

void MainWindowController::created(MainWindowView& window) {
    appState_.productName = kProductName;
    appState_.version = kVersion;
    // The settings path must be set before settings_ is rebuilt on it; every later read and write
    // of settings goes through that object.
    appState_.settingsPath = resolveSettingsPath(environment_);
    settings_ = SettingsFile(appState_.settingsPath, appState_.productName);
    window.window().setTitle(appState_.productName + kTitleJoin + appState_.version);
    const DataRootChoice dataRoot = chooseDataRoot(environment_, appState_.productName);
    // The root and the product name are joined with no separator between them, so the chosen root
    // must already end with one.
    appState_.dataFolder = dataRoot.root + appState_.productName;
    createFolder(appState_.dataFolder);
    appState_.databasePath = appState_.dataFolder + "/" + kDatabaseFileName;
    // Only a missing file gets the template; whatever exists, even empty, stays as it is.
    const bool newLog = createNewFile(appState_.databasePath, emptyLogTemplate());
    keepDailyCopy(appState_.databasePath, newLog);
    refreshLog(appState_.databasePath, store_, window, toolkit_);
    // An unwritable root is still used: the user is only told, and start-up goes on.
    if (!dataRoot.writable) {
        toolkit_.showMessage(kUnwritableDataFolderText + kLineBreak + utf8ToGbk(appState_.dataFolder), "",
                             MessageIcon::Information, MessageButtons::Ok);
    }
    std::string displayState = settings_.readSetting(kDisplayStateKey, kDefaultDisplayState);
    // The stored text is parsed as a number and truncated, so "2" and "2.7" both give 2.
    window.window().setDisplayState(truncateToInteger(textToNumber(displayState)));
}

void MainWindowController::destroying(MainWindowView& window) {
    // Stored as the text of a 32-bit integer, the form created parses back through the same key.
    settings_.writeSetting(kDisplayStateKey,
                           numberToText(static_cast<std::int32_t>(window.window().displayState())));
}

EntryContext MainWindowController::entryContext(MainWindowView& window) {
    return EntryContext{entryMode_, appState_.databasePath, store_, settings_, toolkit_, window};
}

void MainWindowController::addClicked(MainWindowView& window) {
    EntryContext context = entryContext(window);
    addEntry(context);
}

void MainWindowController::modifyClicked(MainWindowView& window) {
    EntryContext context = entryContext(window);
    modifyEntry(context);
}

void MainWindowController::deleteClicked(MainWindowView& window) {
    EntryContext context = entryContext(window);
    deleteEntry(context);
}

void MainWindowController::reportClicked(MainWindowView& window) {
    // The report gets the product name, the version and the temp folder found through the
    // environment.
    ReportInputs inputs{appState_.productName, appState_.version, specialFolder(kTempFolder, environment_)};
    FuelReport::generate(inputs, window, toolkit_);
}

void MainWindowController::closeClicked(MainWindowView& window) { window.destroy(); }

}  // namespace tankora
