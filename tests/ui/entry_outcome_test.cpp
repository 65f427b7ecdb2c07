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
#include "log/test_log_file.h"
#include "support/fake_toolkit.h"
#include "support/fault_injecting_file.h"
#include "ui/qt_entry_dialog.h"
#include "ui/qt_main_window.h"
#include "ui/qt_message_boxes.h"
#include "ui/qt_toolkit.h"

namespace tankora {
namespace {

// 保存失败!记录未写入文件。
const std::string kNotSaved =
    "\xb1\xa3\xb4\xe6\xca\xa7\xb0\xdc\x21\xbc\xc7\xc2\xbc\xce\xb4\xd0\xb4\xc8\xeb\xce\xc4\xbc\xfe\xa1\xa3";
// 已保存,但磁盘报告了写入错误。请检查磁盘!
const std::string kSavedDiskError =
    "\xd2\xd1\xb1\xa3\xb4\xe6\x2c\xb5\xab\xb4\xc5\xc5\xcc\xb1\xa8\xb8\xe6\xc1\xcb\xd0\xb4\xc8\xeb\xb4\xed\xce"
    "\xf3\xa1\xa3\xc7\xeb\xbc\xec\xb2\xe9\xb4\xc5\xc5\xcc\x21";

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
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QtEntryDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            poll.stop();
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("编辑框2")), "16000");
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("编辑框4")), "7.5");
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("编辑框6")), "300");
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("编辑框5")), "40");
            QPointer<QtEntryDialog> still(dialog);
            for (int press = 0; press < 2 && still && still->isVisible(); ++press) {
                QtMessageBoxes::queueAnswer(MessageAnswer::Ok);
                QTest::mouseClick(still->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
            }
            closedByOk = !still || !still->isVisible();
            if (still && still->isVisible()) still->close();
        });
        poll.start();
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
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kNotSaved});
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].odometer, 16000);
    EXPECT_EQ(window.view().logList().rowCount(), 1);
}

TEST_F(EntryOutcomeOnTheRealDialog, AFailedCountSyncClosesTheDialogWithTheDiskErrorBox) {
    faults->failFromNth(FileOp::Sync, 2);
    EXPECT_TRUE(addPressingOkTwice());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kSavedDiskError});
    EXPECT_EQ(log.records().size(), 1u) << "stored once";
    EXPECT_EQ(window.view().logList().rowCount(), 1);
    EXPECT_EQ(window.view().logList().cellText(0, 0), "1");
}

}  // namespace
}  // namespace tankora
