// The import preview: what a file would add to the log, with the format, the tank, the
// units and the fuel type for entries without one open to change, the first entries as
// they will be stored, and the conflicts with both versions, each with a box to take the
// file's. Nothing is written here; the caller imports with the settings confirmed.
//
// The file is read away from the window's thread, with a progress bar and a stop
// button, so a large file never freezes the window; a new fuel type is applied to the
// preview at hand, without reading the file again.
#pragma once

#include <QDialog>
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "exchange/log_import.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QTableView;
class QThread;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tankora {

class ImportDetailsModel;
class ImportEntriesModel;

class QtImportDialog : public QDialog {
    Q_OBJECT

public:
    QtImportDialog(const QString& fileName, std::string fileBytes, std::vector<FuelRecord> log,
                   const ImportSettings& initial, QWidget* parent = nullptr);
    ~QtImportDialog() override;

    // What the controls say now.
    ImportSettings settings() const;
    const ImportPreview& preview() const { return preview_; }
    // Whether the file is being read or the preview worked out.
    bool isWorking() const { return job_ != nullptr; }

signals:
    // A preview (or the news that reading stopped) has reached the controls.
    void previewShown();

private:
    // One reading or planning on a thread of its own, told to stop when it is replaced.
    struct Job {
        std::atomic<int> progress{0};  // thousandths
        std::atomic<bool> stop{false};
        // Written by the thread, read once it has finished.
        std::shared_ptr<const ImportSource> source;
        ImportPreview preview;
    };

    // Works the preview out again from the controls: reads the file again when the
    // format changed (a new format starts from the units its file names), else plans
    // again from the file read.
    void recompute(bool formatChanged);
    void start(bool readFile);
    void finish(QThread* thread, const std::shared_ptr<Job>& job);
    void stopReading();
    void fuelTypeChanged();
    void showWorking(bool working);
    void display(const ImportPreview& preview);
    void displayCounts(const ImportPreview& preview);
    void displayConflicts(const ImportPreview& preview);
    void conflictChosen(int row, bool takeFile);

    std::string fileBytes_;
    std::vector<FuelRecord> log_;
    std::shared_ptr<const ImportSource> source_;
    ImportPreview preview_;
    bool formatChosen_ = false;
    bool unitsChosen_ = false;
    bool updating_ = false;
    std::set<std::size_t> takeFromFile_;  // the conflicts ticked, by their incoming entry
    std::shared_ptr<Job> job_;            // the one whose result will be shown
    std::vector<std::pair<QThread*, std::shared_ptr<Job>>> running_;  // every job still running

    QComboBox* formatBox_;
    QComboBox* distanceUnitBox_;
    QComboBox* volumeUnitBox_;
    QComboBox* tankBox_;
    QFormLayout* form_ = nullptr;  // to show the tank row only for a file with tanks
    QLabel* unitsNote_;
    QLineEdit* fuelTypeEdit_;
    QLabel* foundLabel_;
    QLabel* toImportLabel_;
    QLabel* duplicatesLabel_;
    QLabel* rejectedLabel_;
    QLabel* conflictsLabel_;
    QTableWidget* conflictTable_;
    QLabel* failureLabel_;
    QProgressBar* progressBar_;
    QPushButton* stopButton_;
    QTimer* progressTimer_;
    QListView* detailsList_;
    ImportDetailsModel* details_;
    QTableView* entriesTable_;
    ImportEntriesModel* entries_;
    QPushButton* importButton_;
};

// The texts of the main window's import and export commands and their file choosers.
QString importCommandText();  // 导入…
QString exportCommandText();  // 导出…
QString importFileFilter();
QString exportFileFilter();
QString exportFileName();  // suggested name of a new export

// Shows the dialog modally over `parent`; the settings confirmed, or nothing.
std::optional<ImportSettings> runImportPreviewDialog(QWidget* parent, const std::string& filePath,
                                                     const std::string& fileBytes,
                                                     const std::vector<FuelRecord>& log,
                                                     const ImportSettings& initial);

}  // namespace tankora
