// The real list after the commands: the saved entry's row, or the row that took a deleted
// one's place, is selected, in view and current, so the next key acts on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <string>
#include <vector>

#include "entry/entry_commands.h"
#include "entry/entry_fixture.h"
#include "log/log_refresh.h"
#include "log/test_log_file.h"
#include "support/fake_toolkit.h"
#include "ui/qt_main_window.h"
#include "window_checks.h"

namespace tankora {
namespace {

constexpr int kEntries = 60;  // more than the list shows at once

// The list's keys and buttons carry out the commands on the log, as in the program.
class CommandEvents : public testing::IgnoredMainWindowEvents {
public:
    EntryContext* context = nullptr;
    void addClicked(MainWindowView&) override { addEntry(*context); }
    void modifyClicked(MainWindowView&) override { modifyEntry(*context); }
    void deleteClicked(MainWindowView&) override { deleteEntry(*context); }
};

class MainListSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.context = &context;
        std::vector<FuelRecord> entries;
        for (int i = 0; i < kEntries; ++i)
            entries.push_back(testing::entry(testing::kMarch7 + i, 1000 + 100 * i, 8, 60));
        log.add(entries);
        window.open();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        refreshLog(path, store, window.view(), toolkit);
        table = testing::findControl<QTableView>(window, "超级列表框1");
        table->setFocus();
    }
    // The dialog, played by the fake toolkit: the odometer typed, then OK.
    void answerDialogWithOdometer(const std::string& odometer) {
        toolkit.script = [odometer](testing::FakeEntryDialog& dialog, EntryDialogEvents& dialogEvents) {
            dialog.edit(EntryBox::Odometer).setText(odometer);
            dialog.edit(EntryBox::Litres).setText("8");
            dialog.edit(EntryBox::Amount).setText("60");
            dialogEvents.okClicked(dialog);
        };
    }
    int selectedRow() { return window.view().logList().selectedRow(); }
    std::string selectedOdometer() { return window.view().logList().cellText(selectedRow(), 2); }
    bool selectedRowInView() {
        const QRect row = table->visualRect(table->model()->index(selectedRow(), 0));
        return table->viewport()->rect().contains(row);
    }
    std::vector<double> storedOdometers() const {
        std::vector<double> readings;
        for (const FuelRecord& r : log.records()) readings.push_back(r.odometer);
        return readings;
    }

    testing::TestLogFile log;
    std::string path = log.path();
    FuelLogStore store;
    testing::FakeSettings settings;
    testing::FakeToolkit toolkit;
    CommandEvents events;
    QtMainWindow window{events};
    EntryMode entryMode;
    EntryContext context{entryMode, path, store, settings, toolkit, window.view()};
    QTableView* table = nullptr;
};

const std::string kKm = "\xb9\xab\xc0\xef";  // 公里

TEST_F(MainListSelectionTest, AfterAnAddTheNewRowIsSelectedInViewAndDeleteTakesIt) {
    answerDialogWithOdometer("99999");
    QTest::keyClick(table, Qt::Key_Insert);
    ASSERT_EQ(toolkit.dialogsRun, 1);
    ASSERT_EQ(selectedRow(), kEntries);
    EXPECT_EQ(selectedOdometer(), "99999" + kKm);
    EXPECT_EQ(table->currentIndex().row(), kEntries);
    EXPECT_TRUE(selectedRowInView());

    // Delete now asks about the new entry, and Yes removes it, not the first.
    QTest::keyClick(table, Qt::Key_Delete);
    ASSERT_EQ(toolkit.messages.shown.size(), 1u);
    EXPECT_EQ(toolkit.messages.shown[0].text,
              "\xca\xc7\xb7\xf1\xc9\xbe\xb3\xfd\xb1\xe0\xba\xc5 61 ?");  // 是否删除编号
    EXPECT_EQ(log.records().size(), static_cast<std::size_t>(kEntries));
    EXPECT_EQ(log.records().front().odometer, 1000);
    EXPECT_EQ(log.records().back().odometer, 1000 + 100 * (kEntries - 1));
}

TEST_F(MainListSelectionTest, AfterAModifyTheModifiedRowStaysSelected) {
    window.view().logList().selectRow(40);
    answerDialogWithOdometer("5050");
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_EQ(toolkit.dialogsRun, 1);
    EXPECT_EQ(log.records().at(40).odometer, 5050);
    ASSERT_EQ(selectedRow(), 40);
    EXPECT_EQ(selectedOdometer(), "5050" + kKm);
    EXPECT_TRUE(selectedRowInView());
    // The arrow keys go on from the modified row.
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(selectedRow(), 41);
}

TEST_F(MainListSelectionTest, AfterADeleteTheRowThatTookItsPlaceIsSelected) {
    window.view().logList().selectRow(30);
    QTest::keyClick(table, Qt::Key_Delete);
    ASSERT_EQ(selectedRow(), 30);
    EXPECT_EQ(selectedOdometer(), "4100" + kKm);  // the entry after the deleted one
    EXPECT_TRUE(selectedRowInView());

    window.view().logList().selectRow(kEntries - 2);  // the last row now
    QTest::keyClick(table, Qt::Key_Delete);
    ASSERT_EQ(selectedRow(), kEntries - 3);
    EXPECT_EQ(log.records().size(), static_cast<std::size_t>(kEntries - 2));
    EXPECT_TRUE(selectedRowInView());
}

TEST_F(MainListSelectionTest, DeletingEveryEntryLeavesNoneSelected) {
    window.view().logList().selectRow(0);
    for (int n = 0; n < kEntries; ++n) QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(window.view().logList().rowCount(), 0);
    EXPECT_EQ(selectedRow(), -1);
    EXPECT_EQ(toolkit.messages.shown.size(), static_cast<std::size_t>(kEntries)) << "one question each";
}

}  // namespace
}  // namespace tankora
