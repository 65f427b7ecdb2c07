// The import and export as the main window runs them, with a fake window and a
// scripted preview.
#include "app/exchange_commands.h"
#include "app/conflict_copy_offers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "entry/entry_texts.h"
#include "exchange/exchange_texts.h"
#include "locations/settings_file.h"
#include "support/fake_toolkit.h"
#include "support/fake_watched_file.h"
#include "support/held_lock.h"
#include "support/temp_folder.h"
#include "text/gbk_codec.h"

namespace tankora {
namespace {

using testing::FakeMainWindow;
using testing::FakeMessageBoxes;
using testing::readFileBytes;
using testing::ShownMessage;

// Folder of sample logbook files, under the test data path given by the TANKORA_TEST_DATA macro.
const std::string kFixtures = std::string(TANKORA_TEST_DATA) + "/exchange/";

class ScriptedPreviewer : public ImportPreviewer {
public:
    // Counts each preview, runs the hook, and records the log's size and the settings offered. On
    // confirm it returns those settings with the fuel type set to E85, so tests can tell the
    // chosen settings reached the log.
    std::optional<ImportSettings> confirmImport(const std::string&, const std::string&,
                                                const std::vector<FuelRecord>& log,
                                                const ImportSettings& initial) override {
        ++shown;
        if (whileShown) whileShown();
        logSeen = log.size();
        offered = initial;
        if (!confirm) return std::nullopt;
        ImportSettings chosen = initial;
        chosen.fuelType = "E85";
        return chosen;
    }
    bool confirm = true;
    std::function<void()> whileShown;  // what another program does while the user looks
    int shown = 0;
    std::size_t logSeen = 0;
    ImportSettings offered;
};

class ExchangeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeFileBytes(databasePath, emptyLogTemplate());
        // The stored fuel type, which the preview should be offered as its initial setting.
        settings.writeSetting(kFuelTypeSettingKey, "98");
    }

    testing::TempFolder folder;
    std::string databasePath = folder.file("car.mdb");
    FuelLogStore store;
    SettingsFile settings{folder.file("settings.ini"), "Tankora"};
    FakeMessageBoxes messages;
    FakeMainWindow window;
    ScriptedPreviewer previewer;
    // The kept copy is faked: the log's bytes go to kept.mdb and are reported as kept, so no
    // backups folder is needed unless a test puts back keepCopyBeforeImport.
    ExchangeContext context{databasePath, store, settings, messages, window, [this](const std::string& path) {
                                const std::string copy = folder.file("kept.mdb");
                                testing::writeFileBytes(copy, readFileBytes(path));
                                return KeptCopy{true, copy};
                            }};
};

TEST_F(ExchangeCommands, ConfirmedImportIsWrittenAndTheListRefreshed) {
    // The sample holds four entries, so the list shows four rows and the done box names the kept
    // copy.
    EXPECT_EQ(importLogbookFile(kFixtures + "spritmonitor.csv", context, previewer), ImportEnd::Done);
    EXPECT_EQ(previewer.shown, 1);
    EXPECT_EQ(previewer.offered.fuelType, "98");  // the fuel type last used in the dialog
    EXPECT_EQ(window.list.rowCount(), 4);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(folder.file("kept.mdb")), std::string::npos);
    EXPECT_EQ(readFileBytes(databasePath).size(), 836u + 4 * 85);

    // Dropped again: the preview sees the four entries, and nothing new is written; done all
    // the same, as there is nothing left to bring in.
    EXPECT_EQ(importLogbookFile(kFixtures + "spritmonitor.csv", context, previewer), ImportEnd::Done);
    EXPECT_EQ(previewer.logSeen, 4u);
    // The size is the same as after the first import, so the second drop appended nothing.
    EXPECT_EQ(readFileBytes(databasePath).size(), 836u + 4 * 85);
}

TEST_F(ExchangeCommands, CancelledPreviewWritesNothing) {
    previewer.confirm = false;
    // A cancelled preview shows no box and leaves the log equal to the template.
    EXPECT_EQ(importLogbookFile(kFixtures + "fuelly_web.csv", context, previewer), ImportEnd::Cancelled);
    EXPECT_EQ(previewer.shown, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(readFileBytes(databasePath), emptyLogTemplate());
}

TEST_F(ExchangeCommands, FilesThatCannotBeReadAreToldBeforeAnyPreview) {
    // A missing file, a folder and an endless device file each fail with an error box, and no
    // preview is shown for any of them.
    for (const std::string& path : {folder.file("missing.csv"), folder.path(), std::string("/dev/zero")}) {
        EXPECT_EQ(importLogbookFile(path, context, previewer), ImportEnd::Failed) << path;
    }
    EXPECT_EQ(previewer.shown, 0);
    ASSERT_EQ(messages.shown.size(), 3u);
    for (const ShownMessage& shown : messages.shown) EXPECT_EQ(shown.icon, MessageIcon::Error);
}

TEST_F(ExchangeCommands, ALogThatCannotBeOpenedIsToldByItsPath) {
    // A log that cannot be opened stops the import before the preview, with one box holding only
    // its path.
    testing::writeFileBytes(databasePath, "not a log");
    EXPECT_EQ(importLogbookFile(kFixtures + "spritmonitor.csv", context, previewer), ImportEnd::Failed);
    EXPECT_EQ(previewer.shown, 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, databasePath);
    EXPECT_EQ(readFileBytes(databasePath), "not a log");
}

TEST_F(ExchangeCommands, NoKeptCopyNoImport) {
    // A keepCopy that reports nothing kept stops the import; the log stays equal to the template
    // and an error is shown.
    context.keepCopy = [](const std::string&) { return KeptCopy{}; };
    EXPECT_EQ(importLogbookFile(kFixtures + "spritmonitor.csv", context, previewer), ImportEnd::Failed);
    EXPECT_EQ(readFileBytes(databasePath), emptyLogTemplate());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
}

TEST_F(ExchangeCommands, ALogAnotherProgramKeepsWritingIsToldAsBusy) {
    // Another program starts writing while the preview is shown, and goes on.
    int holder = -1;
    // A lock is taken on the log while the preview is open. The import then fails with the busy
    // text and writes nothing, and the descriptor is closed only after the check that the lock was
    // taken.
    previewer.whileShown = [&] { holder = testing::holdFileLock(databasePath, 16, 1); };
    EXPECT_EQ(importLogbookFile(kFixtures + "spritmonitor.csv", context, previewer), ImportEnd::Failed);
    ASSERT_GE(holder, 0);
    ::close(holder);
    EXPECT_EQ(readFileBytes(databasePath), emptyLogTemplate());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(messages.shown[0].text, std::string(kNotImported) + std::string(kLogBusy));
}

TEST_F(ExchangeCommands, ABackupsFileInsteadOfAFolderIsToldAsSuch) {
    testing::writeFileBytes(folder.file("backups"), "in the way");
    // The real keepCopyBeforeImport meets a plain file named backups; the single box joins the
    // not-imported text, that path and the is-a-file text.
    context.keepCopy = keepCopyBeforeImport;
    importLogbookFile(kFixtures + "spritmonitor.csv", context, previewer);
    EXPECT_EQ(readFileBytes(databasePath), emptyLogTemplate());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              std::string(kCopyFailedNotImported) + folder.file("backups") + std::string(kIsAFileNotAFolder));
}

TEST_F(ExchangeCommands, ExportWritesTheFileAndSaysSo) {
    // Fills the log from a sample so there is something to export; the previewer's E85 fuel type
    // must appear in the CSV.
    importLogbookFile(kFixtures + "lubelogger_us.csv", context, previewer);
    const std::string target = folder.file("out.csv");
    exportLogToFile(target, context);
    const std::string csv = readFileBytes(target);
    // The CSV must start with the UTF-8 byte order mark.
    EXPECT_EQ(csv.rfind("\xef\xbb\xbf", 0), 0u);
    EXPECT_NE(csv.find("E85"), std::string::npos);
    EXPECT_EQ(messages.shown.back().icon, MessageIcon::Information);

    // A target inside a folder that does not exist gives an error box instead of information.
    exportLogToFile(folder.file("no/such/folder/out.csv"), context);
    EXPECT_EQ(messages.shown.back().icon, MessageIcon::Error);
}

TEST_F(ExchangeCommands, ExportNamedXlsxWritesAWorkbookThatImportsAsTheLog) {
    importLogbookFile(kFixtures + "lubelogger_us.csv", context, previewer);
    const std::string target = folder.file("out.xlsx");
    exportLogToFile(target, context);
    EXPECT_EQ(messages.shown.back().icon, MessageIcon::Information);
    const std::string workbook = readFileBytes(target);
    // The workbook must start with the zip signature. Read back through previewImport, it must be
    // detected as the program's own export, with as many entries to import as the sample had.
    EXPECT_EQ(workbook.rfind("PK\x03\x04", 0), 0u);
    const ImportPreview preview = previewImport(workbook, {}, {});
    ASSERT_TRUE(preview.ok());
    EXPECT_EQ(preview.format, ImportFormat::TankoraExport);
    EXPECT_EQ(preview.toImport.size(),
              previewImport(readFileBytes(kFixtures + "lubelogger_us.csv"), {}, {}).toImport.size());
}

// The whole way of a sync tool's conflict copy: offered at start, 是 merges it through the
// import's preview, only what the log lacks comes in, and the copy moves into backups.
TEST_F(ExchangeCommands, AConflictCopyIsMergedThroughTheImportAndThenKeptInBackups) {
    // The conflict copy is a second log: the other computer fills it with the same sample as the
    // main log and then with a further sample.
    const std::string copy = folder.file("car.sync-conflict-20240307-130509-ABCDEF7.mdb");
    testing::writeFileBytes(copy, emptyLogTemplate());
    FuelLogStore copyStore;
    FakeMainWindow copyWindow;
    ExchangeContext onTheOtherComputer{
        copy,     copyStore,  settings,
        messages, copyWindow, [this](const std::string&) { return KeptCopy{true, folder.file("x.mdb")}; }};
    ASSERT_EQ(importLogbookFile(kFixtures + "spritmonitor.csv", onTheOtherComputer, previewer),
              ImportEnd::Done);
    ASSERT_EQ(importLogbookFile(kFixtures + "spritmonitor.csv", context, previewer), ImportEnd::Done);
    ASSERT_EQ(importLogbookFile(kFixtures + "fuelly_web.csv", onTheOtherComputer, previewer),
              ImportEnd::Done);
    const std::size_t logBytesBefore = readFileBytes(databasePath).size();
    const std::string copyBytes = readFileBytes(copy);
    messages.shown.clear();

    testing::FakeWatchedFolder watchedFolder;
    // The merge callback runs the real import on the main log with the same previewer, so the copy
    // goes through the preview.
    ConflictCopyOffers offers(messages, watchedFolder, [&](const std::string& path) {
        return importLogbookFile(path, context, previewer);
    });
    offers.start(databasePath);

    // The four entries both hold are skipped; the Fuelly ones come in.
    EXPECT_GT(readFileBytes(databasePath).size(), logBytesBefore);
    EXPECT_EQ(readFileBytes(databasePath).size(), copyBytes.size());  // the same entries now
    // The copy is gone from beside the log, and its unchanged bytes are in backups under the same
    // name.
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(readFileBytes(folder.file("backups/car.sync-conflict-20240307-130509-ABCDEF7.mdb")), copyBytes);
}

}  // namespace
}  // namespace tankora
