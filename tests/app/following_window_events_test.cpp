/*
 * Checks the window events that tie the main window to the log follower: after created() the
 * watched path is the log that the app state names, an entry added through the window does not
 * make the watch refresh again, an entry written by another store does, and a log that cannot be
 * watched is reported once. The fixture's fields are built in declaration order, so the
 * controller, the follower and the events receive objects that already exist.
 */
#include "app/following_window_events.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "app/main_window_controller.h"
#include "entry/entry_mode.h"
#include "log/log_follower.h"
#include "log/test_log_file.h"
#include "store/fuel_log_store.h"
#include "support/fake_toolkit.h"
#include "support/fake_watched_file.h"
#include "support/temp_home.h"

namespace tankora::testing {
namespace {

// 日志文件的变化无法监视:其他程序对它的修改要重新打开窗口才会显示。
const std::string kCannotFollowText =
    "\xc8\xd5\xd6\xbe\xce\xc4\xbc\xfe\xb5\xc4\xb1\xe4\xbb\xaf\xce\xde\xb7\xa8\xbc\xe0\xca\xd3\x3a\xc6\xe4\xcb"
    "\xfb\xb3\xcc\xd0\xf2\xb6\xd4\xcb\xfc\xb5\xc4\xd0\xde\xb8\xc4\xd2\xaa\xd6\xd8\xd0\xc2\xb4\xf2\xbf\xaa\xb4"
    "\xb0\xbf\xda\xb2\xc5\xbb\xe1\xcf\xd4\xca\xbe\xa1\xa3";

class FollowingWindowEventsTest : public ::testing::Test {
protected:
    TempHome home;
    AppState appState;
    EntryMode entryMode;
    FuelLogStore store;
    FakeToolkit toolkit;
    FakeMainWindow window;
    FakeWatchedFile watchedFile;
    MainWindowController controller{appState, entryMode, store, toolkit, home.environment()};
    LogFollower follower{store, watchedFile};
    // Declared after everything it is given; moving it higher would hand it references to members
    // not yet constructed.
    FollowingWindowEvents events{controller, follower, appState, toolkit};
};

TEST_F(FollowingWindowEventsTest, AfterStartUpTheWindowFollowsTheLog) {
    events.created(window);
    EXPECT_FALSE(appState.databasePath.empty());
    EXPECT_EQ(watchedFile.path, appState.databasePath);
    EXPECT_TRUE(toolkit.messages.shown.empty());
}

TEST_F(FollowingWindowEventsTest, AnEntryAddedInTheWindowIsNotRefreshedAgainByTheWatch) {
    events.created(window);
    toolkit.script = [](FakeEntryDialog& dialog, EntryDialogEvents& dialogEvents) {
        dialog.edit(EntryBox::Odometer).setText("1000");
        dialog.edit(EntryBox::Litres).setText("40");
        dialog.edit(EntryBox::Amount).setText("300");
        dialogEvents.okClicked(dialog);
    };
    events.addClicked(window);
    ASSERT_EQ(window.list.rowCount(), 1);
    watchedFile.fire();
    // Zero refreshes after the window's own write, against one after the other store's write
    // below, shows that the follower tells the two apart.
    EXPECT_EQ(follower.refreshCount(), 0);

    // Another program's entry after it is shown.
    FuelLogStore other;
    ASSERT_TRUE(other.open(appState.databasePath));
    ASSERT_TRUE(other.addRecord(fieldValuesOf(entry(38418.0, 1500, 40, 300))));
    other.close(appState.databasePath);
    watchedFile.fire();
    EXPECT_EQ(follower.refreshCount(), 1);
    // The refresh reloads the list, so the window now shows both entries.
    EXPECT_EQ(window.list.rowCount(), 2);
}

TEST_F(FollowingWindowEventsTest, ALogThatCannotBeWatchedIsSaidOnce) {
    watchedFile.watchable = false;
    events.created(window);
    ASSERT_EQ(toolkit.messages.shown.size(), 1u);
    EXPECT_EQ(toolkit.messages.shown[0].text, kCannotFollowText);
}

}  // namespace
}  // namespace tankora::testing
