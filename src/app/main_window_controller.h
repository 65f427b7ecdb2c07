// The main window's handlers: start-up on creation, the display state saved on
// destruction, and the five commands handed to the logic that carries them out.
#pragma once

#include "app/app_state.h"
#include "entry/entry_commands.h"
#include "entry/entry_mode.h"
#include "locations/data_locations.h"
#include "locations/product.h"
#include "locations/settings_file.h"
#include "store/fuel_log_store.h"
#include "toolkit/toolkit.h"

namespace tankora {

// "位置": the settings key of the main window's display state.
inline const std::string kDisplayStateKey = "\xce\xbb\xd6\xc3";  // 位置
inline const std::string kDefaultDisplayState = "0";

class MainWindowController : public MainWindowEvents {
public:
    MainWindowController(AppState& appState, EntryMode& entryMode, FuelLogStore& store, Toolkit& toolkit,
                         Environment environment);

    void created(MainWindowView& window) override;
    void destroying(MainWindowView& window) override;
    void addClicked(MainWindowView& window) override;
    void modifyClicked(MainWindowView& window) override;
    void deleteClicked(MainWindowView& window) override;
    void reportClicked(MainWindowView& window) override;
    void closeClicked(MainWindowView& window) override;

private:
    EntryContext entryContext(MainWindowView& window);

    AppState& appState_;
    EntryMode& entryMode_;
    FuelLogStore& store_;
    Toolkit& toolkit_;
    Environment environment_;
    SettingsFile settings_;  // on appState_.settingsPath, once the creation has set it
};

}  // namespace tankora
