/*
 * Drives the controller's start-up and shutdown handlers against a temporary home and checks what
 * they leave on disk and show. That covers the folders, notice and empty log of a first start, the
 * display state kept in the settings file, the fallback roots used when the data root cannot be
 * written, the single message when no log can be had, the daily copy, and FIFOs or a full disk at
 * the paths involved. Each Session owns a fresh controller, store and fake toolkit, and each test
 * calls created() before any click or destroying() handler.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_window_controller.h"
#include "entry/entry_mode.h"
#include "locations/settings_file.h"
#include "log/test_log_file.h"
#include "store/fuel_log_store.h"
#include "store/log_file.h"
#include "store/log_file_format.h"
#include "support/fake_toolkit.h"
#include "support/in_child.h"
#include "support/temp_home.h"

namespace tankora {
namespace {

using testing::exists;
using testing::FakeEntryDialog;
using testing::FakeMainWindow;
using testing::FakeToolkit;
using testing::isFolder;
using testing::readFileBytes;
using testing::TempHome;
using testing::writeFileBytes;

const std::string kNoticeName = "\xe7\x94\xa8\xe6\x88\xb7\xe6\xb3\xa8\xe6\x84\x8f.txt";  // 用户注意.txt
const std::string kPlace = "\xce\xbb\xd6\xc3";                                           // 位置
const std::string kFuelTypeKey =
    "\xd3\xcd\xba\xc4\xd0\xc5\xcf\xa2.\xc8\xbc\xd3\xcd\xc0\xe0\xd0\xcd";  // 油耗信息.燃油类型

// A store that can open no file: whatever lies at the path is left as it is.
class NoFileOpener : public LogFileOpener {
public:
    // With no file to open, start-up has nothing to write through, so any change to the bytes at
    // the path would have to come from start-up itself.
    std::unique_ptr<LogFile> open(const std::string&) override { return nullptr; }
};

// One run of the program's handlers on a temporary home.
struct Session {
    // The store parameter shadows the member, so the controller is given *this->store; store is
    // declared before controller, so it is already set when the controller is built.
    explicit Session(const Environment& environment, std::unique_ptr<FuelLogStore> store = nullptr)
        : store(store ? std::move(store) : std::make_unique<FuelLogStore>()),
          controller(appState, entryMode, *this->store, toolkit, environment) {}

    AppState appState;
    EntryMode entryMode;
    std::unique_ptr<FuelLogStore> store;
    FakeToolkit toolkit;
    FakeMainWindow window;
    MainWindowController controller;
};

class StartUpTest : public ::testing::Test {
protected:
    std::string dataRoot() const { return home.path() + "/.local/share/Ravelt/"; }
    std::string databasePath() const { return dataRoot() + "Tankora/car.mdb"; }
    std::string settingsPath() const { return dataRoot() + "Raveltsoft.p"; }
    TempHome home;
};

TEST_F(StartUpTest, FirstStartLaysOutTheDataRootAndTheEmptyLog) {
    Session session(home.environment());
    session.controller.created(session.window);

    EXPECT_EQ(session.appState.productName, "Tankora");
    EXPECT_EQ(session.appState.version, "3.0");
    EXPECT_EQ(session.appState.settingsPath, settingsPath());
    EXPECT_EQ(session.appState.dataFolder, dataRoot() + "Tankora");
    EXPECT_EQ(session.appState.databasePath, databasePath());
    EXPECT_EQ(session.window.win.title, "Tankora v3.0");

    EXPECT_TRUE(isFolder(dataRoot() + "Tankora"));
    std::string notice = readFileBytes(dataRoot() + kNoticeName);
    // The notice is checked by its size, its first bytes and its closing CRLF rather than in full.
    EXPECT_EQ(notice.size(), 84u);
    EXPECT_EQ(notice.substr(0, 4), "\xb1\xbe\xc4\xbf");  // 本目
    EXPECT_EQ(notice.substr(82), "\r\n");
    std::string database = readFileBytes(databasePath());
    EXPECT_EQ(database.size(), 836u);
    EXPECT_EQ(database, std::string(emptyLogTemplate()));
    // created() writes no settings, so none exist yet.
    EXPECT_FALSE(exists(settingsPath()));

    EXPECT_EQ(session.window.list.rowCount(), 0);
    EXPECT_TRUE(session.toolkit.messages.shown.empty());
    EXPECT_EQ(session.window.win.state, 0);
    // The fallback root stays unmade while the normal data root can be written.
    EXPECT_FALSE(exists(home.path() + "/.3d"));
}

TEST_F(StartUpTest, DestroyingStoresTheDisplayStateInTheSettingsFile) {
    Session session(home.environment());
    session.controller.created(session.window);
    session.controller.destroying(session.window);
    // The file holds one section and one key, with CRLF line ends, and state 0 for a window left
    // as it opened.
    EXPECT_EQ(readFileBytes(settingsPath()), "[Tankora]\r\n" + kPlace + "=0\r\n");
}

TEST_F(StartUpTest, TheStoredDisplayStateOpensTheWindow) {
    struct Case {
        const char* stored;  // nullptr: the key is missing
        int expected;
    };
    // Read values above 3 are clamped to 3, digits stop at the first non-digit, a leading blank is
    // skipped, and negatives, text and a missing key give 0; for example 7 opens as 3 and 3.9
    // opens as 3.
    for (const Case& c : {Case{"3", 3}, Case{"2", 2}, Case{"7", 3}, Case{"3.9", 3}, Case{" 2", 2},
                          Case{"-1", 0}, Case{"abc", 0}, Case{"0", 0}, Case{nullptr, 0}}) {
        // Each case starts without a settings file, so the missing-key case is not handed the
        // value that the previous case wrote.
        std::filesystem::remove(settingsPath());
        Session session(home.environment());
        if (c.stored) {
            // The data root does not exist before the first start, and the settings file is
            // written inside it.
            std::filesystem::create_directories(dataRoot());
            writeFileBytes(settingsPath(), std::string("[Tankora]\r\n") + kPlace + "=" + c.stored + "\r\n");
        }
        session.controller.created(session.window);
        EXPECT_EQ(session.window.win.displayState(), c.expected) << (c.stored ? c.stored : "(missing)");
    }
}

TEST_F(StartUpTest, ClosingStoresTheStateTheWindowIsIn) {
    struct Case {
        int state;
        std::string stored;
    };
    for (const Case& c : {Case{3, "3"}, Case{0, "0"}, Case{2, "2"}}) {
        Session session(home.environment());
        session.controller.created(session.window);
        // Setting the state after created() stands for the user changing the window before it
        // closes.
        session.window.win.state = c.state;
        session.controller.destroying(session.window);
        EXPECT_EQ(readSetting(settingsPath(), "Tankora", kPlace, "none"), c.stored) << c.state;
    }
    // The state written is read back on the next start.
    Session next(home.environment());
    // The loop's last case stored 2, which this fresh session reads back.
    next.controller.created(next.window);
    EXPECT_EQ(next.window.win.displayState(), 2);
}

TEST_F(StartUpTest, AnExistingLogFileIsNeverTouched) {
    // 400 bytes of a valid empty log followed by 9 bytes that include a NUL, which is why the
    // length is passed.
    std::string damaged = std::string(emptyLogTemplate()).substr(0, 400) + std::string("\xff\x00garbage", 9);
    for (const std::string& contents : {std::string(), std::string("not a log at all"), damaged}) {
        std::filesystem::create_directories(dataRoot() + "Tankora");
        writeFileBytes(databasePath(), contents);
        Session session(home.environment(), std::make_unique<FuelLogStore>(std::make_shared<NoFileOpener>()));
        session.controller.created(session.window);
        EXPECT_EQ(readFileBytes(databasePath()), contents) << contents.size();
    }
}

TEST_F(StartUpTest, AnUnwritableDataRootMovesSettingsAndData) {
    // A regular file named blocker makes every folder below it impossible to create, so the data
    // root under blocker/share cannot be made.
    writeFileBytes(home.path() + "/blocker", "x");
    Environment environment = home.environment();
    environment.xdgDataHome = home.path() + "/blocker/share";
    Session session(environment);
    session.controller.created(session.window);

    // Settings and data move together: the settings into .config in the home and the log into .3d.
    EXPECT_EQ(session.appState.settingsPath, home.path() + "/.config/Quorbane.txt");
    EXPECT_EQ(session.appState.databasePath, home.path() + "/.3d/Tankora/car.mdb");
    EXPECT_EQ(readFileBytes(home.path() + "/.3d/Tankora/car.mdb"), std::string(emptyLogTemplate()));
    // The move to the fallback root happens without a message.
    EXPECT_TRUE(session.toolkit.messages.shown.empty());

    session.window.win.state = 3;
    session.controller.destroying(session.window);
    EXPECT_EQ(readFileBytes(home.path() + "/.config/Quorbane.txt"), "[Tankora]\r\n" + kPlace + "=3\r\n");
}

TEST_F(StartUpTest, WithoutADataFolderTheWindowOpensEmptyAfterOneMessage) {
    writeFileBytes(home.path() + "/blocker", "x");
    // A file at .3d blocks the fallback root as well, leaving no folder for the log.
    writeFileBytes(home.path() + "/.3d", "a file where the fallback root would be");
    Environment environment = home.environment();
    environment.xdgDataHome = home.path() + "/blocker";
    Session session(environment);
    session.controller.created(session.window);

    EXPECT_FALSE(exists(session.appState.databasePath));
    ASSERT_EQ(session.toolkit.messages.shown.size(), 1u);
    // The one message carries the log path, where no log exists.
    EXPECT_EQ(session.toolkit.messages.shown[0].text, session.appState.databasePath);
    EXPECT_EQ(session.window.list.rowCount(), 0);
    EXPECT_EQ(session.window.win.title, "Tankora v3.0");
}

TEST_F(StartUpTest, CommandsReachTheLogicWithTheSessionsRecords) {
    Session session(home.environment());
    session.controller.created(session.window);

    session.toolkit.script = [](FakeEntryDialog& dialog, EntryDialogEvents& events) {
        events.cancelClicked(dialog);
    };
    // The fake toolkit runs the script in place of the dialog; cancelling still leaves the
    // dialog's fuel type in this session's settings file, which shows that the dialog was given
    // the session's settings path.
    session.controller.addClicked(session.window);
    EXPECT_EQ(session.toolkit.dialogsRun, 1);
    EXPECT_EQ(session.entryMode.mode, EntryMode::kAdd);
    // The dialog keeps its fuel type in this session's settings file.
    EXPECT_NE(readSetting(settingsPath(), "Tankora", kFuelTypeKey, "none"), "none");

    session.controller.modifyClicked(session.window);  // no row selected: nothing opens
    EXPECT_EQ(session.toolkit.dialogsRun, 1);
    EXPECT_EQ(session.entryMode.mode, EntryMode::kModify);
    // With no row selected the serial stays 0, and the mode still switches to modify.
    EXPECT_EQ(session.entryMode.selectedSerial, 0);

    session.controller.closeClicked(session.window);
    EXPECT_TRUE(session.window.destroyed);
}

TEST_F(StartUpTest, TheReportGoesToTheUsersOwnFolderInTheTemporaryFolder) {
    std::string temporary = home.path() + "/tmp";
    std::filesystem::create_directories(temporary);
    Environment environment = home.environment();
    environment.tmpDir = temporary;
    Session session(environment);
    session.controller.created(session.window);
    session.controller.reportClicked(session.window);

    // The report's folder is named with the effective user id, for example tankora-1000 for uid
    // 1000, inside the given temporary folder.
    const std::string report = temporary + "/tankora-" + std::to_string(::geteuid()) + "/tmp.htm";
    EXPECT_TRUE(exists(report));
    ASSERT_EQ(session.window.link.activated.size(), 1u);
    EXPECT_EQ(session.window.link.activated[0], report);
}

// 数据文件夹无法写入, the start of the box that keeps a log in an unwritable folder.
const std::string kUnwritableFolderStart =
    "\xca\xfd\xbe\xdd\xce\xc4\xbc\xfe\xbc\xd0\xce\xde\xb7\xa8\xd0\xb4\xc8\xeb";

// A log of three entries, as bytes.
std::string logOfThreeEntries() {
    // Three entries whose bytes are written straight to disk, so tests can place a populated log
    // where the program itself could not write one.
    testing::TestLogFile log;
    log.add({testing::entry(38418, 1000, 40, 300), testing::entry(38428, 1500, 35, 260),
             testing::entry(38438, 2000, 38, 280)});
    return log.bytes();
}

// A tmpfs of a few pages mounted over a folder, unmounted when the test ends.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& folder) : folder_(folder) {
        std::filesystem::create_directories(folder);
        // A 64 KiB tmpfs needs mount rights; a failure keeps the errno text so that the test can
        // name it when it skips.
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted_) error_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        // A lazy detach lets the unmount go through even while something below the folder is still
        // open.
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    // Writes a filler file until the file system refuses more.
    void fill() {
        std::ofstream filler(folder_ + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Writes 4096-byte blocks while both the write and the flush succeed; the first refusal
        // ends the loop with the file system full.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }

private:
    std::string folder_;
    std::string error_;
    bool mounted_ = false;
};

TEST_F(StartUpTest, AFullDiskKeepsTheLogItHoldsAndSaysSoOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root (CI runs as root)";
    const std::string dataHome = home.path() + "/data";
    SmallFileSystem disk(dataHome);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
    const std::string dataFolder = dataHome + "/Ravelt/Tankora";
    std::filesystem::create_directories(dataFolder);
    const std::string log = logOfThreeEntries();
    writeFileBytes(dataFolder + "/car.mdb", log);
    // The log is written before filling, so it is intact while no space is left for anything
    // start-up would add.
    disk.fill();
    Environment environment = home.environment();
    environment.xdgDataHome = dataHome;

    Session session(environment);
    session.controller.created(session.window);

    EXPECT_EQ(session.appState.databasePath, dataFolder + "/car.mdb");
    EXPECT_EQ(session.window.list.rowCount(), 3);
    ASSERT_EQ(session.toolkit.messages.shown.size(), 1u);
    const testing::ShownMessage& box = session.toolkit.messages.shown[0];
    EXPECT_EQ(box.text.substr(0, kUnwritableFolderStart.size()), kUnwritableFolderStart);
    EXPECT_NE(box.text.find(dataFolder), std::string::npos) << "the box names the folder";
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_FALSE(exists(home.path() + "/.3d/Tankora/car.mdb")) << "no empty log elsewhere";
    // The log's size is unchanged, so start-up neither grew nor truncated it on the full disk.
    EXPECT_EQ(readFileBytes(dataFolder + "/car.mdb").size(), log.size());
}

TEST_F(StartUpTest, AFullDiskWithoutALogUsesTheFallbackRootQuietly) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root (CI runs as root)";
    const std::string dataHome = home.path() + "/data";
    SmallFileSystem disk(dataHome);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
    // With no log on the full disk, start-up has nothing to keep there and makes its empty log in
    // the fallback root.
    disk.fill();
    Environment environment = home.environment();
    environment.xdgDataHome = dataHome;

    Session session(environment);
    session.controller.created(session.window);

    EXPECT_EQ(session.appState.databasePath, home.path() + "/.3d/Tankora/car.mdb");
    EXPECT_EQ(readFileBytes(session.appState.databasePath), std::string(emptyLogTemplate()));
    EXPECT_TRUE(session.toolkit.messages.shown.empty());
}

// The same rule for a folder the user may not write, where the test can make one.
TEST_F(StartUpTest, AReadOnlyDataRootKeepsTheLogItHolds) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; the tmpfs test covers this";
    const std::string dataFolder = dataRoot() + "Tankora";
    std::filesystem::create_directories(dataFolder);
    writeFileBytes(databasePath(), logOfThreeEntries());
    // 0555 takes write permission away from the data root while the log inside stays readable.
    ASSERT_EQ(::chmod(dataRoot().c_str(), 0555), 0);

    Session session(home.environment());
    // Write permission is given back right after created(), before any expectation can stop the
    // test, so the temporary home can still be removed.
    session.controller.created(session.window);
    ::chmod(dataRoot().c_str(), 0755);

    EXPECT_EQ(session.appState.databasePath, databasePath());
    EXPECT_EQ(session.window.list.rowCount(), 3);
    ASSERT_EQ(session.toolkit.messages.shown.size(), 1u);
    EXPECT_EQ(session.toolkit.messages.shown[0].text.substr(0, kUnwritableFolderStart.size()),
              kUnwritableFolderStart);
}

// A FIFO opened for reading or writing waits for a partner: start-up must not.
TEST_F(StartUpTest, AFifoAtTheNoticePathIsAFailedProbeAndStartUpGoesOn) {
    std::filesystem::create_directories(dataRoot());
    // A FIFO at the notice path makes the write into the data root fail, and a second FIFO sits at
    // the fallback settings path.
    ASSERT_EQ(::mkfifo((dataRoot() + kNoticeName).c_str(), 0600), 0);
    std::filesystem::create_directories(home.path() + "/.config");
    ASSERT_EQ(::mkfifo((home.path() + "/.config/Quorbane.txt").c_str(), 0600), 0);
    // Both handlers run inside expectInChildWithin with a limit of 10, so an open that waits on a
    // FIFO cannot hang the test process.
    testing::expectInChildWithin(10, [&] {
        Session session(home.environment());
        session.controller.created(session.window);
        session.window.win.state = 3;
        session.controller.destroying(session.window);
        // Success needs both fallback paths, the state kept as 3 and no message shown.
        return session.appState.databasePath == home.path() + "/.3d/Tankora/car.mdb" &&
               session.appState.settingsPath == home.path() + "/.config/Quorbane.txt" &&
               session.window.win.state == 3 && session.toolkit.messages.shown.empty();
    });
    struct stat info {};
    ASSERT_EQ(::stat((home.path() + "/.config/Quorbane.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the settings write does not replace the FIFO";
}

TEST_F(StartUpTest, AFifoAtTheSettingsPathGivesTheDefaultsAndStaysAsItIs) {
    std::filesystem::create_directories(dataRoot());
    ASSERT_EQ(::mkfifo(settingsPath().c_str(), 0600), 0);
    testing::expectInChildWithin(10, [&] {
        Session session(home.environment());
        session.controller.created(session.window);
        // A FIFO at the settings path gives the default state 0 rather than a wait.
        const bool defaults = session.window.win.state == 0;
        session.window.win.state = 3;
        session.controller.destroying(session.window);
        return defaults && session.appState.databasePath == databasePath() &&
               session.toolkit.messages.shown.empty();
    });
    struct stat info {};
    ASSERT_EQ(::stat(settingsPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // The log is still made in the normal data folder.
    EXPECT_EQ(readFileBytes(databasePath()), std::string(emptyLogTemplate()));
}

TEST_F(StartUpTest, AFifoAtTheLogPathIsALogThatCannotBeOpened) {
    std::filesystem::create_directories(dataRoot() + "Tankora");
    ASSERT_EQ(::mkfifo(databasePath().c_str(), 0600), 0);
    testing::expectInChildWithin(10, [&] {
        Session session(home.environment());
        session.controller.created(session.window);
        const auto& shown = session.toolkit.messages.shown;
        // One message naming the log path and an empty list show that the FIFO is treated as a log
        // that cannot be opened.
        return shown.size() == 1 && shown[0].text == databasePath() && session.window.list.rowCount() == 0;
    });
    struct stat info {};
    ASSERT_EQ(::stat(databasePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Returns the names containing -daily, or none when the folder does not exist, so a test can count
// copies before any backups folder is made.
std::vector<std::string> dailyCopiesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name.find("-daily") != std::string::npos) names.push_back(name);
    }
    return names;
}

TEST_F(StartUpTest, TheFirstStartOfADayKeepsACopyOfTheLogAsItWas) {
    std::filesystem::create_directories(dataRoot() + "Tankora");
    const std::string log = logOfThreeEntries();
    writeFileBytes(databasePath(), log);
    const std::string backups = dataRoot() + "Tankora/backups";
    // Two starts in one run fall on the same day, so only the first may leave a copy.
    for (int start = 0; start < 2; ++start) {
        Session session(home.environment());
        session.controller.created(session.window);
        EXPECT_EQ(session.window.list.rowCount(), 3);
    }
    const std::vector<std::string> copies = dailyCopiesIn(backups);
    ASSERT_EQ(copies.size(), 1u) << "one a day, however often the program starts";
    EXPECT_EQ(readFileBytes(backups + "/" + copies[0]), log);
}

TEST_F(StartUpTest, ANewEmptyLogGetsNoCopyAndAFailedCopyStandsInNobodysWay) {
    {
        Session session(home.environment());
        session.controller.created(session.window);
    }
    // A log that start-up has just created from the empty template gets no daily copy.
    EXPECT_TRUE(dailyCopiesIn(dataRoot() + "Tankora/backups").empty());

    // A file at the backups path makes the daily copy fail on this second start.
    writeFileBytes(dataRoot() + "Tankora/backups", "a file where the folder would go");
    Session session(home.environment());
    session.controller.created(session.window);
    // The failed copy shows no message and leaves the log as it was.
    EXPECT_TRUE(session.toolkit.messages.shown.empty());
    EXPECT_EQ(readFileBytes(databasePath()), std::string(emptyLogTemplate()));
}

}  // namespace
}  // namespace tankora
