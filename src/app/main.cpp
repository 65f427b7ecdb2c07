// The program entry: the window toolkit, the floating-point state, the two global
// records and the main window, then the message loop until that window is destroyed.
#include <fenv.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/conflict_copy_offers.h"
#include "app/date_order_command.h"
#include "app/exchange_commands.h"
#include "app/following_window_events.h"
#include "app/main_window_controller.h"
#include "app/program_arguments.h"
#include "entry/entry_mode.h"
#include "locations/data_locations.h"
#include "log/kept_copies_source.h"
#include "log/log_refresh.h"
#include "stats/statistics_entries.h"
#include "store/fatal_error.h"
#include "store/fuel_log_store.h"
#include "ui/backups_window.h"
#include "ui/file_dialog_folder.h"
#include "ui/gbk_qt.h"
#include "ui/qt_application.h"
#include "ui/qt_import_dialog.h"
#include "ui/qt_main_window.h"
#include "ui/qt_message_boxes.h"
#include "ui/qt_toolkit.h"
#include "ui/qt_watched_file.h"
#include "ui/statistics_window.h"

namespace {

// "错误", the title of the box that precedes a fatal exit.
const std::string kFatalErrorTitle = "\xb4\xed\xce\xf3";  // 错误

// The program's only global state, released by the exit hook.
std::unique_ptr<tankora::AppState> appState;
std::unique_ptr<tankora::EntryMode> entryMode;

void releaseGlobalRecords() {
    appState.reset();
    entryMode.reset();
}

void showFatalError(const std::string& text) {
    tankora::QtMessageBoxes().showMessage(text, kFatalErrorTitle, tankora::MessageIcon::Error,
                                          tankora::MessageButtons::Ok);
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Division by zero must give an infinity or a NaN, never a trap.
void resetFloatingPoint() {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
    fedisableexcept(FE_ALL_EXCEPT);
}

class DialogImportPreviewer : public tankora::ImportPreviewer {
public:
    explicit DialogImportPreviewer(QWidget& parent) : parent_(parent) {}
    std::optional<tankora::ImportSettings> confirmImport(const std::string& filePath,
                                                         const std::string& fileBytes,
                                                         const std::vector<tankora::FuelRecord>& log,
                                                         const tankora::ImportSettings& initial) override {
        return tankora::runImportPreviewDialog(&parent_, filePath, fileBytes, log, initial);
    }

private:
    QWidget& parent_;
};

// 导入… and 导出… in the list's context menu (Ctrl+I, Ctrl+E), and files dropped on the window.
// Returns the import of one file (file-system bytes) as they run it, for other callers.
std::function<tankora::ImportEnd(const std::string&)> addExchangeCommands(tankora::QtMainWindow& window,
                                                                          tankora::FuelLogStore& store,
                                                                          tankora::Toolkit& toolkit,
                                                                          tankora::LogFollower& follower) {
    auto run = [&window, &store, &toolkit, &follower](auto command) {
        tankora::SettingsFile settings(appState->settingsPath, appState->productName);
        tankora::ExchangeContext context{appState->databasePath, store, settings, toolkit, window.view()};
        follower.runOwnCommand([&] { command(context); });
    };
    auto importPath = [run, &window](const std::string& path) {
        tankora::ImportEnd end = tankora::ImportEnd::Failed;
        run([&](tankora::ExchangeContext& context) {
            DialogImportPreviewer previewer(window);
            end = tankora::importLogbookFile(path, context, previewer);
        });
        return end;
    };
    // The import tells its own outcome in boxes; a drop or the menu goes on with nothing.
    auto importFile = [importPath](const QString& path) { importPath(tankora::pathFromQString(path)); };
    // Both dialogs open in the documents folder, then where the user last went with either.
    auto folder = std::make_shared<tankora::FileDialogFolder>();
    window.addListCommand(
        tankora::importCommandText(), QKeySequence(Qt::CTRL | Qt::Key_I), [&window, importFile, folder] {
            const QString path = QFileDialog::getOpenFileName(&window, tankora::importCommandText(),
                                                              folder->folder(), tankora::importFileFilter());
            if (path.isEmpty()) return;
            folder->remember(path);
            importFile(path);
        });
    window.addListCommand(
        tankora::exportCommandText(), QKeySequence(Qt::CTRL | Qt::Key_E), [&window, run, folder] {
            const QString path = QFileDialog::getSaveFileName(&window, tankora::exportCommandText(),
                                                              folder->pathFor(tankora::exportFileName()),
                                                              tankora::exportFileFilter());
            if (path.isEmpty()) return;
            folder->remember(path);
            run([&](tankora::ExchangeContext& context) {
                tankora::exportLogToFile(tankora::pathFromQString(path), context);
            });
        });
    window.setFileDropHandler(importFile);
    return importPath;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<std::string> answer = tankora::commandLineAnswer(argc, argv)) {
        std::fputs(answer->c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // Without a display Qt would abort with a long message; say it in one line instead.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        std::fputs("tankora: needs a graphical session (no DISPLAY or WAYLAND_DISPLAY set)\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);
    tankora::prepareApplication(application);
    resetFloatingPoint();

    appState = std::make_unique<tankora::AppState>();
    entryMode = std::make_unique<tankora::EntryMode>();
    std::atexit(releaseGlobalRecords);
    tankora::setFatalErrorPresenter(showFatalError);

    tankora::FuelLogStore store;
    tankora::QtToolkit toolkit;
    tankora::MainWindowController controller(*appState, *entryMode, store, toolkit,
                                             tankora::processEnvironment());
    // The window follows the log: other programs' changes show without a command.
    tankora::QtWatchedFile watchedFile;
    tankora::LogFollower follower(store, watchedFile);
    tankora::FollowingWindowEvents followingEvents(controller, follower, *appState, toolkit);
    tankora::QtMainWindow mainWindow(followingEvents);
    const auto importPath = addExchangeCommands(mainWindow, store, toolkit, follower);
    // One statistics window, made when first asked for. It follows the main list: it takes
    // the entries each refresh has just read, and reads the log itself only when no refresh
    // has read it yet.
    tankora::StatisticsWindow* statisticsWindow = nullptr;
    std::optional<std::vector<tankora::FuelRecord>> entriesRead;
    mainWindow.view().followEntries([&](std::vector<tankora::FuelRecord>&& entries) {
        entriesRead = std::move(entries);
        if (statisticsWindow != nullptr) statisticsWindow->logChanged();
    });
    auto readEntries = [&]() -> tankora::StatisticsEntries {
        if (entriesRead) return {*entriesRead, std::string()};
        tankora::FuelLogStore own;
        return tankora::readStatisticsEntries(own, appState->databasePath);
    };
    mainWindow.addListCommand(QStringLiteral("统计图表…"), QKeySequence(QStringLiteral("Ctrl+T")), [&] {
        if (statisticsWindow == nullptr)
            statisticsWindow = new tankora::StatisticsWindow(readEntries, &mainWindow);
        statisticsWindow->show();
        statisticsWindow->raise();
        statisticsWindow->activateWindow();
    });
    mainWindow.addListCommand(tankora::toQString(tankora::kSortByDateCommand), QKeySequence(), [&] {
        follower.runOwnCommand(
            [&] { tankora::sortLogByDate(appState->databasePath, store, toolkit, mainWindow.view()); });
    });
    tankora::addBackupsCommand(
        mainWindow,
        [&] {
            tankora::KeptCopiesSource copies = tankora::keptCopiesOf(appState->databasePath);
            // 找回记录 is the import of the copy: only what the log lacks, after the preview.
            copies.recover = [&](const std::string& copyPath) { (void)importPath(copyPath); };
            return copies;
        },
        [&] { tankora::refreshLog(appState->databasePath, store, mainWindow.view(), toolkit); });
    mainWindow.open();
    // Conflict copies a sync tool left beside the log are offered once the window shows,
    // and again whenever the folder changes.
    tankora::QtWatchedFolder watchedFolder;
    tankora::ConflictCopyOffers conflictCopies(toolkit, watchedFolder, importPath);
    // A folder that cannot be watched still has its copies offered at each start; the
    // follower has told the user already that changes will not show while it is open.
    QTimer::singleShot(0, &mainWindow, [&] { (void)conflictCopies.start(appState->databasePath); });
    return application.exec();
}
