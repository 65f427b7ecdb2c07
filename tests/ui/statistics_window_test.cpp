/*
 * Tests StatisticsWindow's charts, figures table, month, year and interval tables, hover texts,
 * saving and theme against logs written by TestLogFile. The fixture wires the window the way the
 * program does. SetUp makes each main-list refresh store the entries it read and call logChanged
 * on an open window. The reader hands the window those stored entries, and reads the log itself
 * only when no refresh has run yet, counting such reads in logReads. Tests call open to build,
 * show and lay out the window, and call refreshMainList to stand in for a saved entry.
 */
#include "ui/statistics_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>

#include "log/log_failure_text.h"
#include "log/log_refresh.h"
#include "log/test_log_file.h"
#include "stats/chart_axes.h"
#include "stats/statistics_entries.h"
#include "stats/statistics_texts.h"
#include "support/fake_toolkit.h"
#include "ui/gbk_qt.h"
#include "ui/qt_controls.h"
#include "ui/qt_main_window.h"
#include "window_checks.h"

namespace tankora::testing {
namespace {

// Day numbers for the dates in their names; the intervals table shows kDec20_2024 as 2024-12-20.
// They are 8, 8 and 15 days apart.
constexpr double kDec20_2024 = 45646.0;
constexpr double kDec28_2024 = 45654.0;
constexpr double kJan05_2025 = 45662.0;
constexpr double kJan20_2025 = 45677.0;

// Three intervals of 7.5, 8.75 and 8 L/100 km: 105 L over 1300 km on average.
std::vector<FuelRecord> fourFills() {
    // Each entry gives day, odometer km, litres and yuan; litres of a fill over the km since the
    // one before give 30/400, 35/400 and 40/500 per 100 km. December has 300+240 = 540 yuan and
    // 400 km; January has 280+330 = 610 yuan and 400+500 = 900 km, so distance counts toward the
    // month of the fill that ends it.
    return {entry(kDec20_2024, 1000, 40, 300), entry(kDec28_2024, 1400, 30, 240),
            entry(kJan05_2025, 1800, 35, 280), entry(kJan20_2025, 2300, 40, 330)};
}

// Throws rather than returning null, so a missing chart fails the test with its name.
QChart& chartNamed(QWidget& window, const char* name) {
    auto* view = window.findChild<QChartView*>(QString::fromUtf8(name));
    if (view == nullptr) throw std::runtime_error(std::string("no chart ") + name);
    return *view->chart();
}

// The figures table's value and unit beside a caption.
std::pair<QString, QString> figure(QWidget& window, const QString& caption) {
    // An empty pair when the table or the caption is missing, which then fails the test's
    // comparison.
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("figuresTable"));
    if (table == nullptr) return {};
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == caption)
            return {table->item(row, 1)->text(), table->item(row, 2)->text()};
    }
    return {};
}

QStringList axisLabels(QChart& chart) {
    // Only the first horizontal axis is read; the list is empty when it is not a category axis.
    auto* axis = qobject_cast<QCategoryAxis*>(chart.axes(Qt::Horizontal).at(0));
    return axis == nullptr ? QStringList() : axis->categoriesLabels();
}

class StatisticsWindowTest : public ::testing::Test {
protected:
    // As the program wires it: the entries the main list's refresh read, else one read of
    // the log; every refresh tells the window.
    StatisticsReader reader() {
        // Counts every call in reads. Only when no main-list refresh has stored entries does it
        // open the log itself, and that is also counted in logReads.
        return [this]() -> StatisticsEntries {
            ++reads;
            if (entriesRead) return {*entriesRead, std::string()};
            FuelLogStore own;
            ++logReads;
            return readStatisticsEntries(own, log.path());
        };
    }
    void SetUp() override {
        // Each refresh of the main list stores what it read and tells an open window.
        mainWindow.view().followEntries([this](const std::vector<FuelRecord>& entries) {
            entriesRead = entries;
            if (window) window->logChanged();
        });
    }
    void open(QWidget* parent = nullptr) {
        // Replaces, and so destroys, any window an earlier call opened.
        window = std::make_unique<StatisticsWindow>(reader(), parent);
        window->show();
        // Lets the show and first layout happen before the test reads the charts.
        QApplication::processEvents();
    }
    // What the program does after every saved entry: the main list is rebuilt.
    void refreshMainList() {
        // Rebuilds the main list from the log, which fires the followEntries callback set in
        // SetUp.
        refreshLog(log.path(), store, mainWindow.view(), messages);
        QApplication::processEvents();
    }

    TestLogFile log;
    FuelLogStore store;
    FakeMessageBoxes messages;
    IgnoredMainWindowEvents events;
    QtMainWindow mainWindow{events};
    // Empty until a main-list refresh has run; from then on the reader returns these.
    std::optional<std::vector<FuelRecord>> entriesRead;
    int reads = 0;
    // Reads of the log file by the window's reader only; refreshMainList's own reads are not
    // counted.
    int logReads = 0;
    std::unique_ptr<StatisticsWindow> window;
};

TEST_F(StatisticsWindowTest, ChartsAndFiguresOfTheLog) {
    log.add(fourFills());
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("统计图表"));
    EXPECT_EQ(window->font().family(), QStringLiteral("WenQuanYi Micro Hei"));

    QChart& consumption = chartNamed(*window, "consumptionChart");
    EXPECT_EQ(consumption.title(), QStringLiteral("每次满箱油耗"));
    ASSERT_EQ(consumption.series().size(), 2);  // the intervals and the average
    auto* intervals = qobject_cast<QLineSeries*>(consumption.series()[0]);
    ASSERT_NE(intervals, nullptr);
    ASSERT_EQ(intervals->count(), 3);
    EXPECT_DOUBLE_EQ(intervals->at(0).y(), 7.5);
    EXPECT_DOUBLE_EQ(intervals->at(1).y(), 8.75);
    EXPECT_EQ(consumption.axes(Qt::Horizontal).at(0)->type(), QAbstractAxis::AxisTypeCategory);
    // Plain numbers on the value axes, never an exponent.
    for (const char* name : {"consumptionChart", "priceChart", "amountChart", "distanceChart"}) {
        auto* values = qobject_cast<QValueAxis*>(chartNamed(*window, name).axes(Qt::Vertical).at(0));
        ASSERT_NE(values, nullptr) << name;
        // A format ending in f, such as %.1f, prints plain digits where a %g form could switch to
        // an exponent.
        EXPECT_TRUE(values->labelFormat().endsWith(QLatin1Char('f'))) << name;
    }
    EXPECT_EQ(consumption.axes(Qt::Vertical).at(0)->titleText(), QStringLiteral("油耗（升/百公里）"));
    auto* average = qobject_cast<QLineSeries*>(consumption.series()[1]);
    // 105 L over 1300 km is 8.0769…, which the series name rounds to 8.08.
    EXPECT_DOUBLE_EQ(average->at(0).y(), 105.0 / 1300 * 100);
    EXPECT_EQ(average->name(), QStringLiteral("平均 8.08 升/百公里"));

    QChart& price = chartNamed(*window, "priceChart");
    EXPECT_EQ(price.title(), QStringLiteral("油价走势"));
    EXPECT_EQ(qobject_cast<QLineSeries*>(price.series().at(0))->count(), 4);

    QChart& amount = chartNamed(*window, "amountChart");
    EXPECT_EQ(amount.title(), QStringLiteral("每月油费"));
    QBarSet* amounts = qobject_cast<QBarSeries*>(amount.series().at(0))->barSets().at(0);
    ASSERT_EQ(amounts->count(), 2);
    EXPECT_DOUBLE_EQ(amounts->at(0), 540);
    EXPECT_DOUBLE_EQ(amounts->at(1), 610);
    // The year view of the same chart.
    auto* period = findControl<QComboBox>(*window, "amountChartPeriod");
    // Index 1 is the year view; the title changes as soon as the index does.
    period->setCurrentIndex(1);
    EXPECT_EQ(amount.title(), QStringLiteral("每年油费"));

    QChart& distance = chartNamed(*window, "distanceChart");
    EXPECT_EQ(distance.title(), QStringLiteral("每月里程"));
    QBarSet* kilometres = qobject_cast<QBarSeries*>(distance.series().at(0))->barSets().at(0);
    EXPECT_DOUBLE_EQ(kilometres->at(0), 400);
    EXPECT_DOUBLE_EQ(kilometres->at(1), 900);

    EXPECT_EQ(figure(*window, QStringLiteral("平均油耗")),
              std::make_pair(QStringLiteral("8.08"), QStringLiteral("升/百公里")));
    EXPECT_EQ(figure(*window, QStringLiteral("有效满箱区间")),
              std::make_pair(QStringLiteral("3"), QStringLiteral("个")));
    EXPECT_EQ(figure(*window, QStringLiteral("总油费")),
              std::make_pair(QStringLiteral("1150"), QStringLiteral("元")));
    const QAbstractItemModel* months = findControl<QTableView>(*window, "monthsTable")->model();
    ASSERT_EQ(months->rowCount(), 2);
    EXPECT_EQ(months->index(1, 0).data().toString(), QStringLiteral("2025年1月"));
    EXPECT_EQ(months->index(1, 2).data().toString(), QStringLiteral("610"));
    EXPECT_EQ(months->headerData(2, Qt::Horizontal).toString(), QStringLiteral("油费(元)"));
    const QAbstractItemModel* years = findControl<QTableView>(*window, "yearsTable")->model();
    ASSERT_EQ(years->rowCount(), 2);
    EXPECT_EQ(years->index(0, 4).data().toString(), QStringLiteral("7.71"));  // 540 yuan / 70 L
    // Every full-to-full interval, with the figures' own texts; a valid one has no remark.
    const QAbstractItemModel* intervalRows = findControl<QTableView>(*window, "intervalsTable")->model();
    ASSERT_EQ(intervalRows->rowCount(), 3);
    EXPECT_EQ(intervalRows->headerData(5, Qt::Horizontal).toString(), QStringLiteral("说明"));
    EXPECT_EQ(intervalRows->index(0, 0).data().toString(), QStringLiteral("2024-12-20"));
    // The first interval, 2024-12-20 to 2024-12-28, is labelled by its start date; 7.50 is 30 L
    // over 400 km.
    EXPECT_EQ(intervalRows->index(0, 4).data().toString(), QStringLiteral("7.50"));
    // Row 2 is the valid 1800 to 2300 km interval, so its remark column is empty.
    EXPECT_EQ(intervalRows->index(2, 5).data().toString(), QString());
    // The dates are in order here, so no notice shows.
    EXPECT_FALSE(findControl<QLabel>(*window, "orderNotice")->isVisible());

    // What a screen reader names.
    EXPECT_EQ(findControl<QChartView>(*window, "priceChart")->accessibleName(), QStringLiteral("油价走势"));
    EXPECT_EQ(findControl<QWidget>(*window, "distanceChartSavePNG")->accessibleName(),
              QStringLiteral("每月里程 保存为 PNG…"));
}

TEST_F(StatisticsWindowTest, ManyMonthsAreLabelledByYearAndTheLatestThatStayVisibleDrawn) {
    // A full fill about every month for ten years and more, from January 2010 (day 40179).
    std::vector<FuelRecord> entries;
    for (int month = 0; month < 130; ++month) {
        // Fills 30.44 days apart, 800 km and 350 yuan each; 130 of them run into 2020.
        entries.push_back(entry(40179 + month * 30.44, 10000 + 800.0 * month, 50, 350));
    }
    log.add(entries);
    open();
    QChart& amount = chartNamed(*window, "amountChart");
    const int bars = qobject_cast<QBarSeries*>(amount.series().at(0))->barSets().at(0)->count();
    // The number of bars kept depends on the plot's width, so only bounds are checked, and the
    // title names that number.
    EXPECT_GE(bars, 12);
    EXPECT_LE(bars, 120);
    EXPECT_EQ(amount.title(), QStringLiteral("每月油费（最近%1个月）").arg(bars));
    // The two bar charts cut alike.
    EXPECT_EQ(qobject_cast<QBarSeries*>(chartNamed(*window, "distanceChart").series().at(0))
                  ->barSets()
                  .at(0)
                  ->count(),
              bars);
    const QStringList years = axisLabels(amount);
    ASSERT_GE(years.size(), 2);
    for (const QString& label : years)
        EXPECT_TRUE(label.endsWith(QStringLiteral("年"))) << label.toStdString();
    EXPECT_EQ(years.last(), QStringLiteral("2020年"));
    // The table keeps every month.
    const int monthRows = findControl<QTableView>(*window, "monthsTable")->model()->rowCount();
    EXPECT_GT(monthRows, 120);
    // The table lists every month while the chart shows only the latest.
    EXPECT_EQ(static_cast<std::size_t>(monthRows), window->statistics().months.size());

    findControl<QComboBox>(*window, "amountChartPeriod")->setCurrentIndex(1);
    EXPECT_EQ(amount.title(), QStringLiteral("每年油费"));
    // 2010 to 2020 inclusive gives 11 yearly bars.
    EXPECT_EQ(qobject_cast<QBarSeries*>(amount.series().at(0))->barSets().at(0)->count(), 11);
    for (const QString& label : axisLabels(amount)) EXPECT_TRUE(label.endsWith(QStringLiteral("年")));
}

TEST_F(StatisticsWindowTest, TimeAxisShowsTheDayWhenTheLogSpansLessThanHalfAYear) {
    log.add(fourFills());  // one month
    refreshMainList();
    open();
    const QStringList days = axisLabels(chartNamed(*window, "priceChart"));
    ASSERT_FALSE(days.isEmpty());
    // With under half a year of log, every label is a two-digit month and day.
    for (const QString& label : days) EXPECT_TRUE(label.contains(QRegularExpression("^\\d\\d-\\d\\d$")));
    EXPECT_TRUE(days.contains(QStringLiteral("01-05")) || days.contains(QStringLiteral("12-28")) ||
                days.contains(QStringLiteral("01-12")));

    // An entry 400 days later widens the span past half a year, so the labels switch to a form
    // starting with the two-digit year.
    log.add({entry(kJan20_2025 + 400, 9000, 40, 330)});
    refreshMainList();
    const QStringList months = axisLabels(chartNamed(*window, "priceChart"));
    ASSERT_FALSE(months.isEmpty());
    EXPECT_TRUE(months.first().startsWith(QStringLiteral("25-")));
}

TEST_F(StatisticsWindowTest, LongLinesAreThinnedToTwoPointsPerPixelColumnWithTheValueOnHover) {
    std::vector<FuelRecord> entries;
    for (int k = 0; k < 3000; ++k)
        entries.push_back(entry(40179 + k * 2.0, 10000 + 300.0 * k, 20 + k % 7, 150 + k % 11));
    log.add(entries);
    open();
    QChart& price = chartNamed(*window, "priceChart");
    const int drawn = qobject_cast<QLineSeries*>(price.series().at(0))->count();
    EXPECT_LT(drawn, 3000);
    // At most two points per pixel column of the plot, with two to spare.
    EXPECT_LE(drawn, 2 * static_cast<int>(price.plotArea().width()) + 2);
    QChart& consumption = chartNamed(*window, "consumptionChart");
    EXPECT_LE(qobject_cast<QLineSeries*>(consumption.series().at(0))->count(),
              2 * static_cast<int>(consumption.plotArea().width()) + 2);

    // The value and date under the mouse come from every point, not only the drawn ones.
    EXPECT_EQ(window->hoverText(StatisticsChart::Price, chartDay(40179 + 2.0)),
              QStringLiteral("2010-01-03：7.19 元/升"));  // 151 yuan / 21 L
    // 0 falls on the first month's bar; 1e6 falls on no bar and gives an empty text.
    EXPECT_TRUE(window->hoverText(StatisticsChart::AmountPerMonth, 0).contains(QStringLiteral("元")));
    EXPECT_TRUE(window->hoverText(StatisticsChart::AmountPerMonth, 1e6).isEmpty());
}

// What each chart shows that depends on its plot's size: the points kept, the time or
// period labels, the value axis's range and ticks.
QStringList plotDependentParts(QWidget& window) {
    // A bar chart's first series is not a QLineSeries, so its count is given as -1.
    QStringList parts;
    for (const char* name : {"consumptionChart", "priceChart", "amountChart", "distanceChart"}) {
        QChart& chart = chartNamed(window, name);
        auto* values = qobject_cast<QValueAxis*>(chart.axes(Qt::Vertical).at(0));
        auto* line = qobject_cast<QLineSeries*>(chart.series().at(0));
        parts << QStringLiteral("%1: %2 points; %3; %4..%5 in %6 ticks")
                     .arg(QString::fromUtf8(name))
                     .arg(line != nullptr ? line->count() : -1)
                     .arg(axisLabels(chart).join(QLatin1Char(',')))
                     .arg(values->min())
                     .arg(values->max())
                     .arg(values->tickCount());
    }
    return parts;
}

TEST_F(StatisticsWindowTest, OpensWithEachChartDrawnOnceForThePlotItsLayoutGives) {
    std::vector<FuelRecord> entries;
    for (int k = 0; k < 1500; ++k)
        entries.push_back(entry(40179 + k * 2.5, 10000 + 300.0 * k + (k % 13) * 7, 20 + k % 7, 150 + k % 11));
    log.add(entries);
    // Created and shown without processing events, so the first series can be captured before any
    // layout runs.
    window = std::make_unique<StatisticsWindow>(reader(), nullptr);
    window->show();
    std::vector<QAbstractSeries*> shown;
    for (const char* name : {"consumptionChart", "priceChart", "amountChart", "distanceChart"})
        shown.push_back(chartNamed(*window, name).series().at(0));
    // Two rounds, so the show, the layout and any redraw queued by the layout have all run.
    QApplication::processEvents();
    QApplication::processEvents();
    const QStringList opened = plotDependentParts(*window);

    // Not drawn a second time once shown...
    std::size_t k = 0;
    for (const char* name : {"consumptionChart", "priceChart", "amountChart", "distanceChart"})
        EXPECT_EQ(chartNamed(*window, name).series().at(0), shown[k++]) << name;
    // ...and what it shows is what a drawing for the laid-out plot shows.
    window->refresh();
    QApplication::processEvents();
    // A refresh for the final plot size must produce the same points, labels, ranges and ticks.
    EXPECT_EQ(plotDependentParts(*window), opened);
}

TEST_F(StatisticsWindowTest, ATableBehindATabFitsItsColumnsWhenShown) {
    // Five years of monthly fills: more months than the table measures.
    std::vector<FuelRecord> entries;
    for (int month = 0; month < 150; ++month)
        entries.push_back(entry(40179 + month * 30.44, 10000 + 800.0 * month, 50, 350 + month % 9));
    log.add(entries);
    open();
    auto* tabs = findControl<QTabWidget>(*window, "figuresTabs");
    for (const char* name : {"yearsTable", "monthsTable", "intervalsTable"}) {
        auto* table = findControl<QTableView>(*window, name);
        const QAbstractItemView& view = *table;
        // A table behind a hidden tab is fitted only once its tab is current.
        tabs->setCurrentWidget(table);
        QApplication::processEvents();
        int content = 0;
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            // A column must be at least as wide as the wider of its content and its header.
            const int needed =
                std::max(view.sizeHintForColumn(column), table->horizontalHeader()->sectionSizeHint(column));
            EXPECT_GE(table->columnWidth(column), needed) << name << " column " << column;
            content += needed;
        }
        // The last column takes what room is left, never more: no sideways scroll where the
        // columns fit.
        if (content <= table->viewport()->width()) {
            // Checked only when the columns' needs fit the viewport; otherwise sideways scrolling
            // is expected.
            EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << name;
        }
    }
}

TEST_F(StatisticsWindowTest, HoveringABarShowsItsMonthAndValue) {
    log.add(fourFills());
    open();
    QChartView& view = *findControl<QChartView>(*window, "amountChart");
    QChart& amount = *view.chart();
    // The middle of the second bar (January 2025: 610 yuan), in the view's pixels.
    const QPointF inChart = amount.mapToPosition(QPointF(1, 300), amount.series().at(0));
    const QPoint at = view.mapFromScene(amount.mapToScene(inChart));
    // Moving first from 3 px to the left, then onto the point, makes the view receive a real move
    // onto the bar.
    QTest::mouseMove(view.viewport(), at - QPoint(3, 0));
    QTest::mouseMove(view.viewport(), at);
    QApplication::processEvents();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("2025年1月：610 元"));
}

TEST_F(StatisticsWindowTest, EmptyLogSaysSoWithoutNumbersThatMeanNothing) {
    open();
    // With no valid intervals or data, each title says so, and the consumption chart has no series
    // at all.
    EXPECT_EQ(chartNamed(*window, "consumptionChart").title(), QStringLiteral("每次满箱油耗（无有效区间）"));
    EXPECT_EQ(chartNamed(*window, "priceChart").title(), QStringLiteral("油价走势（无数据）"));
    EXPECT_EQ(chartNamed(*window, "amountChart").title(), QStringLiteral("每月油费（无数据）"));
    EXPECT_TRUE(chartNamed(*window, "consumptionChart").series().isEmpty());
    // The average is said to be impossible to compute instead of showing 0.
    EXPECT_EQ(figure(*window, QStringLiteral("平均油耗")).first, QStringLiteral("不可计算"));
    EXPECT_EQ(figure(*window, QStringLiteral("记录条数")).first, QStringLiteral("0"));
}

TEST_F(StatisticsWindowTest, DatesOutOfOrderAreSaidInTheWindow) {
    std::vector<FuelRecord> entries = fourFills();
    // Swapping the first and third entries puts January 5 before December 20 in stored order.
    std::swap(entries[0], entries[2]);
    log.add(entries);
    open();
    auto* notice = findControl<QLabel>(*window, "orderNotice");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("满箱区间依记录的存放顺序")));
    EXPECT_TRUE(notice->text().contains(QStringLiteral("按月、按年的数字依日期归组")));
    EXPECT_TRUE(notice->text().contains(QStringLiteral("“按日期整理”"))) << "the command that mends it";
}

TEST_F(StatisticsWindowTest, FollowsTheMainListWithoutReadingTheLogAgain) {
    log.add(fourFills());
    refreshMainList();
    open();
    // The entries came from refreshMainList, not from a read by the window.
    EXPECT_EQ(window->statistics().entries, 4u);

    log.add({entry(kJan20_2025 + 10, 2800, 40, 320)});
    refreshMainList();
    EXPECT_EQ(window->statistics().entries, 5u);
    EXPECT_EQ(figure(*window, QStringLiteral("记录条数")).first, QStringLiteral("5"));
    EXPECT_EQ(logReads, 0);  // every time the entries the refresh had read

    // Hidden, it waits; shown again, it takes what changed meanwhile.
    window->hide();
    log.add({entry(kJan20_2025 + 20, 3300, 40, 320)});
    refreshMainList();
    // While hidden, the window has not taken the change: still 5.
    EXPECT_EQ(window->statistics().entries, 5u);
    window->show();
    QApplication::processEvents();
    // Shown again, it takes the entries stored by the last refresh, still without reading the log.
    EXPECT_EQ(window->statistics().entries, 6u);
    EXPECT_EQ(logReads, 0);
}

TEST_F(StatisticsWindowTest, OnItsOwnItReadsTheLogOnceAndSaysWhenItCannot) {
    log.add(fourFills());
    open();
    // No main-list refresh ran, so the reader fell back to one read of the log.
    EXPECT_EQ(logReads, 1);
    EXPECT_EQ(window->statistics().entries, 4u);

    // A log that went away: said in the window, the last figures stay.
    ASSERT_TRUE(
        QFile::rename(QString::fromStdString(log.path()), QString::fromStdString(log.path() + ".away")));
    // The log was renamed away, so it cannot be opened; the notice shows logFailureText built from
    // the CannotOpen words for this path.
    window->refresh();
    auto* notice = findControl<QLabel>(*window, "orderNotice");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), toQString(logFailureText(
                                  logOpenFailureWords(StoreFailure::CannotOpen, log.path()), log.path())));
    // The failed read keeps the last figures.
    EXPECT_EQ(window->statistics().entries, 4u);
}

TEST_F(StatisticsWindowTest, SaysWhyItsAverageDiffersAndOpensBesideTheMainWindow) {
    // The comma operator opens the window, then yields *window for findControl.
    const QString note = findControl<QLabel>((open(), *window), "averageNote")->text();
    EXPECT_TRUE(note.contains(QStringLiteral("主窗口")));
    EXPECT_TRUE(note.contains(QStringLiteral("满箱区间")));
    window.reset();

    mainWindow.open();
    QApplication::processEvents();
    // Opened with the main window as parent, its frame must not cover the main window's.
    open(&mainWindow);
    const QRect main = mainWindow.frameGeometry();
    const QRect shown = window->frameGeometry();
    EXPECT_FALSE(shown.contains(main))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    window.reset();  // before the main window that owns it
}

TEST_F(StatisticsWindowTest, SavesEveryChartAsPngAndSvg) {
    log.add(fourFills());
    open();
    // Today's day key, which ends each default file name.
    const QString today = QString::fromStdString(dayKey(fromQDateTime(QDateTime::currentDateTime())));
    EXPECT_EQ(window->defaultFileName(StatisticsChart::Consumption, QStringLiteral("png")),
              QStringLiteral("油耗-") + today + QStringLiteral(".png"));
    EXPECT_EQ(window->defaultFileName(StatisticsChart::AmountPerMonth, QStringLiteral("svg")),
              QStringLiteral("每月油费-") + today + QStringLiteral(".svg"));

    for (StatisticsChart chart : kStatisticsCharts) {
        const std::string stem = log.folder().string() + "/chart" + std::to_string(static_cast<int>(chart));
        const QString png = QString::fromStdString(stem + ".png");
        const QString svg = QString::fromStdString(stem + ".svg");
        // Both the PNG and the SVG must load back and be wider than 100 px.
        ASSERT_TRUE(window->saveChart(chart, png));
        ASSERT_TRUE(window->saveChart(chart, svg));
        const QImage image(png);
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 100);
        QSvgRenderer renderer(svg);
        EXPECT_TRUE(renderer.isValid());
        EXPECT_GT(renderer.defaultSize().width(), 100);
    }
    // A folder that does not exist makes saveChart return false.
    EXPECT_FALSE(window->saveChart(
        StatisticsChart::Price, QString::fromStdString(log.folder().string() + "/no-such-folder/price.png")));
}

TEST_F(StatisticsWindowTest, DarkPaletteGivesDarkChartsAndTheIconComesFromTheMainWindow) {
    QPixmap pixels(16, 16);
    pixels.fill(Qt::red);
    mainWindow.setWindowIcon(QIcon(pixels));
    log.add(fourFills());
    // With the main window as parent, the icon carries over and the window stays non-modal.
    window = std::make_unique<StatisticsWindow>(reader(), &mainWindow);
    window->show();
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_FALSE(window->isModal());

    QPalette dark = window->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    window->setPalette(dark);
    // A dark window colour switches the charts to the dark theme.
    EXPECT_EQ(chartNamed(*window, "priceChart").theme(), QChart::ChartThemeDark);
    // The theme's fonts give way to the window's CJK face.
    EXPECT_EQ(chartNamed(*window, "priceChart").titleFont().family(), QStringLiteral("WenQuanYi Micro Hei"));
    window->setPalette(QPalette(QColor(240, 240, 240)));
    // A light palette switches them back.
    EXPECT_EQ(chartNamed(*window, "priceChart").theme(), QChart::ChartThemeLight);
    window.reset();  // before the main window that owns it
}

}  // namespace
}  // namespace tankora::testing
