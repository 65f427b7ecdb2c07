/*
 * Shows what importing a file's bytes into the log would give, without writing anything, and
 * returns the settings the user confirms. The constructor builds the controls and calls start.
 * start runs readImportSource and planImport on a QThread that shares a Job with the dialog.
 * finish, back on the window's thread, takes only the Job still held in job_ into source_ and
 * preview_, and display then fills the controls. While display fills them it sets updating_, so
 * their change signals start no new job. A format change reads the file again, and a unit or tank
 * change plans again from source_. A fuel type edit or a conflict tick only reworks preview_ in
 * place, and displayCounts then refreshes the labels, the tables and the import button.
 */
#include "ui/qt_import_dialog.h"

#include <algorithm>

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "exchange/exchange_texts.h"
#include "exchange/import_preview_table.h"
#include "exchange/merge_texts.h"
#include "text/number_text.h"
#include "ui/gbk_qt.h"

namespace tankora {
namespace {

// settings() and display() turn a box index into a unit and back through these arrays, so their
// order must match the items the constructor adds.
constexpr DistanceUnit kDistanceUnits[] = {DistanceUnit::Kilometres, DistanceUnit::Miles};
constexpr VolumeUnit kVolumeUnits[] = {VolumeUnit::Litres, VolumeUnit::UsGallons, VolumeUnit::UkGallons};

// Copies the view into the std::string that toQString takes.
QString viewText(std::string_view gbk) { return toQString(std::string(gbk)); }

// Returns the position of value, or 0 when it is absent, so a missing value selects the first item
// rather than none. For example, a volume unit not in kVolumeUnits shows as the first one.
template <typename Values, typename Value>
int indexOf(const Values& values, Value value) {
    for (std::size_t i = 0; i < std::size(values); ++i)
        if (values[i] == value) return static_cast<int>(i);
    return 0;
}

// Builds the text of the found, to-import, duplicates, rejected and conflicts labels: the number
// followed by kEntriesUnit. n is narrowed to int32 for numberToText.
QString count(int n) {
    return toQString(numberToText(static_cast<std::int32_t>(n))) + viewText(kEntriesUnit);
}

constexpr int kProgressSteps = 1000;  // the reading tells its progress in thousandths
// Every 50 ms the timer copies the job's atomic progress to the bar; the reading thread itself
// never touches a widget.
constexpr int kProgressPollMs = 50;
// Once conflicts appear, the dialog is widened to at least this, and it is never narrowed back.
constexpr int kWidthWithConflicts = 880;

}  // namespace

// The rejected rows, then the warnings, each made into a line of text only when shown:
// a file of a hundred thousand bad rows lists without a pause.
class ImportDetailsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Each setter resets the whole model, so the view asks for rowCount again and then fetches
    // only the rows it paints.
    void setRejected(std::vector<RejectedRow> rejected) {
        beginResetModel();
        rejected_ = std::move(rejected);
        endResetModel();
    }
    void setWarnings(std::vector<std::string> warnings) {
        beginResetModel();
        warnings_ = std::move(warnings);
        endResetModel();
    }
    // Rejected rows come first, then warnings, in one flat list.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rejected_.size() + warnings_.size());
    }
    // A row below the rejected count formats that rejected row's line number and reason; a higher
    // row maps to a warning. Example: with 3 rejected rows and 2 warnings, row 4 shows
    // warnings_[1].
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0) return {};
        const auto row = static_cast<std::size_t>(index.row());
        if (row < rejected_.size()) {
            const RejectedRow& r = rejected_[row];
            return toQString(std::string(kPreviewLine) + numberToText(r.line) + std::string(kPreviewLineEnd) +
                             r.reason);
        }
        // At this point row is at least rejected_.size(), so the subtraction cannot wrap.
        if (row - rejected_.size() < warnings_.size()) return toQString(warnings_[row - rejected_.size()]);
        return {};
    }

private:
    std::vector<RejectedRow> rejected_;
    std::vector<std::string> warnings_;
};

// The first entries to import, as they will be stored; the cells are the import's texts.
class ImportEntriesModel : public QAbstractTableModel {
public:
    // The titles are taken once from previewTableTitles; previewTableRow must give its cells in
    // the same column order.
    explicit ImportEntriesModel(QObject* parent) : QAbstractTableModel(parent) {
        for (const std::string& title : previewTableTitles()) titles_.push_back(toQString(title));
    }

    void setEntries(const std::vector<FuelRecord>& entries) {
        beginResetModel();
        // Only the first kPreviewTableRows entries are copied in; the to-import label still counts
        // all of them.
        const std::size_t shown = std::min(entries.size(), kPreviewTableRows);
        entries_.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(shown));
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(titles_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
        const auto column = static_cast<std::size_t>(index.column());
        if (role == Qt::TextAlignmentRole) {
            const bool number = column >= 1 && column <= 5 && column != 3;  // not the date or fuel type
            return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
        }
        if (role != Qt::DisplayRole) return {};
        // The row's cells are formatted again for each cell asked for. There are at most
        // kPreviewTableRows rows.
        const std::vector<std::string> cells =
            previewTableRow(entries_[static_cast<std::size_t>(index.row())]);
        return column < cells.size() ? toQString(cells[column]) : QVariant();
    }
    // Only the horizontal display titles come from titles_; every other request falls back to the
    // base class.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= titles_.size())
            return QAbstractTableModel::headerData(section, orientation, role);
        return titles_.at(section);
    }

private:
    QStringList titles_;
    std::vector<FuelRecord> entries_;
};

// The dialog keeps its own copies of the bytes and the log. The worker threads read them through
// pointers, and the destructor waits for those threads before these members are destroyed.
QtImportDialog::QtImportDialog(const QString& fileName, std::string fileBytes, std::vector<FuelRecord> log,
                               const ImportSettings& initial, QWidget* parent)
    : QDialog(parent), fileBytes_(std::move(fileBytes)), log_(std::move(log)) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("导入 - ") + fileName);
    setModal(true);

    formatBox_ = new QComboBox(this);
    formatBox_->setObjectName(QStringLiteral("formatBox"));
    for (ImportFormat format : importFormats()) formatBox_->addItem(viewText(formatName(format)));
    formatBox_->setCurrentIndex(-1);  // none until the file has shown its own
    distanceUnitBox_ = new QComboBox(this);
    distanceUnitBox_->setObjectName(QStringLiteral("distanceUnitBox"));
    for (DistanceUnit unit : kDistanceUnits) distanceUnitBox_->addItem(viewText(distanceUnitName(unit)));
    volumeUnitBox_ = new QComboBox(this);
    volumeUnitBox_->setObjectName(QStringLiteral("volumeUnitBox"));
    for (VolumeUnit unit : kVolumeUnits) volumeUnitBox_->addItem(viewText(volumeUnitName(unit)));
    tankBox_ = new QComboBox(this);
    tankBox_->setObjectName(QStringLiteral("tankBox"));
    tankBox_->setToolTip(QStringLiteral("两种燃料的车每次导入一个油箱的记录，两种燃料不会算进同一段油耗。"));
    // display enables this box only when the file holds more than one tank.
    tankBox_->setEnabled(false);
    unitsNote_ = new QLabel(this);
    unitsNote_->setObjectName(QStringLiteral("unitsNote"));
    // Starts with the caller's fuel type. Later edits are applied to the current preview without
    // reading the file again.
    fuelTypeEdit_ = new QLineEdit(toQString(initial.fuelType), this);
    fuelTypeEdit_->setObjectName(QStringLiteral("fuelTypeEdit"));

    auto makeLabel = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    foundLabel_ = makeLabel("foundLabel");
    toImportLabel_ = makeLabel("toImportLabel");
    duplicatesLabel_ = makeLabel("duplicatesLabel");
    rejectedLabel_ = makeLabel("rejectedLabel");
    conflictsLabel_ = makeLabel("conflictsLabel");
    // Column 0 is a checkbox that takes the file's version; columns 1 and 2 show the stored and
    // incoming summaries.
    conflictTable_ = new QTableWidget(0, 3, this);
    conflictTable_->setObjectName(QStringLiteral("conflictTable"));
    conflictTable_->setHorizontalHeaderLabels(
        {QStringLiteral("采用文件的"), QStringLiteral("记录本中的"), QStringLiteral("文件中的")});
    conflictTable_->verticalHeader()->hide();
    conflictTable_->setSelectionMode(QAbstractItemView::NoSelection);
    conflictTable_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    conflictTable_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    conflictTable_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    conflictTable_->setToolTip(
        QStringLiteral("同一次加油，记录本和文件中的数值不同。不勾选时保留记录本中的。"));
    conflictTable_->setVisible(false);
    // Only ticks in column 0 count. displayConflicts sets updating_ while it fills the table, so
    // its own setItem calls never reach conflictChosen.
    connect(conflictTable_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (updating_ || item->column() != 0) return;
        conflictChosen(item->row(), item->checkState() == Qt::Checked);
    });
    failureLabel_ = makeLabel("failureLabel");
    failureLabel_->setWordWrap(true);
    failureLabel_->setStyleSheet(QStringLiteral("color: #b00020;"));
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("readProgress"));
    progressBar_->setRange(0, kProgressSteps);
    progressBar_->setFormat(QStringLiteral("正在读取文件… %p%"));
    stopButton_ = new QPushButton(QStringLiteral("停止"), this);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressPollMs);
    // job_ is null once finish has run, and the timer is stopped at that point too.
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        if (job_) progressBar_->setValue(job_->progress.load());
    });
    details_ = new ImportDetailsModel(this);
    detailsList_ = new QListView(this);
    detailsList_->setObjectName(QStringLiteral("detailsList"));
    // Uniform heights let the view size a very long list without measuring each row.
    detailsList_->setUniformItemSizes(true);
    detailsList_->setModel(details_);
    detailsList_->setMinimumHeight(90);
    entries_ = new ImportEntriesModel(this);
    entriesTable_ = new QTableView(this);
    entriesTable_->setObjectName(QStringLiteral("entriesTable"));
    entriesTable_->setModel(entries_);
    entriesTable_->verticalHeader()->hide();
    entriesTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    entriesTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    entriesTable_->setWordWrap(false);
    entriesTable_->horizontalHeader()->setStretchLastSection(true);
    entriesTable_->setMinimumHeight(160);

    auto* form = new QFormLayout;
    // Kept so that display can hide or show the tank row.
    form_ = form;
    form->addRow(viewText(kPreviewFormat), formatBox_);
    form->addRow(QStringLiteral("油箱："), tankBox_);
    // The tank row stays hidden until a file reports tanks.
    form->setRowVisible(tankBox_, false);
    form->addRow(viewText(kPreviewDistanceUnit), distanceUnitBox_);
    form->addRow(viewText(kPreviewVolumeUnit), volumeUnitBox_);
    form->addRow(QString(), unitsNote_);
    form->addRow(viewText(kPreviewFuelType), fuelTypeEdit_);
    form->addRow(viewText(kPreviewFound), foundLabel_);
    form->addRow(viewText(kPreviewToImport), toImportLabel_);
    form->addRow(viewText(kPreviewDuplicates), duplicatesLabel_);
    form->addRow(viewText(kPreviewRejected), rejectedLabel_);
    form->addRow(viewText(kPreviewConflicts), conflictsLabel_);

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progressBar_, 1);
    progressRow->addWidget(stopButton_);

    auto* buttons = new QDialogButtonBox(this);
    importButton_ = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    importButton_->setObjectName(QStringLiteral("importButton"));
    // Stays off until displayCounts finds a preview that is ok and would change the log.
    importButton_->setEnabled(false);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Accept ends exec, and runImportPreviewDialog then reads settings() from the controls.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(progressRow);
    layout->addWidget(failureLabel_);
    layout->addWidget(conflictTable_, 1);
    layout->addWidget(new QLabel(QStringLiteral("将导入的记录（换算后，最多显示前 %1 条）：")
                                     .arg(static_cast<qulonglong>(kPreviewTableRows)),
                                 this));
    layout->addWidget(entriesTable_, 2);
    layout->addWidget(new QLabel(QStringLiteral("说明："), this));
    layout->addWidget(detailsList_, 1);
    layout->addWidget(buttons);
    resize(760, 640);
    failureLabel_->setVisible(false);

    connect(stopButton_, &QPushButton::clicked, this, &QtImportDialog::stopReading);
    // A new format reads the file again. recompute(true) also unpins the units, so the new reading
    // starts from the units the file names.
    connect(formatBox_, &QComboBox::currentIndexChanged, this, [this] { recompute(true); });
    // Picking a unit pins both units for later plans. Until then, start clears them so the planner
    // uses the file's units.
    auto unitsChanged = [this] {
        unitsChosen_ = true;
        recompute(false);
    };
    connect(distanceUnitBox_, &QComboBox::currentIndexChanged, this, unitsChanged);
    connect(volumeUnitBox_, &QComboBox::currentIndexChanged, this, unitsChanged);
    connect(fuelTypeEdit_, &QLineEdit::textChanged, this, &QtImportDialog::fuelTypeChanged);
    // Each tank has its own fuel unit: a new tank starts from the units the file names.
    connect(tankBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (updating_) return;
        unitsChosen_ = false;
        recompute(false);
    });

    // The first job reads the file with no format or units fixed, because formatChosen_ and
    // unitsChosen_ are both still false.
    start(true);
}

QtImportDialog::~QtImportDialog() {
    // A reading still running uses this dialog's file and log: stop it and wait for it.
    for (const auto& [thread, job] : running_) {
        job->stop = true;
        // Disconnecting first keeps the finished signal from calling finish on a dialog that is
        // being destroyed.
        thread->disconnect(this);
        thread->wait();
    }
}

// An empty box (index -1) maps to the first entry of its list; this happens for the format before
// the first preview and for another log. start then clears any format or units the user has not
// chosen. The tank is set only when the tank box has a current item, and it comes from that item's
// data.
ImportSettings QtImportDialog::settings() const {
    ImportSettings s;
    s.format = importFormats()[std::max(0, formatBox_->currentIndex())];
    s.distanceUnit = kDistanceUnits[std::max(0, distanceUnitBox_->currentIndex())];
    s.volumeUnit = kVolumeUnits[std::max(0, volumeUnitBox_->currentIndex())];
    s.fuelType = toGbk(fuelTypeEdit_->text());
    s.takeFromFile = takeFromFile_;
    if (tankBox_->currentIndex() >= 0) s.tank = tankBox_->currentData().toInt();
    return s;
}

// Ignored while display fills the controls. A format change pins the format and unpins the units.
void QtImportDialog::recompute(bool formatChanged) {
    if (updating_) return;
    if (formatChanged) {
        formatChosen_ = true;
        unitsChosen_ = false;
    }
    // Example: a unit change after a good reading gives start(false), which plans from source_.
    // The same change after a reading that was stopped, with source_ still null, reads the file
    // again.
    start(formatChanged || !source_);
}

// Reads the file (readFile) or plans again from the file read, away from the window; a
// job still running is told to stop, and its result is dropped.
void QtImportDialog::start(bool readFile) {
    if (job_) job_->stop = true;
    auto job = std::make_shared<Job>();
    job_ = job;
    ImportSettings s = settings();
    // Settings left unset let the reader and the planner take the format and units from the file.
    if (!formatChosen_) s.format.reset();
    if (!unitsChosen_) {
        s.distanceUnit.reset();
        s.volumeUnit.reset();
    }
    // Null tells the thread to read the file; otherwise the shared source of the last good reading
    // is planned again.
    std::shared_ptr<const ImportSource> source = readFile ? nullptr : source_;
    // The thread gets pointers to the bytes and the log, not copies. They stay valid because the
    // destructor waits for every running thread.
    const std::string* bytes = &fileBytes_;
    const std::vector<FuelRecord>* log = &log_;
    QThread* thread = QThread::create([bytes, log, source, s, job] {
        job->source = source ? source
                             : std::make_shared<const ImportSource>(
                                   readImportSource(*bytes, s.format, [&job](int thousandths) {
                                       job->progress = thousandths;
                                       return !job->stop.load();
                                   }));
        // A job that was told to stop skips planning.
        if (!job->stop) job->preview = planImport(*job->source, s, *log);
    });
    // running_ keeps each thread with its job, so the destructor can stop it and wait for it.
    thread->setParent(this);
    running_.emplace_back(thread, job);
    // finish runs on the dialog's thread because the connection's context is this. The lambda's
    // copy of job keeps the Job alive until finish runs.
    connect(thread, &QThread::finished, this, [this, thread, job] { finish(thread, job); });
    thread->start();
    showWorking(true);
}

// Removes the thread from running_ and schedules its deletion. Only the job still held in job_
// reaches the controls; a replaced job's result is thrown away.
void QtImportDialog::finish(QThread* thread, const std::shared_ptr<Job>& job) {
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [thread](const auto& running) { return running.first == thread; }),
                   running_.end());
    thread->deleteLater();
    if (job != job_) return;  // replaced by a later one
    job_.reset();
    showWorking(false);
    // A stop leaves source_ and preview_ as they were before this job.
    if (job->stop || job->source->cancelled) {
        failureLabel_->setText(QStringLiteral("已停止读取文件。选择格式可以重新读取。"));
        failureLabel_->setVisible(true);
        importButton_->setEnabled(false);
        // Emitted on the stopped path too, so anyone waiting for the reading to end is told.
        emit previewShown();
        return;
    }
    source_ = job->source;
    preview_ = std::move(job->preview);
    applyFuelType(preview_, settings());  // the box may have changed while the file was read
    display(preview_);
    emit previewShown();
}

// Only sets the flag. The thread sees it at its next progress callback or before planning, and
// finish then reports the stop.
void QtImportDialog::stopReading() {
    if (job_) job_->stop = true;
}

// Only the entries without a fuel type of their own change: the file is not read again.
void QtImportDialog::fuelTypeChanged() {
    if (updating_ || job_ || !source_) return;  // a running job applies the box when it ends
    applyFuelType(preview_, settings());
    displayCounts(preview_);
}

// Resets the bar to 0 either way, and shows the bar and the stop button only while working. Going
// idle leaves the import button for displayCounts or finish to set.
void QtImportDialog::showWorking(bool working) {
    progressBar_->setValue(0);
    progressBar_->setVisible(working);
    stopButton_->setVisible(working);
    if (working) {
        progressTimer_->start();
        importButton_->setEnabled(false);
    } else {
        progressTimer_->stop();
    }
}

// Filling the boxes fires their change signals. updating_ makes recompute and the tank handler
// ignore those signals, so showing a preview never starts another job.
void QtImportDialog::display(const ImportPreview& p) {
    updating_ = true;
    // Another log has no format of those to choose from: the box names it instead.
    formatBox_->setPlaceholderText(p.fromLog ? viewText(kLogFormatName) : QString());
    // For a preview from another log, the format box stays empty under its placeholder text.
    // Otherwise it shows the format the planner used.
    formatBox_->setCurrentIndex(p.fromLog ? -1 : indexOf(importFormats(), p.format));
    distanceUnitBox_->setCurrentIndex(indexOf(kDistanceUnits, p.distanceUnit));
    volumeUnitBox_->setCurrentIndex(indexOf(kVolumeUnits, p.volumeUnit));
    tankBox_->clear();
    for (const SourceTank& tank : p.tanks)
        tankBox_->addItem(QStringLiteral("%1 号油箱（%2 条）").arg(tank.number).arg(tank.rows), tank.number);
    // findData gives -1 when p.tank is not listed. No tank is then current, and settings() leaves
    // the tank unset.
    tankBox_->setCurrentIndex(tankBox_->findData(p.tank));
    // A single tank is listed but cannot be changed.
    tankBox_->setEnabled(p.tanks.size() > 1);
    form_->setRowVisible(tankBox_, !p.tanks.empty());
    updating_ = false;

    unitsNote_->setText(viewText(p.unitsFromFile ? kUnitsFromFile : kUnitsAssumed));
    failureLabel_->setText(toQString(p.failure));
    // The failure text is set every time but shown only when the preview is not ok.
    failureLabel_->setVisible(!p.ok());
    foundLabel_->setText(count(p.found));
    duplicatesLabel_->setText(count(p.duplicates));
    rejectedLabel_->setText(count(static_cast<int>(p.rejected.size())));
    details_->setRejected(p.rejected);
    // Another log's values are taken as stored: there is no format or unit to choose.
    formatBox_->setEnabled(!p.fromLog);
    distanceUnitBox_->setEnabled(!p.fromLog);
    volumeUnitBox_->setEnabled(!p.fromLog);
    fuelTypeEdit_->setEnabled(!p.fromLog);
    if (p.fromLog)
        unitsNote_->setText(viewText(kLogFormatName) +
                            (p.damaged ? QStringLiteral("：") + viewText(kLogDamagedWarning) : QString()));
    unitsNote_->setStyleSheet(p.damaged ? QStringLiteral("color: #b00020;") : QString());
    // Conflicts come before counts, and both read the same preview.
    displayConflicts(p);
    displayCounts(p);
}

// Rebuilds the conflict table from p, with each box starting from that conflict's takeFile.
void QtImportDialog::displayConflicts(const ImportPreview& p) {
    updating_ = true;
    // Items from an earlier preview are cleared, and the row count then follows p.conflicts.
    conflictTable_->clearContents();
    conflictTable_->setRowCount(static_cast<int>(p.conflicts.size()));
    for (int row = 0; row < conflictTable_->rowCount(); ++row) {
        const ImportConflict& c = p.conflicts[static_cast<std::size_t>(row)];
        auto* choice = new QTableWidgetItem;
        choice->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        choice->setCheckState(c.takeFile ? Qt::Checked : Qt::Unchecked);
        conflictTable_->setItem(row, 0, choice);
        for (int column : {1, 2}) {
            // Column 1 summarizes the fill stored in the log and column 2 the file's one. The
            // tooltip repeats the text for a cell too narrow to show it whole.
            auto* item = new QTableWidgetItem(toQString(fillSummary(column == 1 ? c.stored : c.incoming)));
            item->setFlags(Qt::ItemIsEnabled);
            item->setToolTip(item->text());
            conflictTable_->setItem(row, column, item);
        }
    }
    conflictTable_->setVisible(!p.conflicts.empty());
    // Both versions whole, side by side.
    if (!p.conflicts.empty() && width() < kWidthWithConflicts) resize(kWidthWithConflicts, height());
    updating_ = false;
    conflictsLabel_->setText(count(static_cast<int>(p.conflicts.size())));
}

// Records the tick in two places. preview_ holds it for this preview. takeFromFile_, keyed by the
// incoming entry's index, goes into settings(), so later plans and the confirmed import keep the
// choice.
void QtImportDialog::conflictChosen(int row, bool takeFile) {
    if (row < 0 || row >= static_cast<int>(preview_.conflicts.size())) return;
    ImportConflict& conflict = preview_.conflicts[static_cast<std::size_t>(row)];
    conflict.takeFile = takeFile;
    if (takeFile) {
        takeFromFile_.insert(conflict.incomingIndex);
    } else {
        takeFromFile_.erase(conflict.incomingIndex);
    }
    // Nothing is planned again: displayCounts refreshes from preview_, where only this conflict's
    // flag has changed.
    displayCounts(preview_);
}

// What a new fuel type can change: the entries to import and the warnings.
void QtImportDialog::displayCounts(const ImportPreview& p) {
    // Import needs a preview that is ok and changes the log, and no running job, since that job
    // would replace this preview.
    toImportLabel_->setText(count(static_cast<int>(p.toImport.size())));
    entries_->setEntries(p.toImport);
    entriesTable_->resizeColumnsToContents();
    details_->setWarnings(p.warnings);
    importButton_->setEnabled(p.ok() && p.changesLog() && !job_);
}

QString importCommandText() { return QStringLiteral("导入…"); }
QString exportCommandText() { return QStringLiteral("导出…"); }
// The filters are separated by ;; and the file chooser lists them in this order.
QString importFileFilter() {
    return QStringLiteral(
        "CSV、工作簿与记录本 (*.csv *.txt *.xls *.xlsx *.mdb);;CSV (*.csv *.txt);;工作簿 (*.xls "
        "*.xlsx);;Tankora 记录本 (*.mdb);;所有文件 (*)");
}
QString exportFileFilter() { return QStringLiteral("CSV (*.csv);;工作簿 (*.xlsx)"); }
QString exportFileName() { return QStringLiteral("tankora.csv"); }

// The bytes and the log are copied into the dialog, and only the file's name, without its path,
// goes into the title. When the dialog goes out of scope, its destructor stops and waits for any
// thread still reading.
std::optional<ImportSettings> runImportPreviewDialog(QWidget* parent, const std::string& filePath,
                                                     const std::string& fileBytes,
                                                     const std::vector<FuelRecord>& log,
                                                     const ImportSettings& initial) {
    QtImportDialog dialog(QFileInfo(pathToQString(filePath)).fileName(), fileBytes, log, initial, parent);
    // Cancel, Escape or the close box returns nothing. Accepting returns the controls' settings,
    // including the ticked conflicts.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.settings();
}

}  // namespace tankora
