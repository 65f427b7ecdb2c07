// The program's one top-level window: the log list, the summary panel and the commands.
#pragma once

#include <QKeySequence>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractItemModel;

#include "toolkit/toolkit.h"

namespace tankora {

class QtMainWindow : public QWidget {
    Q_OBJECT

public:
    explicit QtMainWindow(MainWindowEvents& events);
    ~QtMainWindow() override;

    // Runs the creation event once, then shows the window in the display state the
    // event left (centred when normal). The program calls it before its message loop.
    void open();
    // What the events see of this window.
    MainWindowView& view();

    // A command beyond the five buttons, reached from the list's context menu and by its
    // shortcut (window-wide), so the window's layout stays as it is. Shown in the order added.
    void addListCommand(const QString& text, const QKeySequence& shortcut, std::function<void()> run);
    // The log list's rows, for windows that follow the log: every refresh resets them.
    QAbstractItemModel* logListModel() const;
    // Files dropped onto the window are handed to this, one local path at a time.
    void setFileDropHandler(std::function<void(const QString& path)> handler);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class View;
    void runDestroying();
    void destroyWindow();

    MainWindowEvents& events_;
    std::unique_ptr<View> view_;
    bool created_ = false;
    bool destroyed_ = false;
    std::function<void(const QString&)> fileDropHandler_;
};

}  // namespace tankora
