/*
 * Tests the Qt entry dialog two ways: widget checks on a QtEntryDialog built directly, and modal
 * runs through QtToolkit::runEntryDialog. RecordingEntryEvents stands in for the dialog's logic.
 * It counts each callback and logs every forwarded text change with whether its box held focus, so
 * tests assert on what the dialog passed on. Controls are found by object name and checked against
 * their design geometry, texts, tab order and accessible names. The view's byte-string accessors
 * are checked against what the widgets show. The run fixture acts on the dialog only once its
 * modal loop is up, and guards each run with a timeout.
 */
#include "ui/qt_entry_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "ui/gbk_qt.h"
#include "ui/qt_controls.h"
#include "ui/qt_toolkit.h"
#include "window_checks.h"

namespace tankora {
namespace {

// One forwarded text change: which box, whether that box had keyboard focus when the callback ran,
// and the view's text at that moment.
struct TextChange {
    EntryBox box;
    bool sourceFocused;
    std::string text;
};

class RecordingEntryEvents : public EntryDialogEvents {
public:
    void created(EntryDialogView& dialog) override {
        ++createdRuns;
        if (onCreated) onCreated(dialog);
    }
    void textChanged(EntryDialogView& dialog, EntryBox box) override {
        // Focus and text are read from the view inside the callback, so they record the state at
        // the moment of forwarding, not later.
        changes.push_back({box, dialog.box(box).hasFocus(), dialog.box(box).text()});
    }
    void okClicked(EntryDialogView&) override { ++oks; }
    void cancelClicked(EntryDialogView& dialog) override {
        ++cancels;
        // Cancel destroys the dialog as the logic would; the run tests rely on this to see one
        // destroyed event after the Cancel button.
        dialog.destroy();
    }
    void destroyed(EntryDialogView& dialog) override {
        ++destroyedRuns;
        // Reading the fuel type here shows whether the view's contents can still be read while
        // destroyed runs.
        fuelTypeWhenDestroyed = dialog.fuelType().text();
    }

    // Optional hook called from created; tests use it to fill or destroy the dialog before its
    // modal loop starts.
    std::function<void(EntryDialogView&)> onCreated;
    std::vector<TextChange> changes;
    int createdRuns = 0, oks = 0, cancels = 0, destroyedRuns = 0;
    std::string fuelTypeWhenDestroyed;
};

class EntryDialogTest : public ::testing::Test {
protected:
    template <typename T = QWidget>
    T* control(const char* name) {
        // Looks the control up by object name and may return null, which each caller checks or
        // tolerates.
        return testing::findControl<T>(dialog, name);
    }
    void showActive() {
        dialog.show();
        // Waits until the window is active so that focus and key events reach its controls; a
        // failing ASSERT here returns only from this helper.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    RecordingEntryEvents events;
    // Declared after events because it is constructed from them; swapping the two members would
    // hand it an object not yet constructed.
    QtEntryDialog dialog{events};
};

TEST_F(EntryDialogTest, ControlsSitAtTheirDesignPlacesWithTheirTexts) {
    struct Design {
        const char* name;
        QRect place;
        const char* text;  // labels and buttons
    };
    const Design designs[] = {
        {"透明标签2", {20, 9, 64, 24}, "日期"},        {"日期框1", {93, 9, 137, 22}, nullptr},
        {"透明标签3", {20, 33, 64, 24}, "里程表读数"}, {"编辑框2", {93, 34, 137, 23}, nullptr},
        {"透明标签1", {240, 32, 80, 24}, "公里"},      {"透明标签4", {20, 59, 64, 24}, "燃油类型"},
        {"组合框1", {93, 61, 137, 20}, nullptr},       {"透明标签5", {20, 84, 64, 24}, "单价"},
        {"编辑框4", {93, 84, 137, 23}, nullptr},       {"透明标签9", {240, 83, 80, 24}, "元/升"},
        {"透明标签7", {20, 113, 64, 24}, "金额"},      {"编辑框6", {93, 112, 137, 23}, nullptr},
        {"透明标签12", {240, 110, 80, 24}, "元"},      {"透明标签6", {20, 141, 64, 24}, "加油量"},
        {"编辑框5", {93, 141, 137, 23}, nullptr},      {"透明标签11", {241, 141, 80, 24}, "升"},
        {"透明标签8", {20, 167, 64, 24}, "是否加满"},  {"组合框2", {93, 170, 137, 20}, nullptr},
        {"进度条1", {-3, 194, 308, 2}, nullptr},       {"按钮1", {93, 206, 70, 24}, "确定"},
        {"按钮2", {167, 206, 65, 24}, "取消"},
    };
    for (const Design& d : designs) {
        QWidget* widget = control(d.name);
        // A design entry whose control is not found is skipped, so only controls present are
        // compared.
        if (widget == nullptr) continue;
        EXPECT_EQ(widget->geometry(), d.place) << d.name;
        if (d.text != nullptr) testing::expectControlText(*widget, d.text);
    }
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("添加/修改"));
    // Equal minimum and maximum sizes fix the window at 295 by 249.
    EXPECT_EQ(dialog.minimumSize(), QSize(295, 249));
    EXPECT_EQ(dialog.maximumSize(), QSize(295, 249));
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Neither button is a default button, so Return in a line edit clicks nothing;
    // EnterInABoxClosesNothing tests that effect.
    for (const char* name : {"按钮1", "按钮2"}) {
        auto* push = control<QPushButton>(name);
        ASSERT_NE(push, nullptr);
        EXPECT_FALSE(push->isDefault()) << name;
        EXPECT_FALSE(push->autoDefault()) << name;
    }
}

TEST_F(EntryDialogTest, OpensWithTheInitialContents) {
    auto* fuelType = control<QComboBox>("组合框1");
    ASSERT_NE(fuelType, nullptr);
    EXPECT_TRUE(fuelType->isEditable());
    ASSERT_EQ(fuelType->count(), 3);
    EXPECT_EQ(fuelType->itemText(0), QStringLiteral("93"));
    EXPECT_EQ(fuelType->itemText(1), QStringLiteral("97"));
    EXPECT_EQ(fuelType->itemText(2), QString::fromUtf8("其他"));
    // Index -1 means no item is chosen, so the editable combo opens blank and the view reports an
    // empty fuel type.
    EXPECT_EQ(fuelType->currentIndex(), -1);
    EXPECT_EQ(dialog.view().fuelType().text(), "");

    auto* fullTank = control<QComboBox>("组合框2");
    ASSERT_NE(fullTank, nullptr);
    EXPECT_FALSE(fullTank->isEditable());
    EXPECT_EQ(fullTank->count(), 2);
    EXPECT_EQ(fullTank->currentText(), QString::fromUtf8("是"));
    EXPECT_EQ(dialog.view().fullTank().selectedIndex(), 0);
    EXPECT_EQ(dialog.view().fullTank().itemText(1), "\xb7\xf1");  // 否

    for (EntryBox box : {EntryBox::Odometer, EntryBox::UnitPrice, EntryBox::Amount, EntryBox::Litres})
        EXPECT_EQ(dialog.view().box(box).text(), "");

    const QDateTime now = QDateTime::currentDateTime();
    // The local date and time are relabelled as UTC before conversion, so the view's value follows
    // the wall-clock reading; the tolerance covers the time since construction.
    EXPECT_NEAR(dialog.view().date().value(), fromQDateTime(QDateTime(now.date(), now.time(), Qt::UTC)),
                5.0 / 86400);
    EXPECT_TRUE(control<QDateTimeEdit>("日期框1")->calendarPopup());
}

TEST_F(EntryDialogTest, EachViewBoxIsItsNamedControl) {
    const std::pair<EntryBox, const char*> boxes[] = {{EntryBox::Odometer, "编辑框2"},
                                                      {EntryBox::UnitPrice, "编辑框4"},
                                                      {EntryBox::Amount, "编辑框6"},
                                                      {EntryBox::Litres, "编辑框5"}};
    // Each box is written through the view and read back from its widget by name, which checks
    // both the mapping and the byte-to-QString conversion.
    for (auto [box, name] : boxes) {
        dialog.view().box(box).setText("\x37\x2e\x35\xd4\xaa");  // 7.5元
        auto* edit = control<QLineEdit>(name);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QString::fromUtf8("7.5元")) << name;
    }
    dialog.view().setCaption("\xd0\xde\xb8\xc4");  // 修改
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("修改"));
    dialog.view().fuelType().setText("\xc6\xe4\xcb\xfb");  // 其他
    EXPECT_EQ(control<QComboBox>("组合框1")->currentText(), QString::fromUtf8("其他"));
    dialog.view().date().setValue(38418.75);
    EXPECT_EQ(control<QDateTimeEdit>("日期框1")->date(), QDate(2005, 3, 7));
}

TEST_F(EntryDialogTest, ProgramSetTextsForwardTheCalculatingBoxesOnly) {
    dialog.view().box(EntryBox::Odometer).setText("12000");
    dialog.view().box(EntryBox::UnitPrice).setText("7.5");
    dialog.view().box(EntryBox::Amount).setText("300");
    dialog.view().box(EntryBox::Litres).setText("40");
    // The odometer is set first but is absent: only the unit price, amount and litres boxes
    // forward textChanged, in the order they were set.
    ASSERT_EQ(events.changes.size(), 3u);
    EXPECT_EQ(events.changes[0].box, EntryBox::UnitPrice);
    EXPECT_EQ(events.changes[0].text, "7.5");
    EXPECT_EQ(events.changes[1].box, EntryBox::Amount);
    EXPECT_EQ(events.changes[2].box, EntryBox::Litres);
    // A text the program sets arrives with its box unfocused, so sourceFocused is false for every
    // program write.
    for (const TextChange& change : events.changes) EXPECT_FALSE(change.sourceFocused);
}

TEST_F(EntryDialogTest, TypingChangesTheFocusedBox) {
    showActive();
    auto* amount = control<QLineEdit>("编辑框6");
    ASSERT_NE(amount, nullptr);
    amount->setFocus();
    // Lets the focus change be delivered before the view is asked which box holds it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.view().box(EntryBox::Amount).hasFocus());
    EXPECT_FALSE(dialog.view().box(EntryBox::Litres).hasFocus());
    EXPECT_FALSE(dialog.view().box(EntryBox::UnitPrice).hasFocus());

    QTest::keyClicks(amount, "30");
    // One change per typed character, so the second change carries the full text "30".
    ASSERT_EQ(events.changes.size(), 2u);
    EXPECT_EQ(events.changes[1].box, EntryBox::Amount);
    EXPECT_EQ(events.changes[1].text, "30");
    EXPECT_TRUE(events.changes[1].sourceFocused);

    // A box the program fills meanwhile is not the focused one.
    dialog.view().box(EntryBox::Litres).setText("4");
    EXPECT_FALSE(events.changes.back().sourceFocused);
}

TEST_F(EntryDialogTest, EnterInABoxClosesNothing) {
    showActive();
    for (const char* name : {"编辑框2", "编辑框6"}) {
        auto* edit = control<QLineEdit>(name);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Both the main Return key and the keypad Enter key are tried on each box.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter);
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(events.oks, 0);
    EXPECT_EQ(events.destroyedRuns, 0);
}

// The named control that holds the focus (a combo box's own edit part counts as the box).
QString focusedControl() {
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr; widget = widget->parentWidget()) {
        // Qt's internal child widgets either have no name or one starting with qt_, so the walk
        // climbs to the nearest named ancestor, such as the combo box that owns an inner edit.
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QStringLiteral("qt_"))) {
            return widget->objectName();
        }
    }
    return {};
}

TEST_F(EntryDialogTest, TabGoesTopToBottomThenToTheButtons) {
    showActive();
    // The dialog opens with the date picker focused; Tab leaves it at once.
    QStringList visited{focusedControl()};
    // Nine Tabs from the starting control pass through the other eight named controls and wrap
    // back to the date picker, giving the ten entries expected.
    for (int step = 0; step < 9; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focusedControl();
    }
    const QStringList expected = {QStringLiteral("日期框1"), QStringLiteral("编辑框2"),
                                  QStringLiteral("组合框1"), QStringLiteral("编辑框4"),
                                  QStringLiteral("编辑框6"), QStringLiteral("编辑框5"),
                                  QStringLiteral("组合框2"), QStringLiteral("按钮1"),
                                  QStringLiteral("按钮2"),   QStringLiteral("日期框1")};
    EXPECT_EQ(visited, expected);
    // And back: from the odometer to the date, and from the date round to Cancel.
    control("编辑框2")->setFocus();
    // Shift+Tab arrives as Key_Backtab with Shift; going back from the first control wraps round
    // to the last button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedControl(), QStringLiteral("日期框1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedControl(), QStringLiteral("按钮2"));
}

TEST_F(EntryDialogTest, ReturnOnAFocusedButtonClicksIt) {
    showActive();
    auto* ok = control<QPushButton>("按钮1");
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(events.oks, 1);
    // Keypad Enter is sent with its modifier, as a real keypad press would be.
    QTest::keyClick(ok, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(events.oks, 2);
    auto* cancel = control<QPushButton>("按钮2");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(events.cancels, 1);
    // Return on Cancel counts only as a cancel; the OK count stays at two.
    EXPECT_EQ(events.oks, 2);
}

TEST_F(EntryDialogTest, EveryControlIsNamedByTheLabelBesideIt) {
    const std::pair<const char*, const char*> names[] = {
        {"日期框1", "日期"},     {"编辑框2", "里程表读数"}, {"组合框1", "燃油类型"},
        {"编辑框4", "单价"},     {"编辑框6", "金额"},       {"编辑框5", "加油量"},
        {"组合框2", "是否加满"}, {"按钮1", "确定"},         {"按钮2", "取消"},
    };
    for (const auto& [name, accessible] : names) {
        QWidget* widget = control(name);
        ASSERT_NE(widget, nullptr);
        // Each control's accessible name is the text of its label or, for buttons, its own
        // caption.
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(accessible)) << name;
    }
    const std::pair<const char*, const char*> units[] = {
        {"编辑框2", "公里"}, {"编辑框4", "元/升"}, {"编辑框6", "元"}, {"编辑框5", "升"}};
    // The unit label to the right of each numeric box becomes that box's accessible description.
    for (const auto& [name, unit] : units) {
        EXPECT_EQ(control(name)->accessibleDescription(), QString::fromUtf8(unit)) << name;
    }
}

TEST_F(EntryDialogTest, ShowsCentredOnTheScreen) {
    showActive();
    const QPoint screenCentre = dialog.screen()->availableGeometry().center();
    // A Manhattan distance of up to 30 pixels allows for the window frame and rounding.
    EXPECT_LE((dialog.frameGeometry().center() - screenCentre).manhattanLength(), 30);
}

TEST_F(EntryDialogTest, OkForwardsAndLeavesTheDialogToTheLogic) {
    showActive();
    QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
    EXPECT_EQ(events.oks, 1);
    // OK leaves the dialog up and undestroyed; unlike Cancel in RecordingEntryEvents, closing
    // after OK is left to the logic.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(events.destroyedRuns, 0);
}

class RunEntryDialogTest : public ::testing::Test {
protected:
    // Runs the dialog through the toolkit; `play` acts on it once its modal loop runs.
    // A dialog still up after five seconds is closed and the run marked as stuck.
    void run(std::function<void(QtEntryDialog&)> play) {
        QTimer poll;
        testing::playWhenModal(poll, [&](QtEntryDialog& dialog) {
            sawModalLoop = true;
            play(dialog);
            // The guard is armed after play, so a dialog that play leaves open still ends the run;
            // the dialog is its context, so the timer is dropped if the dialog object is deleted
            // first.
            QTimer::singleShot(5000, &dialog, [this, &dialog] {
                stuck = true;
                dialog.done(0);
            });
        });
        // Returns only after the dialog's run ends, so sawModalLoop and stuck are final when run
        // returns.
        toolkit.runEntryDialog(events);
    }

    RecordingEntryEvents events;
    QtToolkit toolkit;
    bool sawModalLoop = false;
    bool stuck = false;
};

TEST_F(RunEntryDialogTest, DestroyEndsTheModalLoopAfterOneDestroyedEvent) {
    events.onCreated = [](EntryDialogView& view) { view.fuelType().setText("\x39\x37"); };  // 97
    run([](QtEntryDialog& dialog) {
        EXPECT_TRUE(dialog.isModal());
        dialog.view().destroy();
        // The second destroy must have no effect: the test expects exactly one destroyed event and
        // a run that does not get stuck.
        dialog.view().destroy();
    });
    EXPECT_TRUE(sawModalLoop);
    EXPECT_FALSE(stuck);
    EXPECT_EQ(events.createdRuns, 1);
    EXPECT_EQ(events.destroyedRuns, 1);
    // The fuel type set during created can still be read inside destroyed.
    EXPECT_EQ(events.fuelTypeWhenDestroyed, "97");
}

TEST_F(RunEntryDialogTest, CancelButtonEscapeAndCloseBoxEachDestroyOnce) {
    const std::function<void(QtEntryDialog&)> ways[] = {
        [](QtEntryDialog& d) {
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("按钮2")), Qt::LeftButton);
        },
        [](QtEntryDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](QtEntryDialog& d) { d.close(); },
    };
    int expectedCancels = 0;
    for (std::size_t way = 0; way < std::size(ways); ++way) {
        // A fresh recorder and stuck flag for each way, so counts from an earlier run do not carry
        // over; sawModalLoop is not reset.
        events = RecordingEntryEvents();
        stuck = false;
        run(ways[way]);
        EXPECT_FALSE(stuck) << way;
        EXPECT_EQ(events.destroyedRuns, 1) << way;
        // Only the button goes through cancelClicked; Escape and the close box destroy without it,
        // yet each way yields exactly one destroyed event.
        expectedCancels = way == 0 ? 1 : 0;
        EXPECT_EQ(events.cancels, expectedCancels) << way;
    }
}

TEST_F(RunEntryDialogTest, DestroyedDuringCreationNeverEntersTheLoop) {
    events.onCreated = [](EntryDialogView& view) { view.destroy(); };
    run([](QtEntryDialog&) {});
    // Destroying during created means the loop is never entered and play never runs, yet destroyed
    // still fires once.
    EXPECT_FALSE(sawModalLoop);
    EXPECT_EQ(events.destroyedRuns, 1);
}

}  // namespace
}  // namespace tankora
