// The real entry dialog over a disk that fails a sync: the user types an entry and
// presses OK; the box says what happened and the entry is never stored twice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "entry/entry_commands.h"
#include "entry/entry_fixture.h"
#include "log/test_log_file.h"
#include "support/fake_toolkit.h"
#include "support/fault_injecting_file.h"
#include "ui/qt_entry_dialog.h"
#include "ui/qt_main_window.h"
#include "ui/qt_message_boxes.h"
#include "ui/qt_toolkit.h"
#include "window_checks.h"

namespace tankora {
namespace {

class EntryOutcomeOnTheRealDialog : public ::testing::Test {
protected:
    void SetUp() override { QtMessageBoxes::takeShownBoxes(); }
    void TearDown() override { QtMessageBoxes::clearQueuedAnswers(); }

    // Adds through the real dialog: types the entry, presses OK up to twice (every box
    // answered by the hook), then closes whatever is still up. Returns whether the dialog
    // was gone after the OKs.
    bool addPressingOkTwice() {
        bool closedByOk = false;
        QTimer poll;
        testing::playWhenModal(poll, [&](QtEntryDialog& dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框2")), "16000");
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框4")), "7.5");
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框6")), "300");
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框5")), "40");
            QPointer<QtEntryDialog> still(&dialog);
            for (int press = 0; press < 2 && still && still->isVisible(); ++press) {
                QtMessageBoxes::queueAnswer(MessageAnswer::Ok);
                QTest::mouseClick(still->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
            }
            closedByOk = !still || !still->isVisible();
            if (still && still->isVisible()) still->close();
        });
        addEntry(context);
        return closedByOk;
    }
    std::vector<std::string> boxTexts() {
        std::vector<std::string> texts;
        for (const ShownMessageBox& box : QtMessageBoxes::takeShownBoxes()) texts.push_back(box.text);
        return texts;
    }

    testing::TestLogFile log;
    std::string path = log.path();
    std::shared_ptr<FaultPlan> faults = std::make_shared<FaultPlan>();
    FuelLogStore store{std::make_shared<FaultInjectingOpener>(faults)};
    testing::FakeSettings settings;
    QtToolkit toolkit;
    testing::IgnoredMainWindowEvents windowEvents;
    QtMainWindow window{windowEvents};
    EntryMode entryMode;
    EntryContext context{entryMode, path, store, settings, toolkit, window.view()};
};

TEST_F(EntryOutcomeOnTheRealDialog, AFailedRecordSyncSavesNothingAndOkAgainSavesOnce) {
    faults->failNth(FileOp::Sync, 1);
    EXPECT_TRUE(addPressingOkTwice());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{testing::kNotSavedText});
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].odometer, 16000);
    EXPECT_EQ(window.view().logList().rowCount(), 1);
}

TEST_F(EntryOutcomeOnTheRealDialog, AFailedCountSyncClosesTheDialogWithTheDiskErrorBox) {
    faults->failFromNth(FileOp::Sync, 2);
    EXPECT_TRUE(addPressingOkTwice());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{testing::kSavedWithDiskErrorText});
    EXPECT_EQ(log.records().size(), 1u) << "stored once";
    EXPECT_EQ(window.view().logList().rowCount(), 1);
    EXPECT_EQ(window.view().logList().cellText(0, 0), "1");
}

}  // namespace
}  // namespace tankora
