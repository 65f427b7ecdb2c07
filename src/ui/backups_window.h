// 备份与恢复: the kept copies of the log, newest first, 恢复此副本 to make one the log and
// 找回记录 to import from one what the log lacks.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "log/kept_copies_source.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tankora {

class QtMainWindow;

class BackupsWindow : public QDialog {
    Q_OBJECT

public:
    // `restored` runs after a copy became the log (the main list refreshes there).
    BackupsWindow(KeptCopiesSource copies, std::function<void()> restored, QWidget* parent = nullptr);

    // Lists the copies again, reading each read-only.
    void reload();
    // Asks first (through `ask`), restores the selected copy, tells what happened (through
    // `tell`) and lists the copies again. Nothing happens without a readable copy selected.
    void restoreSelected();
    // Brings back the entries of the selected copy that the log lacks (the import of that
    // copy, with its preview), then lists the copies again.
    void recoverSelected();

    // A yes/no question and a message; message boxes unless set (tests answer them).
    void setAsk(std::function<bool(const QString& question)> ask) { ask_ = std::move(ask); }
    void setTell(std::function<void(const QString& text, bool failed)> tell) { tell_ = std::move(tell); }

    QTableWidget* table() const { return table_; }
    QPushButton* restoreButton() const { return restoreButton_; }
    QPushButton* recoverButton() const { return recoverButton_; }
    const std::vector<KeptCopyRow>& copies() const { return copies_; }

private:
    void updateButtons();

    KeptCopiesSource source_;
    std::function<void()> restored_;
    std::function<bool(const QString&)> ask_;
    std::function<void(const QString&, bool)> tell_;
    std::vector<KeptCopyRow> copies_;
    QTableWidget* table_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
    QPushButton* recoverButton_ = nullptr;
};

// 备份与恢复… in the list's context menu: the window above, modal, over the copies
// `copies` gives when it opens (the log is found only once the main window opens);
// `refreshList` rebuilds the main list after a restore.
void addBackupsCommand(QtMainWindow& window, std::function<KeptCopiesSource()> copies,
                       std::function<void()> refreshList);

}  // namespace tankora
