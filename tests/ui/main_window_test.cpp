/*
 * Tests the Qt main window through its view and its events interface: a recording events object
 * counts the callbacks it overrides, and a fixture builds the window around it and finds controls
 * by their design names. The tests check design geometry and texts, summary label widths and
 * tooltips, how keys, focus and clicks on the list and buttons become events, the empty-list hint,
 * display states, the two close paths that end the message loop, list commands with shortcuts, and
 * file drops. Tests that send keys first make the window active, because keys and shortcuts only
 * reach an active window.
 */
#include "ui/qt_main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "support/fake_toolkit.h"
#include "ui/gbk_qt.h"
#include "ui/qt_controls.h"
#include "ui/qt_list_control.h"
#include "window_checks.h"

namespace tankora {
namespace {

// Counts the events and, like the program, destroys the window on Close.
class RecordingMainEvents : public MainWindowEvents {
public:
    // Counts the run, then calls onCreated if a test set it, so that test can act on the view
    // while creation is still under way.
    void created(MainWindowView& window) override {
        ++createdRuns;
        if (onCreated) onCreated(window);
    }
    // Reads the display state during destruction; the close-button test expects the maximized
    // state 3 here, so the view must still report it at this point.
    void destroying(MainWindowView& window) override {
        ++destroyingRuns;
        stateWhenDestroying = window.window().displayState();
    }
    void addClicked(MainWindowView&) override { ++adds; }
    // Records the list's selection at the moment of the event, so a test can tell which row a key
    // or double click acted on.
    void modifyClicked(MainWindowView& window) override {
        ++modifies;
        selectedWhenModifying = window.logList().selectedRow();
    }
    void deleteClicked(MainWindowView&) override { ++deletes; }
    void reportClicked(MainWindowView&) override { ++reports; }
    // Destroying the view here, as the program does, is what makes destroying run and ends the
    // message loop in the close-button test.
    void closeClicked(MainWindowView& window) override {
        ++closes;
        window.destroy();
    }

    std::function<void(MainWindowView&)> onCreated;
    // All counters start at zero; each test reads only the ones its actions should move.
    int createdRuns = 0, destroyingRuns = 0, adds = 0, modifies = 0, deletes = 0, reports = 0, closes = 0;
    // -2 stays apart from -1, which means no row is selected, so "never modified" and "modified
    // with nothing selected" can be told apart.
    int selectedWhenModifying = -2;
    // Stays -1 until destroying runs.
    int stateWhenDestroying = -1;
};

// events is declared before window, so it is built first and destroyed last; the window holds it
// for its whole life.
class MainWindowTest : public ::testing::Test {
protected:
    template <typename T = QWidget>
    T* control(const char* name) {
        // Looks the control up by object name; a null result means no control has that name.
        return testing::findControl<T>(window, name);
    }
    // The application's message loop, ended with 1 after five seconds if nothing ends it.
    static int runMessageLoop() {
        // The watchdog makes exec return 1 after 5000 ms, so a close that never ends the loop
        // fails the test instead of hanging it; being a local, it is gone once exec returns.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(5000);
        return QApplication::exec();
    }
    QPushButton* button(int number) {
        // Buttons are named 按钮 followed by their number; per the design table 1 to 5 are 添加, 修改,
        // 删除, 生成报告 and 关闭.
        return control<QPushButton>(("按钮" + std::to_string(number)).c_str());
    }
    // The window shown and active, so keys and shortcuts reach it.
    void openActive() {
        window.open();
        window.activateWindow();
        // Fails the test at once if the window never becomes active, since the key tests that
        // follow would then test nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The list holding rows with the serials 1 ... count.
    QTableView* listWithRows(int count) {
        ListControl& list = window.view().logList();
        // Each row gets its 1-based serial in column 0; the table widget behind the list is
        // returned for key and mouse events.
        for (int r = 0; r < count; ++r) list.setCellText(list.appendRow(), 0, std::to_string(r + 1));
        return control<QTableView>("超级列表框1");
    }

    RecordingMainEvents events;
    QtMainWindow window{events};
};

TEST_F(MainWindowTest, ControlsSitAtTheirDesignPlacesWithTheirTexts) {
    struct Design {
        const char* name;
        const char* parent;
        QRect place;
        const char* text;  // for labels and buttons
    };
    const Design designs[] = {
        {"超级列表框1", nullptr, {2, 2, 694, 402}, nullptr},
        {"外形框1", nullptr, {1, 401, 408, 80}, nullptr},
        {"透明标签1", "外形框1", {8, 8, 111, 16}, "总里程:0公里"},
        {"透明标签2", "外形框1", {8, 29, 136, 16}, "总耗油量:0.00升"},
        {"透明标签4", "外形框1", {8, 50, 88, 16}, "总油费:0.00元"},
        {"透明标签5", "外形框1", {126, 9, 88, 16}, "天数:0天"},
        {"透明标签6", "外形框1", {125, 30, 128, 16}, "平均油价:0.00元/升"},
        {"透明标签3", "外形框1", {260, 9, 152, 16}, "平均里程:0.00公里/天"},
        {"透明标签7", "外形框1", {260, 29, 152, 16}, "平均油耗:0.00升/百公里"},
        {"透明标签8", "外形框1", {260, 49, 152, 16}, "平均油费:0.00元/公里"},
        {"超级链接框1", nullptr, {424, 416, 16, 16}, nullptr},
        {"按钮1", nullptr, {467, 410, 69, 24}, "添加"},
        {"按钮2", nullptr, {537, 410, 69, 24}, "修改"},
        {"按钮3", nullptr, {607, 410, 69, 24}, "删除"},
        {"按钮4", nullptr, {537, 441, 69, 24}, "生成报告"},
        {"按钮5", nullptr, {607, 441, 69, 24}, "关闭"},
    };
    for (const Design& d : designs) {
        QWidget* widget = control(d.name);
        if (widget == nullptr) continue;
        // Labels are checked by position and height, and by a minimum width, because they may be
        // widened to reach a neighbour.
        if (qobject_cast<QLabel*>(widget) != nullptr) {
            // Summary labels keep their place and may be wider than designed (next test).
            EXPECT_EQ(widget->pos(), d.place.topLeft()) << d.name;
            EXPECT_EQ(widget->height(), d.place.height()) << d.name;
            EXPECT_GE(widget->width(), d.place.width()) << d.name;
        } else {
            // Every other control must match its designed rectangle exactly.
            EXPECT_EQ(widget->geometry(), d.place) << d.name;
        }
        // A null parent in the table means the control sits directly on the window.
        QWidget* expectedParent = d.parent ? control(d.parent) : &window;
        EXPECT_EQ(widget->parentWidget(), expectedParent) << d.name;
        if (d.text != nullptr) testing::expectControlText(*widget, d.text);
    }
    EXPECT_EQ(window.size(), QSize(698, 482));
    EXPECT_NE(qobject_cast<QTableView*>(control("超级列表框1")), nullptr);
    EXPECT_NE(qobject_cast<QFrame*>(control("外形框1")), nullptr);
    window.open();
    // The link box exists but stays hidden once the window is open.
    EXPECT_FALSE(control("超级链接框1")->isVisible());
    EXPECT_TRUE(control("按钮5")->isVisible());
}

TEST_F(MainWindowTest, SummaryLabelsReachToTheirNeighbourOrTheFrameEdge) {
    // Each width is the next label's x minus the label's own x: 透明标签1 at x 8 reaches 透明标签5 at x
    // 126, giving 118.
    const std::pair<int, int> widths[] = {
        {1, 126 - 8},    // up to 透明标签5
        {5, 260 - 126},  // up to 透明标签3
        {6, 260 - 125},  // up to 透明标签7
        {4, 260 - 8},    // up to 透明标签8
        {2, 136},        // 透明标签6 starts inside its design width already
        {3, 152},        // the three right-hand labels reach past the frame's edge as designed
        {7, 152},       {8, 152},
    };
    for (const auto& [number, width] : widths) {
        auto* label = control<QLabel>(("透明标签" + std::to_string(number)).c_str());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->width(), width) << number;
    }
}

TEST_F(MainWindowTest, LongTotalsShowWholeOrWithTheirTextAsTooltip) {
    window.open();
    struct Case {
        int label;
        const char* text;  // UTF-8 here, GBK in the view
        bool fits;
    };
    const Case cases[] = {
        {4, "总油费:2345.67元", true},
        {4, "总油费:98765.43元", true},
        {1, "总里程:987654公里", true},
        {2, "总耗油量:12345.67升", true},
        {5, "天数:3650天", true},
        {1, "总里程:1.23456789012346E+15公里", false},
        {4, "总油费:1.79769313486232E+308元", true},
        {6, "平均油价:1.79769313486232E+308元/升", false},
        // 透明标签7 is 152 wide but the frame's border cuts it to 146.
        {7, "平均油耗:116.21升/百公里", true},
        {7, "平均油耗:11160.21升/百公里", false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        window.view().summaryLabel(c.label).setText(toGbk(text));
        auto* label = control<QLabel>(("透明标签" + std::to_string(c.label)).c_str());
        ASSERT_NE(label, nullptr);
        // needed is the pixel width of the whole text in the label's font; shown is the label's
        // width cut at the frame's inner edge, so a label reaching past the frame counts only up
        // to the frame's contents.
        const int needed = label->fontMetrics().horizontalAdvance(text);
        const int frameInnerEdge = label->parentWidget()->contentsRect().right() + 1;
        const int shown = std::min(label->width(), frameInnerEdge - label->x());
        EXPECT_EQ(needed <= shown, c.fits) << c.text << " needs " << needed << " of " << shown;
        // The tooltip carries the full text exactly when the text does not fit, and is empty when
        // it does.
        EXPECT_EQ(label->toolTip(), c.fits ? QString() : text) << c.text;
    }
    // A text that fits again drops the tooltip.
    window.view().summaryLabel(1).setText(toGbk(QString::fromUtf8("总里程:0公里")));
    EXPECT_TRUE(control<QLabel>("透明标签1")->toolTip().isEmpty());
}

TEST_F(MainWindowTest, KeysOnTheListGiveModifyDeleteAndAdd) {
    openActive();
    QTableView* table = listWithRows(3);
    ListControl& list = window.view().logList();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_EQ(list.selectedRow(), 1);

    // Return, keypad Enter and F2 each give one modify, so three in all, each on the selected row
    // 1.
    QTest::keyClick(table, Qt::Key_Return);
    QTest::keyClick(table, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(table, Qt::Key_F2);
    EXPECT_EQ(events.modifies, 3);
    EXPECT_EQ(events.selectedWhenModifying, 1);
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(events.deletes, 1);
    // Insert and Ctrl+N both give add.
    QTest::keyClick(table, Qt::Key_Insert);
    QTest::keyClick(table, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(events.adds, 2);
    // Return on a button is that button's, not the list's Modify.
    button(4)->setFocus();
    QTest::keyClick(button(4), Qt::Key_Return);
    EXPECT_EQ(events.reports, 1);
    EXPECT_EQ(events.modifies, 3);
    // Add's keys work wherever the focus is.
    QTest::keyClick(button(4), Qt::Key_Insert);
    EXPECT_EQ(events.adds, 3);

    // Each key is named in its button's tooltip: Insert and Ctrl+N on 添加, Enter and F2 on 修改,
    // Delete on 删除.
    const std::pair<int, const char*> toolTipKeys[] = {
        {1, "Insert"}, {1, "Ctrl+N"}, {2, "Enter"}, {2, "F2"}, {3, "Delete"}};
    for (const auto& [number, key] : toolTipKeys) {
        EXPECT_TRUE(button(number)->toolTip().contains(QString::fromUtf8(key))) << number << " " << key;
    }
}

TEST_F(MainWindowTest, ReturnOnAFocusedButtonClicksItThoughNoneIsDefault) {
    openActive();
    for (int n = 1; n <= 4; ++n) {
        EXPECT_FALSE(button(n)->isDefault()) << n;
        EXPECT_FALSE(button(n)->autoDefault()) << n;
        button(n)->setFocus();
        // Odd buttons get Return and even ones keypad Enter, so each of buttons 1 to 4 is pressed
        // once and both keys are covered.
        QTest::keyClick(button(n), n % 2 ? Qt::Key_Return : Qt::Key_Enter,
                        n % 2 ? Qt::NoModifier : Qt::KeypadModifier);
    }
    EXPECT_EQ(events.adds, 1);
    EXPECT_EQ(events.modifies, 1);
    EXPECT_EQ(events.deletes, 1);
    EXPECT_EQ(events.reports, 1);
    // With a modifier held it is not a press.
    button(1)->setFocus();
    // Alt+Return on a focused button must not press it, so adds stays 1.
    QTest::keyClick(button(1), Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(events.adds, 1);
}

TEST_F(MainWindowTest, NoCellIsCurrentUntilTheUserPicksARow) {
    openActive();
    QTableView* table = listWithRows(3);
    ListControl& list = window.view().logList();
    button(1)->setFocus();
    // Focus arrives as by the Tab key; processEvents lets the focus-in handling run before the
    // checks.
    table->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(table->hasFocus());
    EXPECT_FALSE(table->currentIndex().isValid());
    EXPECT_EQ(list.selectedRow(), -1);
    // The arrow keys start from the first row.
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_EQ(table->currentIndex().row(), 0);
}

TEST_F(MainWindowTest, TabLeavesTheListForTheButtonsAndComesBack) {
    openActive();
    QTableView* table = listWithRows(3);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_TRUE(table->hasFocus());
    // Tab key navigation is off, so Tab leaves the list instead of moving between its cells.
    EXPECT_FALSE(table->tabKeyNavigation());

    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button(1)) << "Tab from the list reaches 添加";
    for (int n = 2; n <= 5; ++n) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), button(n)) << n;
    }
    // From 关闭 the Tab order wraps round to the list, which keeps its selected row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), table) << "Tab from 关闭 comes back to the list";
    EXPECT_EQ(window.view().logList().selectedRow(), 0) << "and the row chosen before is still chosen";
    QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), button(5)) << "Shift+Tab from the list reaches 关闭";
}

TEST_F(MainWindowTest, SelectingARowScrollsToItAndTheArrowKeysGoOnFromIt) {
    openActive();
    QTableView* table = listWithRows(1000);
    ListControl& list = window.view().logList();
    // As a refresh does: the rows rebuilt in a batch, then the row chosen.
    list.beginBatch();
    list.deleteAllRows();
    for (int r = 0; r < 1000; ++r) list.setCellText(list.appendRow(), 0, std::to_string(r + 1));
    list.endBatch();
    list.selectRow(998);
    EXPECT_EQ(list.selectedRow(), 998);
    EXPECT_EQ(table->currentIndex().row(), 998);
    const QRect shown = table->visualRect(table->model()->index(998, 0));
    EXPECT_TRUE(table->viewport()->rect().contains(shown)) << "row 998 is scrolled into view";

    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(list.selectedRow(), 999);
    list.selectRow(5);
    QTest::keyClick(table, Qt::Key_Up);
    EXPECT_EQ(list.selectedRow(), 4);

    // Any index outside 0 to 999 clears the selection rather than keeping row 3.
    for (int outside : {-1, 1000, 5000}) {
        list.selectRow(3);
        list.selectRow(outside);
        EXPECT_EQ(list.selectedRow(), -1) << outside;
    }
}

TEST_F(MainWindowTest, AnEmptyListShowsItsHintUntilTheFirstEntry) {
    const QString hint =
        QString::fromUtf8("点击“添加”记下第一次加油，或把其他记账软件导出的文件拖到这里（右键菜单：导入…）");
    window.open();
    // The list is a ListTable, whose emptyHint holds the hint text.
    auto* table = static_cast<ListTable*>(control<QTableView>("超级列表框1"));
    EXPECT_EQ(table->emptyHint(), hint);
    EXPECT_EQ(table->accessibleDescription(), hint);
    // Painted in the list, not a control: no child appears and the rows stay as they are.
    EXPECT_TRUE(table->findChildren<QLabel*>().isEmpty());
    EXPECT_EQ(table->model()->rowCount(), 0);
    EXPECT_EQ(table->model()->columnCount(), 9);
    EXPECT_EQ(table->geometry(), QRect(2, 2, 694, 402));

    // Ink in the list's middle band, where no row is: the hint.
    auto inkInTheMiddle = [table] {
        // Counts pixels in the middle third of the viewport darker than grey 0xC0; the painted
        // hint gives more than 100, a list whose one row sits in the top band gives 0.
        const QImage picture = table->viewport()->grab().toImage();
        int inked = 0;
        for (int y = picture.height() / 3; y < 2 * picture.height() / 3; ++y) {
            for (int x = 0; x < picture.width(); ++x) inked += qGray(picture.pixel(x, y)) < 0xC0;
        }
        return inked;
    };
    EXPECT_GT(inkInTheMiddle(), 100);

    ListControl& list = window.view().logList();
    // The first row removes both the painted hint and the accessible description.
    list.setCellText(list.appendRow(), 0, "1");
    EXPECT_EQ(inkInTheMiddle(), 0);
    EXPECT_TRUE(table->accessibleDescription().isEmpty());
    // Clearing every row brings the hint back.
    list.deleteAllRows();
    EXPECT_GT(inkInTheMiddle(), 100) << "the log empty again";
}

TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
    EXPECT_EQ(control("超级列表框1")->accessibleName(), QString::fromUtf8("加油记录"));
    const char* texts[] = {"添加", "修改", "删除", "生成报告", "关闭"};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(button(n)->accessibleName(), QString::fromUtf8(texts[n - 1])) << n;
}

TEST_F(MainWindowTest, EnlargingTheWindowMovesNoControl) {
    window.open();
    // The controls have fixed places: enlarging the window to 1000 by 700 leaves the list and 关闭
    // where designed.
    window.resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(control("超级列表框1")->geometry(), QRect(2, 2, 694, 402));
    EXPECT_EQ(control("按钮5")->geometry(), QRect(607, 441, 69, 24));
}

TEST_F(MainWindowTest, ListHasTheNineColumnsOfTheLog) {
    ListControl& list = window.view().logList();
    const auto expected = testing::mainListColumns();
    ASSERT_EQ(list.columnCount(), static_cast<int>(expected.size()));
    for (int c = 0; c < list.columnCount(); ++c) {
        EXPECT_EQ(list.columnTitle(c), expected[c].title) << c;
        EXPECT_EQ(list.columnWidth(c), expected[c].width) << c;
    }
    EXPECT_EQ(list.selectedRow(), -1);
    // With no row selected, cellText on -1 gives an empty string.
    EXPECT_EQ(list.cellText(-1, 0), "");
    const int row = list.appendRow();
    // The view takes GBK bytes; the model behind the table gives the same text back as a QString.
    list.setCellText(row, 5, "\xc6\xe4\xcb\xfb");  // 其他
    EXPECT_EQ(list.cellText(row, 5), "\xc6\xe4\xcb\xfb");
    auto* table = control<QTableView>("超级列表框1");
    EXPECT_EQ(table->model()->data(table->model()->index(row, 5)).toString(), QString::fromUtf8("其他"));
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(table->showGrid());
}

TEST_F(MainWindowTest, TitleAndSummaryLabelsGoThroughTheView) {
    window.view().window().setTitle("Tankora v3.0");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tankora v3.0"));
    for (int n = 1; n <= 8; ++n) {
        // Each label takes the same GBK text plus its number, and the widget shows its conversion
        // while the view returns the bytes unchanged.
        const std::string text = "\xcc\xec\xca\xfd\x3a" + std::to_string(n);  // 天数:n
        window.view().summaryLabel(n).setText(text);
        auto* label = control<QLabel>(("透明标签" + std::to_string(n)).c_str());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), toQString(text)) << n;
        EXPECT_EQ(window.view().summaryLabel(n).text(), text) << n;
    }
}

TEST_F(MainWindowTest, CreationRunsOnceBeforeTheWindowIsShown) {
    bool visibleDuringCreation = true;
    events.onCreated = [&](MainWindowView& view) {
        visibleDuringCreation = window.isVisible();
        view.window().setTitle("Tankora v3.0");
    };
    window.open();
    // The second open must not run creation again; onCreated sees the window still hidden, and its
    // title holds once shown.
    window.open();
    EXPECT_EQ(events.createdRuns, 1);
    EXPECT_FALSE(visibleDuringCreation);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tankora v3.0"));
}

TEST_F(MainWindowTest, OpensCentredOnTheScreen) {
    window.open();
    const QPoint screenCentre = window.screen()->availableGeometry().center();
    // Centring is checked to within 30 pixels, measured as the Manhattan distance between the
    // window frame's centre and the screen's centre.
    EXPECT_LE((window.frameGeometry().center() - screenCentre).manhattanLength(), 30);
}

TEST_F(MainWindowTest, DisplayStateSetBeforeShowingIsApplied) {
    // State 3, set while the window is being created, makes it open maximized.
    events.onCreated = [](MainWindowView& view) { view.window().setDisplayState(3); };
    window.open();
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.view().window().displayState(), 3);
}

TEST_F(MainWindowTest, DisplayStatesAreClampedAndReadBack) {
    struct Case {
        int set;
        int read;
        Qt::WindowStates states;
    };
    // 3 maximizes and 2 minimizes; 0 and 1 both give the normal state and read back 0; values
    // above 3 clamp to 3 and below 0 to 0, so 7 reads 3 and -1 reads 0.
    const Case cases[] = {
        {3, 3, Qt::WindowMaximized}, {7, 3, Qt::WindowMaximized}, {0, 0, Qt::WindowNoState},
        {2, 2, Qt::WindowMinimized}, {-1, 0, Qt::WindowNoState},  {3, 3, Qt::WindowMaximized},
        {1, 0, Qt::WindowNoState},   {2, 2, Qt::WindowMinimized}, {0, 0, Qt::WindowNoState},
    };
    window.open();
    TopLevelWindow& top = window.view().window();
    for (const Case& c : cases) {
        top.setDisplayState(c.set);
        EXPECT_EQ(top.displayState(), c.read) << c.set;
        EXPECT_EQ(window.windowState(), c.states) << c.set;
    }
}

TEST_F(MainWindowTest, CentredStateMovesTheWindowToTheMiddle) {
    window.open();
    window.move(0, 0);
    // State 1 moves the window from the top-left corner back to the screen's centre.
    window.view().window().setDisplayState(1);
    const QPoint screenCentre = window.screen()->availableGeometry().center();
    EXPECT_LE((window.frameGeometry().center() - screenCentre).manhattanLength(), 30);
}

TEST_F(MainWindowTest, ButtonsAndDoubleClickForwardTheirEvents) {
    window.open();
    for (int n = 1; n <= 4; ++n) QTest::mouseClick(button(n), Qt::LeftButton);
    EXPECT_EQ(events.adds, 1);
    EXPECT_EQ(events.modifies, 1);
    EXPECT_EQ(events.deletes, 1);
    EXPECT_EQ(events.reports, 1);
    // Stays -1 because nothing was selected when 修改 was clicked.
    EXPECT_EQ(events.selectedWhenModifying, -1);

    ListControl& list = window.view().logList();
    for (int r = 0; r < 3; ++r) list.setCellText(list.appendRow(), 0, std::to_string(r + 1));
    auto* table = control<QTableView>("超级列表框1");
    const QPoint onRow1 = table->visualRect(table->model()->index(1, 0)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onRow1);
    // A single click only selects; a double click on the row gives modify with that row selected.
    EXPECT_EQ(events.modifies, 1);  // a click only selects
    EXPECT_EQ(list.selectedRow(), 1);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, onRow1);
    EXPECT_EQ(events.modifies, 2);
    EXPECT_EQ(events.selectedWhenModifying, 1);
    EXPECT_EQ(events.destroyingRuns, 0);
}

TEST_F(MainWindowTest, CloseButtonDestroysOnceAndEndsTheMessageLoop) {
    window.open();
    window.view().window().setDisplayState(3);
    // The click is queued with a zero timeout so it runs inside exec; clicking before the loop
    // starts would leave no loop to end.
    QTimer::singleShot(0, &window, [this] { QTest::mouseClick(button(5), Qt::LeftButton); });
    // 0 means the close ended the loop, not the watchdog's 1.
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_EQ(events.closes, 1);
    EXPECT_EQ(events.destroyingRuns, 1);
    EXPECT_EQ(events.stateWhenDestroying, 3);  // read while the window still shows it
    EXPECT_FALSE(window.isVisible());
    window.view().destroy();
    // A second destroy does not run destroying again.
    EXPECT_EQ(events.destroyingRuns, 1);
}

TEST_F(MainWindowTest, CloseBoxDestroysOnceAndEndsTheMessageLoop) {
    window.open();
    QTimer::singleShot(0, &window, [this] { window.close(); });
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_EQ(events.destroyingRuns, 1);
    // The title-bar close destroys the window without a closeClicked event.
    EXPECT_EQ(events.closes, 0);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, ListCommandsSitInTheContextMenuAndAnswerTheirShortcuts) {
    int imports = 0, exports = 0;
    window.addListCommand(QStringLiteral("导入…"), QKeySequence(QStringLiteral("Ctrl+I")),
                          [&] { ++imports; });
    window.addListCommand(QStringLiteral("导出…"), QKeySequence(QStringLiteral("Ctrl+E")),
                          [&] { ++exports; });
    window.open();
    auto* table = control<QTableView>("超级列表框1");
    // The context menu is built from the table's actions, in the order the commands were added.
    ASSERT_EQ(table->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction*> menu = table->actions();
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0]->text(), QStringLiteral("导入…"));
    EXPECT_EQ(menu[1]->text(), QStringLiteral("导出…"));

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button(1)->setFocus();  // a shortcut works whichever control has the focus
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(table, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(exports, 1);
    // Neither shortcut may fire any of the list's own events.
    EXPECT_EQ(events.adds + events.modifies + events.deletes, 0);
}

TEST_F(MainWindowTest, DroppedLocalFilesReachTheDropHandler) {
    // Drops are accepted only once a handler is set.
    EXPECT_FALSE(window.acceptDrops());
    std::vector<QString> dropped;
    window.setFileDropHandler([&](const QString& path) { dropped.push_back(path); });
    EXPECT_TRUE(window.acceptDrops());
    window.open();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.csv")),
                  QUrl(QStringLiteral("https://example.org/x.csv"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    // The web link is dropped and only the local path, with its space kept, reaches the handler.
    ASSERT_EQ(dropped.size(), 1u);  // only local files
    EXPECT_EQ(dropped[0], QStringLiteral("/tmp/a b.csv"));
}

}  // namespace
}  // namespace tankora
