// What the program sets on the application before its first window opens.
#pragma once

#include <QIcon>

class QApplication;

namespace tankora {

// The interface is Chinese whatever the user's locale: Qt's own Chinese texts (the edit
// boxes' context menu, the calendar) and the Chinese locale; then the window icon and
// the desktop file name, so task bars match the window to the installed desktop entry.
// True when Qt's Chinese translation was found and loaded.
bool prepareApplication(QApplication& application);

// The program's icon, drawn from the embedded SVG at the sizes window managers ask for.
QIcon programIcon();

}  // namespace tankora
