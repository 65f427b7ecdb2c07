/*
 * Lists the log's kept copies from a KeptCopiesSource in a modal dialog and lets the user restore
 * a readable copy over the log or recover entries from it. The constructor builds the table and
 * buttons and fills them through reload. Every restore or recover calls reload again, so the table
 * follows the source's new list. The ask_ and tell_ members hold the question and message boxes
 * that those actions use. addBackupsCommand puts the dialog on the main window's list commands.
 */
#include "ui/backups_window.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "exchange/log_export.h"
#include "ui/gbk_qt.h"
#include "ui/qt_main_window.h"

namespace tankora {
namespace {

const QString kTitle = QStringLiteral("备份与恢复");
const QString kRestoreText = QStringLiteral("恢复此副本");
const QString kRecoverText = QStringLiteral("找回记录");
const QString kRecoverTip =
    QStringLiteral("只把这个副本中有、记录本中缺少的记录导入记录本（先显示预览），记录本中的其他记录不变。");
const QString kUnreadable = QStringLiteral("无法读取");
const QString kNeedsRepair = QStringLiteral("（需修复）");
const QString kNoCopies =
    QStringLiteral("还没有保留的副本。每天第一次启动时、删除或导入之前，Tankora 会自动保存一份。");
const QString kFolderLine = QStringLiteral("副本保存在：");
const QStringList kCaptions = {QStringLiteral("时间"), QStringLiteral("种类"), QStringLiteral("记录数"),
                               QStringLiteral("最后记录日期")};
constexpr int kDateLength = 10;  // "2024-03-07" of "2024-03-07 13:05:09"

// Maps each RestoreResult to the text shown in a warning; Restored gives an empty text, and
// StoppedPartWay adds the path of the copy saved before the restore.
QString failureText(const RestoreReport& report) {
    switch (report.result) {
        case RestoreResult::Restored:
            return {};
        case RestoreResult::CopyNotALog:
            return QStringLiteral("这个副本不是可读取的记录本，没有恢复。");
        case RestoreResult::SameFile:
            return QStringLiteral("所选文件就是记录本本身，无需恢复。");
        case RestoreResult::LogMissing:
            return QStringLiteral("记录本不存在或无法打开，没有恢复。");
        case RestoreResult::Locked:
            return QStringLiteral("另一个程序正在使用记录本，请稍后再试。没有恢复。");
        case RestoreResult::BackupsNotAFolder:
            return QStringLiteral("无法先保存记录本的副本，没有恢复：backups 是一个文件，不是文件夹。");
        case RestoreResult::CopyNotKept:
            return QStringLiteral("无法先保存记录本的副本，没有恢复。请检查磁盘空间和文件夹权限。");
        case RestoreResult::JournalFailed:
            return QStringLiteral("无法写入恢复所需的文件，没有恢复。请检查磁盘空间和文件夹权限。");
        case RestoreResult::StoppedPartWay:
            return QStringLiteral(
                       "写入记录本时出错，恢复没有完成；下次打开记录本时会自动完成恢复。\n"
                       "恢复前的记录本保存在：") +
                   pathToQString(report.beforeRestoreCopy);
    }
    // Reached only when the result holds a value outside the listed enumerators.
    return {};
}

// A missing count shows kUnreadable; for example, 42 gives "42 条记录".
QString entriesText(std::optional<std::int32_t> entries) {
    return entries ? QStringLiteral("%1 条记录").arg(*entries) : kUnreadable;
}

// The flags leave out Qt::ItemIsEditable, so cells can be selected but not edited in place;
// setItem hands the item to the table.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

BackupsWindow::BackupsWindow(KeptCopiesSource copies, std::function<void()> restored, QWidget* parent)
    : QDialog(parent), source_(std::move(copies)), restored_(std::move(restored)) {
    setWindowTitle(kTitle);
    // No is the default button, so pressing Enter or closing the box answers false; only Yes
    // returns true.
    ask_ = [this](const QString& question) {
        return QMessageBox::question(this, kTitle, question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    tell_ = [this](const QString& text, bool failed) {
        if (failed) {
            QMessageBox::warning(this, kTitle, text);
        } else {
            QMessageBox::information(this, kTitle, text);
        }
    };

    auto* layout = new QVBoxLayout(this);
    notice_ = new QLabel(this);
    notice_->setWordWrap(true);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(notice_);
    table_ = new QTableWidget(0, kCaptions.size(), this);
    table_->setHorizontalHeaderLabels(kCaptions);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    // Every column but the last sizes to its contents, and the last stretches to fill the
    // remaining width.
    for (int column = 0; column + 1 < kCaptions.size(); ++column)
        table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(kCaptions.size() - 1, QHeaderView::Stretch);
    layout->addWidget(table_);

    auto* buttons = new QDialogButtonBox(this);
    restoreButton_ = buttons->addButton(kRestoreText, QDialogButtonBox::ActionRole);
    recoverButton_ = buttons->addButton(kRecoverText, QDialogButtonBox::ActionRole);
    recoverButton_->setObjectName(QStringLiteral("recoverButton"));
    recoverButton_->setToolTip(kRecoverTip);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    // The Close button emits rejected, which closes the dialog through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(restoreButton_, &QPushButton::clicked, this, [this] { restoreSelected(); });
    connect(recoverButton_, &QPushButton::clicked, this, [this] { recoverSelected(); });
    // Any change of selection re-evaluates which action buttons are enabled.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    resize(620, 360);
    reload();
}

// Rereads the list and rebuilds every row in list order, then selects row 0 when there are copies,
// so a non-empty list always opens with a copy chosen.
void BackupsWindow::reload() {
    copies_ = source_.list();
    notice_->setText(copies_.empty() ? kNoCopies : kFolderLine + pathToQString(source_.folder));
    table_->clearContents();
    table_->setRowCount(static_cast<int>(copies_.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const KeptCopyRow& copy = copies_[static_cast<std::size_t>(row)];
        QString entries = copy.entries ? QString::number(*copy.entries) : kUnreadable;
        // The repair marker is added only to a readable count, because an unreadable copy shows
        // kUnreadable alone.
        if (copy.entries && copy.needsRepair) entries += kNeedsRepair;
        const QString lastDate =
            copy.lastEntryDate ? QString::fromStdString(exportDateText(*copy.lastEntryDate)).left(kDateLength)
                               : QString();
        table_->setItem(row, 0, cell(QString::fromStdString(copy.time)));
        table_->setItem(row, 1, cell(toQString(copy.kind)));
        table_->setItem(row, 2, cell(entries));
        table_->setItem(row, 3, cell(lastDate));
        table_->item(row, 0)->setToolTip(pathToQString(copy.path));
    }
    if (!copies_.empty()) table_->selectRow(0);
    updateButtons();
}

// currentRow can stay set after the selection is cleared, so a non-empty selection is required
// too. Recovery also needs source_.recover to be set.
void BackupsWindow::updateButtons() {
    const int row = table_->currentRow();
    const bool readable = row >= 0 && row < static_cast<int>(copies_.size()) &&
                          copies_[static_cast<std::size_t>(row)].entries &&
                          !table_->selectedItems().isEmpty();
    restoreButton_->setEnabled(readable);
    recoverButton_->setEnabled(readable && static_cast<bool>(source_.recover));
}

// Repeats the checks of updateButtons instead of relying on the button's enabled state.
void BackupsWindow::recoverSelected() {
    const int row = table_->currentRow();
    if (row < 0 || row >= static_cast<int>(copies_.size()) || !source_.recover) return;
    const KeptCopyRow copy = copies_[static_cast<std::size_t>(row)];
    if (!copy.entries) return;
    source_.recover(copy.path);
    reload();
}

// The question shows the copy's time, kind and count next to the log's current count; answering No
// changes nothing.
void BackupsWindow::restoreSelected() {
    const int row = table_->currentRow();
    if (row < 0 || row >= static_cast<int>(copies_.size())) return;
    const KeptCopyRow copy = copies_[static_cast<std::size_t>(row)];
    if (!copy.entries) return;
    const QString question = QStringLiteral(
                                 "用 %1 的%2副本（%3）替换当前记录本（%4）？\n"
                                 "当前记录本会先保存为恢复前副本。")
                                 .arg(QString::fromStdString(copy.time), toQString(copy.kind),
                                      entriesText(copy.entries), entriesText(source_.logEntries()));
    if (!ask_(question)) return;
    const RestoreReport report = source_.restore(copy.path);
    // restored_ runs whenever the log changed, even when the restore stopped part way, so the main
    // list is refreshed.
    if (report.logChanged() && restored_) restored_();
    // reload runs before the message, so the dialog already lists the copy saved before the
    // restore while the box is open.
    reload();
    if (report.result != RestoreResult::Restored) return tell_(failureText(report), true);
    tell_(QStringLiteral("已恢复：记录本现有 %1。\n恢复前的记录本保存在：")
                  .arg(entriesText(source_.logEntries())) +
              pathToQString(report.beforeRestoreCopy),
          false);
}

}  // namespace tankora

namespace tankora {

// window is captured by reference, so it must outlive the command. copies() runs on each
// activation, giving the dialog a fresh source. The dialog lives on the stack, runs modally
// through exec and is destroyed when exec returns. The empty QKeySequence gives the command no
// shortcut.
void addBackupsCommand(QtMainWindow& window, std::function<KeptCopiesSource()> copies,
                       std::function<void()> refreshList) {
    window.addListCommand(QStringLiteral("备份与恢复…"), QKeySequence(), [&window, copies, refreshList] {
        BackupsWindow backups(copies(), refreshList, &window);
        backups.exec();
    });
}

}  // namespace tankora
