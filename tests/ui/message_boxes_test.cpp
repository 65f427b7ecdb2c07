/*
 * Exercises QtMessageBoxes in two ways. With answers queued, showMessage returns them without
 * showing anything and records each box for takeShownBoxes. In the tests that queue nothing, a
 * real QMessageBox comes up and blocks. For those, the fixture starts a polling timer before the
 * call; the timer fires inside the box's own modal loop, finds the box as the active modal widget,
 * and lets the test inspect it and press a key or close it.
 */
#include "ui/qt_message_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/gbk_qt.h"

namespace tankora {
namespace {

const std::string kPath = "/home/u/.local/share/Tankora/car.mdb";
const std::string kSorry = "sorry";
const std::string kNotFound =
    "\xce\xde\xb7\xa8\xb2\xe9\xd1\xaf\xb6\xd4\xd3\xa6\xbc\xc7\xc2\xbc";  // 无法查询对应记录

class MessageBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The queue and the record are reached through the class, not through boxes, so they are
        // reset for each test.
        QtMessageBoxes::clearQueuedAnswers();
        // Called only to empty the record: taking the record empties it, as the first test checks
        // at its end.
        QtMessageBoxes::takeShownBoxes();
    }
    // An answer queued but never used would otherwise be handed to a later test's box.
    void TearDown() override { QtMessageBoxes::clearQueuedAnswers(); }

    // Plays the user on the real box once it is up: `inspect` sees it, then `key` is pressed.
    void answerRealBox(Qt::Key key, std::function<void(QMessageBox&)> inspect) {
        playRealBox([key, inspect](QMessageBox& box) {
            inspect(box);
            QTest::keyClick(&box, key);
        });
    }
    // Must be called before showMessage, which does not return until the box is dismissed, so only
    // a timer already running can reach the box.
    void playRealBox(std::function<void(QMessageBox&)> play) {
        // Reset for each box, since a test may show several real boxes in turn.
        seen = false;
        QTimer* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [this, poll, play] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Until the box is shown there is no active modal widget, or it is not yet visible, so
            // polling goes on.
            if (box == nullptr || !box->isVisible()) return;
            // Stopped before play runs so the box is handled once; deleteLater rather than delete,
            // because this slot runs inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            seen = true;
            play(*box);
            // A box the user left open is closed later and marked, so the test fails, not hangs.
            QTimer::singleShot(5000, box, [this, box] {
                stuck = true;
                // done ends the box's loop so showMessage returns. With box as the timer's
                // context, the timer is dropped if the box goes first.
                box->done(0);
            });
        });
        poll->start();
    }

    QtMessageBoxes boxes;
    bool seen = false;
    bool stuck = false;
};

// Answers come back first in, first out: No, Yes, Ok in the order queued. An empty title is
// recorded as kDefaultMessageTitle.
TEST_F(MessageBoxesTest, QueuedAnswersAreGivenAndEveryBoxRecorded) {
    QtMessageBoxes::queueAnswer(MessageAnswer::No);
    QtMessageBoxes::queueAnswer(MessageAnswer::Yes);
    QtMessageBoxes::queueAnswer(MessageAnswer::Ok);
    EXPECT_EQ(boxes.showMessage("a", "", MessageIcon::Information, MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_EQ(boxes.showMessage(kNotFound, kSorry, MessageIcon::Information, MessageButtons::YesNo),
              MessageAnswer::Yes);
    EXPECT_EQ(boxes.showMessage(kPath, "", MessageIcon::Error, MessageButtons::Ok), MessageAnswer::Ok);

    const std::vector<ShownMessageBox> shown = QtMessageBoxes::takeShownBoxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "a");
    EXPECT_EQ(shown[0].title, kDefaultMessageTitle);
    EXPECT_EQ(shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(shown[1].text, kNotFound);
    EXPECT_EQ(shown[1].title, kSorry);
    EXPECT_EQ(shown[2].text, kPath);
    EXPECT_EQ(shown[2].icon, MessageIcon::Error);
    EXPECT_EQ(shown[2].buttons, MessageButtons::Ok);
    EXPECT_TRUE(QtMessageBoxes::takeShownBoxes().empty());
}

// An Ok-only box gives Ok even with Yes at the head of the queue; TearDown clears what is left.
TEST_F(MessageBoxesTest, AnOkBoxAnswersOkWhateverIsQueued) {
    QtMessageBoxes::queueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(boxes.showMessage("a", "", MessageIcon::Information, MessageButtons::Ok), MessageAnswer::Ok);
}

// An empty title gives the default title, MessageIcon::Error shows as QMessageBox::Critical, and
// the box has no parent yet blocks the whole application.
TEST_F(MessageBoxesTest, RealBoxIsOwnerlessApplicationModalWithTheDefaultTitle) {
    answerRealBox(Qt::Key_Return, [](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QString::fromUtf8("信息："));
        EXPECT_EQ(box.text(), toQString(kNotFound));
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(box.parentWidget(), nullptr);
        EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    });
    EXPECT_EQ(boxes.showMessage(kNotFound, "", MessageIcon::Error, MessageButtons::Ok), MessageAnswer::Ok);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(stuck);
}

TEST_F(MessageBoxesTest, RealYesNoBoxDefaultsToYes) {
    answerRealBox(Qt::Key_Return, [](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QString::fromUtf8("sorry"));
        EXPECT_EQ(box.icon(), QMessageBox::Information);
        EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::Yes));
    });
    EXPECT_EQ(boxes.showMessage("a", kSorry, MessageIcon::Information, MessageButtons::YesNo),
              MessageAnswer::Yes);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(stuck);
}

// Each answerRealBox resets seen, so each check of seen refers to its own box.
TEST_F(MessageBoxesTest, ButtonsOfEachKindAreChinese) {
    answerRealBox(Qt::Key_Return, [](QMessageBox& box) {
        ASSERT_NE(box.button(QMessageBox::Ok), nullptr);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
    });
    EXPECT_EQ(boxes.showMessage("a", "", MessageIcon::Information, MessageButtons::Ok), MessageAnswer::Ok);
    EXPECT_TRUE(seen);
    answerRealBox(Qt::Key_Return, [](QMessageBox& box) {
        ASSERT_NE(box.button(QMessageBox::Yes), nullptr);
        ASSERT_NE(box.button(QMessageBox::No), nullptr);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8("是(&Y)"));
        EXPECT_EQ(box.button(QMessageBox::No)->text(), QString::fromUtf8("否(&N)"));
    });
    EXPECT_EQ(boxes.showMessage("a", "", MessageIcon::Error, MessageButtons::YesNo), MessageAnswer::Yes);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(stuck);
}

// Return goes to the focused No over the default Yes; N then picks No through its &N mnemonic.
TEST_F(MessageBoxesTest, ReturnOnTheFocusedNoAndTheKeyNAnswerNo) {
    playRealBox([](QMessageBox& box) {
        box.button(QMessageBox::No)->setFocus();
        QTest::keyClick(box.button(QMessageBox::No), Qt::Key_Return);
    });
    EXPECT_EQ(boxes.showMessage("a", "", MessageIcon::Information, MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_TRUE(seen);
    answerRealBox(Qt::Key_N, [](QMessageBox&) {});
    EXPECT_EQ(boxes.showMessage("a", "", MessageIcon::Information, MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(stuck);
}

// The label is found by the object name QMessageBox gives its own text label.
TEST_F(MessageBoxesTest, TextThatLooksLikeMarkupIsShownAsItIs) {
    const std::string path = "/home/a<b>x</b>/.local/share/Ravelt/Tankora/car.mdb";
    answerRealBox(Qt::Key_Return, [&path](QMessageBox& box) {
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), QString::fromStdString(path));
    });
    EXPECT_EQ(boxes.showMessage(path, "", MessageIcon::Information, MessageButtons::Ok), MessageAnswer::Ok);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(stuck);
}

TEST_F(MessageBoxesTest, EscapeOnARealYesNoBoxAnswersNo) {
    answerRealBox(Qt::Key_Escape, [](QMessageBox&) {});
    EXPECT_EQ(boxes.showMessage("a", "", MessageIcon::Information, MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(stuck);
}

// Closing the window answers No, not the default Yes.
TEST_F(MessageBoxesTest, ClosingARealYesNoBoxAnswersNo) {
    playRealBox([](QMessageBox& box) { box.close(); });
    EXPECT_EQ(boxes.showMessage("a", "", MessageIcon::Information, MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(stuck);
}

}  // namespace
}  // namespace tankora
