// The import preview dialog on the offscreen platform: what it shows of a file, and the
// settings it hands back as the user changes them.
#include "ui/qt_import_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <memory>

#include "store/log_file_format.h"
#include "support/temp_folder.h"
#include "text/byte_text.h"
#include "text/date_text.h"
#include "text/number_text.h"
#include "ui/gbk_qt.h"

namespace tankora {
namespace {

std::string fixture(const std::string& name) {
    return testing::readFileBytes(std::string(TANKORA_TEST_DATA) + "/exchange/" + name);
}

template <typename Widget>
Widget& child(QWidget& parent, const char* name) {
    auto* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) throw std::runtime_error(std::string("no child ") + name);
    return *widget;
}

QString labelText(QWidget& dialog, const char* name) { return child<QLabel>(dialog, name).text(); }

// The file is read on a thread of its own: lets the window's events run until the preview
// has been shown.
void waitForPreview(QtImportDialog& dialog) {
    QElapsedTimer clock;
    clock.start();
    while (dialog.isWorking() && clock.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(dialog.isWorking());
}

QStringList detailLines(QWidget& dialog) {
    const QAbstractItemModel* model = child<QListView>(dialog, "detailsList").model();
    QStringList lines;
    for (int row = 0; row < model->rowCount(); ++row) lines << model->index(row, 0).data().toString();
    return lines;
}

TEST(ImportDialog, ShowsTheCountsRejectedRowsAndWarningsOfTheFile) {
    ImportSettings initial;
    initial.fuelType = toGbk(QStringLiteral("95号"));
    QtImportDialog dialog(QStringLiteral("sheet_gbk.csv"), fixture("sheet_gbk.csv"), {}, initial);
    waitForPreview(dialog);
    EXPECT_EQ(child<QComboBox>(dialog, "formatBox").currentText(), QStringLiteral("手工表格"));
    EXPECT_EQ(child<QComboBox>(dialog, "distanceUnitBox").currentText(), QStringLiteral("公里"));
    EXPECT_EQ(child<QComboBox>(dialog, "volumeUnitBox").currentText(), QStringLiteral("升"));
    EXPECT_EQ(labelText(dialog, "unitsNote"), QStringLiteral("（推定，可更改）"));
    EXPECT_EQ(child<QLineEdit>(dialog, "fuelTypeEdit").text(), QStringLiteral("95号"));
    EXPECT_EQ(labelText(dialog, "foundLabel"), QStringLiteral("4 条"));
    EXPECT_EQ(labelText(dialog, "toImportLabel"), QStringLiteral("3 条"));
    EXPECT_EQ(labelText(dialog, "duplicatesLabel"), QStringLiteral("0 条"));
    EXPECT_EQ(labelText(dialog, "rejectedLabel"), QStringLiteral("1 条"));
    EXPECT_EQ(detailLines(dialog), QStringList{QStringLiteral("第 4 行：加油量无法读取（abc）")});
    EXPECT_FALSE(child<QProgressBar>(dialog, "readProgress").isVisibleTo(&dialog));
    EXPECT_TRUE(child<QPushButton>(dialog, "importButton").isEnabled());
    EXPECT_EQ(dialog.preview().toImport.at(0).fuelType, initial.fuelType);
}

// Each conflict shows both versions with a box to take the file's; a ticked box is in the
// settings handed back, and is alone enough to import.
TEST(ImportDialog, ListsTheConflictsAndHandsBackTheOnesTicked) {
    const std::string file =
        "date,odometer,litres,amount,full\n"
        "2024-01-08,1400,36,288,1\n"
        "2024-01-20,1900,30,240,1\n";
    FuelRecord stored;
    stored.date = dateFromFields({2024, 1, 8, 9, 30, 0}).value();
    stored.odometer = 1400;
    stored.litres = 35;
    stored.amount = 280;
    stored.fullTank = true;
    FuelRecord same = stored;
    same.date = dateFromFields({2024, 1, 20, 0, 0, 0}).value();
    same.odometer = 1900;
    same.litres = 30;
    same.amount = 240;
    QtImportDialog dialog(QStringLiteral("sheet.csv"), file, {stored, same}, {});
    waitForPreview(dialog);
    EXPECT_EQ(labelText(dialog, "conflictsLabel"), QStringLiteral("1 条"));
    EXPECT_EQ(labelText(dialog, "duplicatesLabel"), QStringLiteral("1 条"));
    auto& table = child<QTableWidget>(dialog, "conflictTable");
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_TRUE(table.isVisibleTo(&dialog));
    EXPECT_TRUE(table.item(0, 1)->text().contains(QStringLiteral("35 升 280 元")));
    EXPECT_TRUE(table.item(0, 2)->text().contains(QStringLiteral("36 升 288 元")));
    EXPECT_EQ(table.item(0, 0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(child<QPushButton>(dialog, "importButton").isEnabled()) << "nothing would change";

    table.item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(child<QPushButton>(dialog, "importButton").isEnabled());
    const ImportSettings chosen = dialog.settings();
    EXPECT_EQ(chosen.takeFromFile, std::set<std::size_t>{dialog.preview().conflicts[0].incomingIndex});
    EXPECT_EQ(previewImport(file, chosen, {stored, same}).replacing(), 1);
    table.item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(dialog.settings().takeFromFile.empty());
}

// Another log: no format or units to choose, and told when it needs a repair.
TEST(ImportDialog, AnotherLogShowsNoFormatToChooseAndSaysWhenItIsDamaged) {
    std::string log(emptyLogTemplate());
    log += std::string(30, '\x01');  // a torn tail
    QtImportDialog dialog(QStringLiteral("car.mdb"), log, {}, {});
    waitForPreview(dialog);
    EXPECT_FALSE(child<QComboBox>(dialog, "formatBox").isEnabled());
    EXPECT_FALSE(child<QComboBox>(dialog, "volumeUnitBox").isEnabled());
    EXPECT_TRUE(
        labelText(dialog, "unitsNote").startsWith(QStringLiteral("Tankora 记录本：这个记录本需要修复")));
    EXPECT_TRUE(dialog.preview().damaged);
}

TEST(ImportDialog, ChangesReachThePreviewAndTheSettings) {
    QtImportDialog dialog(QStringLiteral("fuelio.csv"), fixture("fuelio_sync.csv"), {}, {});
    waitForPreview(dialog);
    EXPECT_EQ(child<QComboBox>(dialog, "distanceUnitBox").currentText(), QStringLiteral("英里"));
    EXPECT_EQ(labelText(dialog, "unitsNote"), QStringLiteral("（文件中注明）"));
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("missedFillsBox")),
              nullptr);                        // the mark is always kept
    EXPECT_EQ(detailLines(dialog).size(), 2);  // the rejected row and the missed fill
    EXPECT_EQ(dialog.preview().toImport.at(2).consumptionEstimate, kMissedFillMark);

    // The table shows the entries as they will be stored, and follows a change of units.
    const auto& table = child<QTableView>(dialog, "entriesTable");
    const QAbstractItemModel& rows = *table.model();
    EXPECT_EQ(rows.rowCount(), static_cast<int>(dialog.preview().toImport.size()));
    EXPECT_EQ(rows.headerData(1, Qt::Horizontal).toString(), QStringLiteral("里程表读数（公里）"));
    EXPECT_EQ(rows.headerData(7, Qt::Horizontal).toString(), QStringLiteral("漏记"));
    const QString milesInKm = rows.index(0, 1).data().toString();
    EXPECT_EQ(milesInKm, toQString(numberToText(dialog.preview().toImport.at(0).odometer)));
    EXPECT_EQ(rows.index(2, 7).data().toString(), QStringLiteral("是"));
    EXPECT_EQ(rows.index(1, 7).data().toString(), QStringLiteral("否"));

    child<QComboBox>(dialog, "distanceUnitBox").setCurrentIndex(0);  // kilometres after all
    waitForPreview(dialog);
    EXPECT_EQ(dialog.preview().toImport.at(0).odometer, 10000.0);
    EXPECT_EQ(rows.index(0, 1).data().toString(), QStringLiteral("10000"));
    EXPECT_NE(rows.index(0, 1).data().toString(), milesInKm);
    // A new fuel type is applied at once, with no reading.
    child<QLineEdit>(dialog, "fuelTypeEdit").setText(QStringLiteral("柴油"));
    EXPECT_FALSE(dialog.isWorking());
    EXPECT_EQ(dialog.preview().toImport.at(0).fuelType, toGbk(QStringLiteral("柴油")));

    const ImportSettings settings = dialog.settings();
    EXPECT_EQ(settings.format, ImportFormat::Fuelio);
    EXPECT_EQ(settings.distanceUnit, DistanceUnit::Kilometres);
    EXPECT_EQ(settings.volumeUnit, VolumeUnit::UsGallons);
    EXPECT_EQ(settings.fuelType, toGbk(QStringLiteral("柴油")));
}

// A car with two fuels: the tank with the most rows first, the other one chosen in the
// box, each in its own fuel unit.
TEST(ImportDialog, ATankIsChosenForACarWithTwoFuels) {
    QtImportDialog dialog(QStringLiteral("vehicle-1-sync.csv"),
                          fixture("real/fuelio_pignatta_vehicle-1-sync.csv"), {}, {});
    waitForPreview(dialog);
    auto& tanks = child<QComboBox>(dialog, "tankBox");
    EXPECT_TRUE(tanks.isEnabled());
    EXPECT_FALSE(tanks.isHidden());
    ASSERT_EQ(tanks.count(), 2);
    EXPECT_EQ(tanks.currentData().toInt(), 1);
    EXPECT_EQ(dialog.preview().toImport.size(), 349u);
    EXPECT_TRUE(detailLines(dialog).contains(QStringLiteral("燃料以千克计，数量存入加油量（升）一栏")));
    tanks.setCurrentIndex(1);
    waitForPreview(dialog);
    EXPECT_EQ(dialog.settings().tank, 2);
    EXPECT_EQ(dialog.preview().toImport.size(), 48u);
    EXPECT_EQ(dialog.preview().volumeUnit, VolumeUnit::Litres);
    EXPECT_EQ(child<QComboBox>(dialog, "tankBox").currentData().toInt(), 2);
    EXPECT_TRUE(child<QPushButton>(dialog, "importButton").isEnabled());

    // A file without tanks has no tank row at all.
    QtImportDialog sheet(QStringLiteral("sheet_gbk.csv"), fixture("sheet_gbk.csv"), {}, {});
    waitForPreview(sheet);
    EXPECT_FALSE(child<QComboBox>(sheet, "tankBox").isEnabled());
    EXPECT_TRUE(child<QComboBox>(sheet, "tankBox").isHidden());
}

TEST(ImportDialog, AFileOfNoKnownKindCannotBeImported) {
    QtImportDialog dialog(QStringLiteral("x.csv"), fixture("not_a_log.csv"), {}, {});
    waitForPreview(dialog);
    EXPECT_FALSE(child<QPushButton>(dialog, "importButton").isEnabled());
    EXPECT_FALSE(labelText(dialog, "failureLabel").isEmpty());
    // Another format chosen by hand is tried, and refused for the columns it lacks.
    auto& formats = child<QComboBox>(dialog, "formatBox");
    formats.setCurrentIndex(formats.findText(QStringLiteral("Spritmonitor 加油记录")));
    waitForPreview(dialog);
    EXPECT_FALSE(child<QPushButton>(dialog, "importButton").isEnabled());
}

TEST(ImportDialog, ConfirmedOrCancelled) {
    for (const char* button : {"importButton", "cancelButton"}) {
        QWidget parent;
        QTimer::singleShot(0, [&] {
            auto* dialog = parent.findChild<QtImportDialog*>(QStringLiteral("importDialog"));
            ASSERT_NE(dialog, nullptr);
            waitForPreview(*dialog);
            child<QPushButton>(*dialog, button).click();
        });
        const std::optional<ImportSettings> chosen =
            runImportPreviewDialog(&parent, "/tmp/spritmonitor.csv", fixture("spritmonitor.csv"), {}, {});
        EXPECT_EQ(chosen.has_value(), std::string(button) == "importButton");
        if (chosen) {
            EXPECT_EQ(chosen->format, ImportFormat::Spritmonitor);
        }
    }
}

// A file of many rows: the window answers while it is read, shows how far the reading
// has come, and stops when asked.
std::string largeSheet(int rows) {
    std::string file = "date,odometer,litres,amount\n";
    for (int i = 0; i < rows; ++i) file += "2024-01-01 08:00," + numberToText(1000.0 + i) + ",30,240\n";
    return file;
}

TEST(ImportDialog, ALargeFileIsReadAwayFromTheWindowAndCanBeStopped) {
    QtImportDialog dialog(QStringLiteral("large.csv"), largeSheet(200'000), {}, {});
    EXPECT_TRUE(dialog.isWorking());
    EXPECT_TRUE(child<QProgressBar>(dialog, "readProgress").isVisibleTo(&dialog));
    EXPECT_FALSE(child<QPushButton>(dialog, "importButton").isEnabled());
    child<QPushButton>(dialog, "stopButton").click();
    waitForPreview(dialog);
    EXPECT_FALSE(child<QPushButton>(dialog, "importButton").isEnabled());
    EXPECT_FALSE(labelText(dialog, "failureLabel").isEmpty());
    EXPECT_FALSE(child<QProgressBar>(dialog, "readProgress").isVisibleTo(&dialog));
    // Choosing the format reads the file again, to the end.
    auto& formats = child<QComboBox>(dialog, "formatBox");
    formats.setCurrentIndex(formats.findText(QStringLiteral("手工表格")));
    waitForPreview(dialog);
    EXPECT_EQ(dialog.preview().toImport.size(), 200'000u);
    EXPECT_TRUE(child<QPushButton>(dialog, "importButton").isEnabled());
    EXPECT_EQ(child<QTableView>(dialog, "entriesTable").model()->rowCount(), 200);  // the first 200 only
}

TEST(ImportDialog, ClosedWhileTheFileIsReadStopsTheReading) {
    auto dialog = std::make_unique<QtImportDialog>(QStringLiteral("large.csv"), largeSheet(200'000),
                                                   std::vector<FuelRecord>{}, ImportSettings{});
    EXPECT_TRUE(dialog->isWorking());
    dialog.reset();  // waits for the reading thread, which stops at once
}

}  // namespace
}  // namespace tankora
