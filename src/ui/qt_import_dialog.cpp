#include "ui/qt_import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/exchange_texts.h"
#include "text/value_text.h"
#include "ui/gbk_qt.h"

namespace tankora {
namespace {

constexpr DistanceUnit kDistanceUnits[] = {DistanceUnit::Kilometres, DistanceUnit::Miles};
constexpr VolumeUnit kVolumeUnits[] = {VolumeUnit::Litres, VolumeUnit::UsGallons, VolumeUnit::UkGallons};
constexpr MissedFillChoice kMissedChoices[] = {MissedFillChoice::KeepAsRecorded,
                                               MissedFillChoice::NotFullAfterMissed};

QString viewText(std::string_view gbk) { return toQString(std::string(gbk)); }

template <typename Value, std::size_t N>
int indexOf(const Value (&values)[N], Value value) {
    for (std::size_t i = 0; i < N; ++i)
        if (values[i] == value) return static_cast<int>(i);
    return 0;
}

QString count(int n) { return toQString(numberToText(static_cast<std::int32_t>(n))) + QStringLiteral(" 条"); }

}  // namespace

QtImportDialog::QtImportDialog(const QString& fileName, std::string fileBytes, std::vector<FuelRecord> log,
                               const ImportSettings& initial, QWidget* parent)
    : QDialog(parent), fileBytes_(std::move(fileBytes)), log_(std::move(log)) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("导入 - ") + fileName);
    setModal(true);

    formatBox_ = new QComboBox(this);
    formatBox_->setObjectName(QStringLiteral("formatBox"));
    for (ImportFormat format : kAllImportFormats) formatBox_->addItem(viewText(formatName(format)));
    distanceUnitBox_ = new QComboBox(this);
    distanceUnitBox_->setObjectName(QStringLiteral("distanceUnitBox"));
    for (DistanceUnit unit : kDistanceUnits) distanceUnitBox_->addItem(viewText(distanceUnitName(unit)));
    volumeUnitBox_ = new QComboBox(this);
    volumeUnitBox_->setObjectName(QStringLiteral("volumeUnitBox"));
    for (VolumeUnit unit : kVolumeUnits) volumeUnitBox_->addItem(viewText(volumeUnitName(unit)));
    unitsNote_ = new QLabel(this);
    unitsNote_->setObjectName(QStringLiteral("unitsNote"));
    fuelTypeEdit_ = new QLineEdit(toQString(initial.fuelType), this);
    fuelTypeEdit_->setObjectName(QStringLiteral("fuelTypeEdit"));
    missedFillsBox_ = new QComboBox(this);
    missedFillsBox_->setObjectName(QStringLiteral("missedFillsBox"));
    missedFillsBox_->addItem(viewText(kMissedChoiceKeep));
    missedFillsBox_->addItem(viewText(kMissedChoiceNotFull));
    missedFillsBox_->setCurrentIndex(indexOf(kMissedChoices, initial.missedFills));
    missedFillsBox_->setToolTip(QStringLiteral(
        "记录本没有“漏记”这一项。保留加满标记时，漏记之前一段的油耗估计偏低；"
        "按未加满导入时，这一段不再给出估计。"));

    auto makeLabel = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    foundLabel_ = makeLabel("foundLabel");
    toImportLabel_ = makeLabel("toImportLabel");
    duplicatesLabel_ = makeLabel("duplicatesLabel");
    rejectedLabel_ = makeLabel("rejectedLabel");
    failureLabel_ = makeLabel("failureLabel");
    failureLabel_->setWordWrap(true);
    failureLabel_->setStyleSheet(QStringLiteral("color: #b00020;"));
    detailsList_ = new QListWidget(this);
    detailsList_->setObjectName(QStringLiteral("detailsList"));
    detailsList_->setMinimumHeight(120);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("格式："), formatBox_);
    form->addRow(QStringLiteral("距离单位："), distanceUnitBox_);
    form->addRow(QStringLiteral("油量单位："), volumeUnitBox_);
    form->addRow(QString(), unitsNote_);
    form->addRow(QStringLiteral("没有燃油类型的记录："), fuelTypeEdit_);
    form->addRow(QStringLiteral("漏记的加油："), missedFillsBox_);
    form->addRow(QStringLiteral("找到："), foundLabel_);
    form->addRow(QStringLiteral("将导入："), toImportLabel_);
    form->addRow(QStringLiteral("重复（跳过）："), duplicatesLabel_);
    form->addRow(QStringLiteral("无法读取的行："), rejectedLabel_);

    auto* buttons = new QDialogButtonBox(this);
    importButton_ = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    importButton_->setObjectName(QStringLiteral("importButton"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(failureLabel_);
    layout->addWidget(new QLabel(QStringLiteral("说明："), this));
    layout->addWidget(detailsList_);
    layout->addWidget(buttons);
    resize(520, 480);

    ImportSettings first = initial;
    first.format.reset();
    first.distanceUnit.reset();
    first.volumeUnit.reset();
    preview_ = previewImport(fileBytes_, first, log_);
    display(preview_);

    connect(formatBox_, &QComboBox::currentIndexChanged, this, [this] { recompute(true); });
    auto unitsChanged = [this] {
        unitsChosen_ = true;
        recompute(false);
    };
    connect(distanceUnitBox_, &QComboBox::currentIndexChanged, this, unitsChanged);
    connect(volumeUnitBox_, &QComboBox::currentIndexChanged, this, unitsChanged);
    connect(fuelTypeEdit_, &QLineEdit::textChanged, this, [this] { recompute(false); });
    connect(missedFillsBox_, &QComboBox::currentIndexChanged, this, [this] { recompute(false); });
}

ImportSettings QtImportDialog::settings() const {
    ImportSettings s;
    s.format = kAllImportFormats[std::max(0, formatBox_->currentIndex())];
    s.distanceUnit = kDistanceUnits[std::max(0, distanceUnitBox_->currentIndex())];
    s.volumeUnit = kVolumeUnits[std::max(0, volumeUnitBox_->currentIndex())];
    s.fuelType = toGbk(fuelTypeEdit_->text());
    s.missedFills = kMissedChoices[std::max(0, missedFillsBox_->currentIndex())];
    return s;
}

void QtImportDialog::recompute(bool formatChanged) {
    if (updating_) return;
    ImportSettings s = settings();
    if (formatChanged) unitsChosen_ = false;
    if (!unitsChosen_) {
        s.distanceUnit.reset();
        s.volumeUnit.reset();
    }
    preview_ = previewImport(fileBytes_, s, log_);
    display(preview_);
}

void QtImportDialog::display(const ImportPreview& p) {
    updating_ = true;
    formatBox_->setCurrentIndex(indexOf(kAllImportFormats, p.format));
    distanceUnitBox_->setCurrentIndex(indexOf(kDistanceUnits, p.distanceUnit));
    volumeUnitBox_->setCurrentIndex(indexOf(kVolumeUnits, p.volumeUnit));
    updating_ = false;

    unitsNote_->setText(viewText(p.unitsFromFile ? kUnitsFromFile : kUnitsAssumed));
    missedFillsBox_->setEnabled(p.missedFills > 0);
    failureLabel_->setText(toQString(p.failure));
    failureLabel_->setVisible(!p.ok());
    foundLabel_->setText(count(p.found));
    toImportLabel_->setText(count(static_cast<int>(p.toImport.size())));
    duplicatesLabel_->setText(count(p.duplicates));
    rejectedLabel_->setText(count(static_cast<int>(p.rejected.size())));
    detailsList_->clear();
    for (const RejectedRow& row : p.rejected) {
        detailsList_->addItem(toQString(std::string(kPreviewLine) + numberToText(row.line) +
                                        std::string(kPreviewLineEnd) + row.reason));
    }
    for (const std::string& warning : p.warnings) detailsList_->addItem(toQString(warning));
    importButton_->setEnabled(p.ok() && !p.toImport.empty());
}

QString importCommandText() { return QStringLiteral("导入…"); }
QString exportCommandText() { return QStringLiteral("导出…"); }
QString importFileFilter() { return QStringLiteral("CSV (*.csv *.txt);;所有文件 (*)"); }
QString exportFileFilter() { return QStringLiteral("CSV (*.csv)"); }
QString exportFileName() { return QStringLiteral("tankora.csv"); }

std::optional<ImportSettings> runImportPreviewDialog(QWidget* parent, const std::string& filePath,
                                                     const std::string& fileBytes, const std::vector<FuelRecord>& log,
                                                     const ImportSettings& initial) {
    QtImportDialog dialog(QFileInfo(pathToQString(filePath)).fileName(), fileBytes, log, initial, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.settings();
}

}  // namespace tankora
