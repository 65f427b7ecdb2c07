/*
 * Wraps another MainWindowEvents and passes every event through to it. Once the window exists it
 * starts following the log file, and tells the user when that is not possible. Add, modify and
 * delete run inside follower_.runOwnCommand, so their writes count as the program's own rather
 * than changes to react to. Report, close and destroying go straight through.
 */
#include "app/following_window_events.h"

namespace tankora {
namespace {

// 日志文件的变化无法监视:其他程序对它的修改要重新打开窗口才会显示。
const std::string kCannotFollowText =
    "\xc8\xd5\xd6\xbe\xce\xc4\xbc\xfe\xb5\xc4\xb1\xe4\xbb\xaf\xce\xde\xb7\xa8\xbc\xe0\xca\xd3\x3a\xc6\xe4\xcb"
    "\xfb\xb3\xcc\xd0\xf2\xb6\xd4\xcb\xfc\xb5\xc4\xd0\xde\xb8\xc4\xd2\xaa\xd6\xd8\xd0\xc2\xb4\xf2\xbf\xaa\xb4"
    "\xb0\xbf\xda\xb2\xc5\xbb\xe1\xcf\xd4\xca\xbe\xa1\xa3";

}  // namespace

FollowingWindowEvents::FollowingWindowEvents(MainWindowEvents& events, LogFollower& follower,
                                             const AppState& appState, MessageBoxes& messages)
    : events_(events), follower_(follower), appState_(appState), messages_(messages) {}

void FollowingWindowEvents::created(MainWindowView& window) {
    events_.created(window);
    // Start-up has made the log and shown it; from now on the window follows it. A log
    // that is not there has been reported by start-up already.
    if (!follower_.follow(appState_.databasePath, window) && fileStampOf(appState_.databasePath).exists) {
        // Shown only when following fails although the log file exists; the box has an empty
        // title.
        messages_.showMessage(kCannotFollowText, std::string(), MessageIcon::Information, MessageButtons::Ok);
    }
}

void FollowingWindowEvents::destroying(MainWindowView& window) { events_.destroying(window); }

void FollowingWindowEvents::addClicked(MainWindowView& window) {
    // The wrapped handler runs synchronously inside runOwnCommand, so capturing window by
    // reference is enough.
    follower_.runOwnCommand([&] { events_.addClicked(window); });
}

void FollowingWindowEvents::modifyClicked(MainWindowView& window) {
    follower_.runOwnCommand([&] { events_.modifyClicked(window); });
}

void FollowingWindowEvents::deleteClicked(MainWindowView& window) {
    follower_.runOwnCommand([&] { events_.deleteClicked(window); });
}

void FollowingWindowEvents::reportClicked(MainWindowView& window) { events_.reportClicked(window); }

void FollowingWindowEvents::closeClicked(MainWindowView& window) { events_.closeClicked(window); }

}  // namespace tankora
