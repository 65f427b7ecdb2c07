// The main window's events with the log followed: after start-up the window watches the log
// file, and each command runs as the program's own change, so that only other programs'
// changes refresh the list through the watch.
#pragma once

#include "app/app_state.h"
#include "log/log_follower.h"
#include "toolkit/toolkit.h"

namespace tankora {

class FollowingWindowEvents : public MainWindowEvents {
public:
    FollowingWindowEvents(MainWindowEvents& events, LogFollower& follower, const AppState& appState,
                          MessageBoxes& messages);

    void created(MainWindowView& window) override;
    void destroying(MainWindowView& window) override;
    void addClicked(MainWindowView& window) override;
    void modifyClicked(MainWindowView& window) override;
    void deleteClicked(MainWindowView& window) override;
    void reportClicked(MainWindowView& window) override;
    void closeClicked(MainWindowView& window) override;

private:
    MainWindowEvents& events_;
    LogFollower& follower_;
    const AppState& appState_;
    MessageBoxes& messages_;
};

}  // namespace tankora
