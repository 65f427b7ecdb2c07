// The import preview: what a file would add to the log, with the format, the units, the
// fuel type for entries without one and the missed-fill choice open to change. Nothing
// is written here; the caller imports with the settings confirmed.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "exchange/log_import.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tankora {

class QtImportDialog : public QDialog {
    Q_OBJECT

public:
    QtImportDialog(const QString& fileName, std::string fileBytes, std::vector<FuelRecord> log,
                   const ImportSettings& initial, QWidget* parent = nullptr);

    // What the controls say now.
    ImportSettings settings() const;
    const ImportPreview& preview() const { return preview_; }

private:
    // Works the preview out again from the controls; a new format starts from the units
    // its file names.
    void recompute(bool formatChanged);
    void display(const ImportPreview& preview);

    std::string fileBytes_;
    std::vector<FuelRecord> log_;
    ImportPreview preview_;
    bool unitsChosen_ = false;
    bool updating_ = false;

    QComboBox* formatBox_;
    QComboBox* distanceUnitBox_;
    QComboBox* volumeUnitBox_;
    QLabel* unitsNote_;
    QLineEdit* fuelTypeEdit_;
    QComboBox* missedFillsBox_;
    QLabel* foundLabel_;
    QLabel* toImportLabel_;
    QLabel* duplicatesLabel_;
    QLabel* rejectedLabel_;
    QLabel* failureLabel_;
    QListWidget* detailsList_;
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
                                                     const std::string& fileBytes, const std::vector<FuelRecord>& log,
                                                     const ImportSettings& initial);

}  // namespace tankora
