#include "ui/statistics_window.h"

#include <QAbstractItemModel>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "stats/local_today.h"
#include "stats/statistics_entries.h"
#include "stats/statistics_texts.h"
#include "text/value_text.h"
#include "ui/gbk_qt.h"
#include "ui/qt_controls.h"
#include "ui/qt_message_boxes.h"

namespace tankora {
namespace {

constexpr int kWindowWidth = 1120;
constexpr int kWindowHeight = 720;
constexpr int kFiguresWidth = 340;
constexpr int kManyCategories = 12;   // beyond this the bar labels stand upright
constexpr int kRowsMeasured = 100;    // rows a table measures for its column widths
constexpr std::size_t kMostMonthsDrawn = 120;
const QColor kAverageLineColour(0xe4, 0x57, 0x2e);

const QString kWindowTitle = QStringLiteral("统计图表");
const QString kDateAxisTitle = QStringLiteral("日期");
const QString kNoData = QStringLiteral("（无数据）");
const QString kLatestMonthsOnly = QStringLiteral("（最近120个月）");
const QString kNoValidInterval = QStringLiteral("（无有效区间）");
const QString kRuleNote = QStringLiteral(
    "满箱区间：从一次加满到下一次加满，其间所加的油（含未加满的几次）除以这段里程，再乘以 100。"
    "里程为 0 或倒退的区间无效，不计入油耗。按月、按年的数字依各条记录的日期归组。");
const QString kCannotOpen = QStringLiteral("无法打开记录文件，下面仍是上次读到的数字：\n");
const QString kCannotSave = QStringLiteral("无法保存图表：\n");

struct ChartDesign {
    const char* objectName;
    QString title;       // month view for the bar charts
    QString yearTitle;   // year view; empty for the charts over time
    QString shortName;   // in the default file name
    QString valueAxis;
};

const ChartDesign& designOf(StatisticsChart chart) {
    static const std::array<ChartDesign, 4> designs = {{
        {"consumptionChart", QStringLiteral("每次满箱油耗"), QString(), QStringLiteral("油耗"),
         QStringLiteral("油耗（升/百公里）")},
        {"priceChart", QStringLiteral("油价走势"), QString(), QStringLiteral("油价"), QStringLiteral("油价（元/升）")},
        {"amountChart", QStringLiteral("每月油费"), QStringLiteral("每年油费"), QStringLiteral("油费"),
         QStringLiteral("油费（元）")},
        {"distanceChart", QStringLiteral("每月里程"), QStringLiteral("每年里程"), QStringLiteral("里程"),
         QStringLiteral("里程（公里）")},
    }};
    return designs[static_cast<std::size_t>(chart)];
}

constexpr double kMillisecondsPerDay = 86400000.0;

// A date-time as the chart's time axis takes it: milliseconds since 1970 in UTC, moved by
// the local offset of today, since the axis names the days in local time. One offset for
// every point keeps the thousands of points cheap; a summer hour cannot move a day.
class ChartClock {
public:
    ChartClock() : localOffset_(QDateTime::currentDateTime().offsetFromUtc() * 1000.0) {}
    qreal time(double date) const {
        return daysBetween(clampDate(date), kUnixEpochDate) * kMillisecondsPerDay - localOffset_;
    }

private:
    double localOffset_;
};

void clearChart(QChart& chart) {
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
}

QFont fontOfSize(const QFont& base, int pixels, bool bold = false) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The theme sets its own fonts; the window's CJK face goes back on after it.
void useWindowFonts(QChart& chart, const QFont& base) {
    chart.setTitleFont(fontOfSize(base, 14, true));
    chart.legend()->setFont(fontOfSize(base, 12));
    for (QAbstractAxis* axis : chart.axes()) {
        axis->setLabelsFont(fontOfSize(base, 11));
        axis->setTitleFont(fontOfSize(base, 12));
    }
}

// Every series of the chart on the time or period axis below and the value axis left.
void showOnAxes(QChart& chart, QAbstractAxis* x, QAbstractAxis* y, const QFont& font) {
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series : chart.series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    useWindowFonts(chart, font);
}

QDateTimeAxis* timeAxis(const ChartClock& clock, double firstDate, double lastDate) {
    auto* axis = new QDateTimeAxis;
    axis->setTitleText(kDateAxisTitle);
    // Six ticks over less than half a year would repeat a month: show the day as well.
    axis->setFormat(lastDate - firstDate < 180 ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM"));
    axis->setTickCount(6);
    // One day alone still spans a month, so its point stands inside the plot.
    const qint64 margin = lastDate - firstDate < 30 ? 15LL * 86400000 : 0;
    axis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(clock.time(firstDate)) - margin),
                   QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(clock.time(lastDate)) + margin));
    return axis;
}

QValueAxis* valueAxis(const QString& title, double low, double high, bool fromZero) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    if (fromZero) low = std::min(low, 0.0);
    if (high - low < 1e-9) {
        low -= 1;
        high += 1;
    }
    axis->setRange(low, high);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%.4g"));
    return axis;
}

QString yearLabel(int year) { return toQString(numberToText(static_cast<std::int32_t>(year))); }

QBarCategoryAxis* yearAxis(const std::vector<PeriodFigures>& years) {
    auto* axis = new QBarCategoryAxis;
    for (const PeriodFigures& year : years) axis->append(yearLabel(year.year));
    axis->setTitleText(QStringLiteral("年份"));
    if (years.size() > kManyCategories) axis->setLabelsAngle(-90);
    return axis;
}

// A few months get a label each; more are labelled by year, each year's name under its
// months, so the labels stay readable however long the log.
QAbstractAxis* monthAxis(const std::vector<PeriodFigures>& months) {
    if (months.size() <= kManyCategories) {
        auto* axis = new QBarCategoryAxis;
        for (const PeriodFigures& month : months) axis->append(toQString(monthKey(month.year, month.month)));
        axis->setTitleText(QStringLiteral("月份"));
        return axis;
    }
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    axis->setStartValue(-0.5);
    for (std::size_t k = 0; k < months.size(); ++k) {
        if (k + 1 == months.size() || months[k + 1].year != months[k].year) {
            axis->append(yearLabel(months[k].year), static_cast<double>(k) + 0.5);
        }
    }
    axis->setRange(-0.5, static_cast<double>(months.size()) - 0.5);
    axis->setTitleText(QStringLiteral("月份（按年标注）"));
    axis->setGridLineVisible(false);
    return axis;
}

void setUpTable(QTableView& table, const char* objectName) {
    table.setObjectName(QString::fromUtf8(objectName));
    table.verticalHeader()->hide();
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setWordWrap(false);
    table.horizontalHeader()->setStretchLastSection(true);
    // Widths from the first rows only: a long log has thousands of months.
    table.horizontalHeader()->setResizeContentsPrecision(kRowsMeasured);
}

Qt::Alignment cellAlignment(bool number) { return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter; }

QTableWidgetItem* cell(const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(cellAlignment(number));
    return item;
}

QStringList toQStrings(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) list << toQString(text);
    return list;
}

}  // namespace

// The months or years as table rows; a cell's text is made only when it is shown, so a
// log of thousands of months fills its table at once.
class StatisticsWindow::PeriodRows : public QAbstractTableModel {
public:
    PeriodRows(bool months, QObject* parent) : QAbstractTableModel(parent), titles_(toQStrings(periodTitles(months))) {}

    void setPeriods(const std::vector<PeriodFigures>& periods) {
        beginResetModel();
        periods_ = periods;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(periods_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(titles_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(cellAlignment(index.column() > 0));
        if (role != Qt::DisplayRole) return {};
        const std::vector<std::string> texts = periodTexts(periods_[static_cast<std::size_t>(index.row())]);
        return toQString(texts.at(static_cast<std::size_t>(index.column())));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titles_.size()) {
            return QAbstractTableModel::headerData(section, orientation, role);
        }
        return titles_.at(section);
    }

private:
    QStringList titles_;
    std::vector<PeriodFigures> periods_;
};

struct StatisticsWindow::ChartPanel {
    QChartView* view = nullptr;
    QComboBox* period = nullptr;  // 按月 / 按年, on the bar charts only
    bool byYear() const { return period != nullptr && period->currentIndex() == 1; }
};

StatisticsWindow::StatisticsWindow(std::string logPath, QAbstractItemModel* followedList, QWidget* parent)
    : QWidget(parent, Qt::Window), logPath_(std::move(logPath)) {
    setObjectName(QStringLiteral("statisticsWindow"));
    setWindowTitle(kWindowTitle);
    useWindowFont(*this);

    auto* charts = new QGridLayout;
    for (std::size_t k = 0; k < kStatisticsCharts.size(); ++k) {
        charts->addWidget(makePanel(kStatisticsCharts[k]), static_cast<int>(k / 2), static_cast<int>(k % 2));
    }

    notice_ = new QLabel;
    notice_->setObjectName(QStringLiteral("orderNotice"));
    notice_->setWordWrap(true);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice_->hide();

    summaryTable_ = new QTableWidget(0, 3);
    setUpTable(*summaryTable_, "figuresTable");
    summaryTable_->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("数值"), QStringLiteral("单位")});
    yearsTable_ = new QTableView;
    setUpTable(*yearsTable_, "yearsTable");
    yearRows_ = new PeriodRows(false, yearsTable_);
    yearsTable_->setModel(yearRows_);
    monthsTable_ = new QTableView;
    setUpTable(*monthsTable_, "monthsTable");
    monthRows_ = new PeriodRows(true, monthsTable_);
    monthsTable_->setModel(monthRows_);
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("figuresTabs"));
    for (auto [table, name] : {std::pair<QTableView*, QString>{summaryTable_, QStringLiteral("概要")},
                               {yearsTable_, QStringLiteral("按年")},
                               {monthsTable_, QStringLiteral("按月")}}) {
        table->setAccessibleName(name);
        tabs->addTab(table, name);
    }

    auto* rule = new QLabel(kRuleNote);
    rule->setObjectName(QStringLiteral("ruleNote"));
    rule->setWordWrap(true);

    auto* figures = new QVBoxLayout;
    figures->addWidget(notice_);
    figures->addWidget(tabs, 1);
    figures->addWidget(rule);
    auto* figuresBox = new QWidget;
    figuresBox->setLayout(figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figuresBox->setMaximumWidth(kFiguresWidth * 2);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(charts, 3);
    layout->addWidget(figuresBox, 1);

    // Closing only hides the window; Ctrl+T shows it again.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
    }

    QSize size(kWindowWidth, kWindowHeight);
    if (const QScreen* screen = this->screen()) size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
    centreOnScreen(*this);

    if (followedList != nullptr) {
        connect(followedList, &QAbstractItemModel::modelReset, this, [this] { followChanges(); });
        connect(followedList, &QAbstractItemModel::layoutChanged, this, [this] { followChanges(); });
        connect(followedList, &QAbstractItemModel::rowsInserted, this, [this] { followChanges(); });
        connect(followedList, &QAbstractItemModel::rowsRemoved, this, [this] { followChanges(); });
        connect(followedList, &QAbstractItemModel::dataChanged, this, [this] { followChanges(); });
    }
    saveFolder_ = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (saveFolder_.isEmpty() || !QDir(saveFolder_).exists()) saveFolder_ = QDir::homePath();
    applyTheme();
}

StatisticsWindow::~StatisticsWindow() = default;

QWidget* StatisticsWindow::makePanel(StatisticsChart chart) {
    const ChartDesign& design = designOf(chart);
    auto& panel = panels_[static_cast<std::size_t>(chart)];
    panel = std::make_unique<ChartPanel>();

    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    panel->view = new QChartView(new QChart);
    panel->view->setObjectName(QString::fromUtf8(design.objectName));
    panel->view->setAccessibleName(design.title);
    panel->view->setRenderHint(QPainter::Antialiasing);
    panel->view->setFocusPolicy(Qt::NoFocus);
    panel->view->setMinimumSize(240, 180);
    panel->view->chart()->setAnimationOptions(QChart::NoAnimation);
    panel->view->chart()->legend()->setAlignment(Qt::AlignBottom);
    column->addWidget(panel->view, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (!design.yearTitle.isEmpty()) {
        panel->period = new QComboBox;
        panel->period->setObjectName(QString::fromUtf8(design.objectName) + QStringLiteral("Period"));
        panel->period->addItems({QStringLiteral("按月"), QStringLiteral("按年")});
        panel->period->setToolTip(QStringLiteral("按月或按年显示"));
        panel->period->setAccessibleName(design.title + QStringLiteral("：按月或按年"));
        connect(panel->period, &QComboBox::currentIndexChanged, this, [this, chart] {
            drawPerPeriod(chart);
        });
        row->addWidget(panel->period);
    }
    for (const QString& suffix : {QStringLiteral("png"), QStringLiteral("svg")}) {
        auto* save = new QPushButton(QStringLiteral("保存为 %1…").arg(suffix.toUpper()));
        save->setObjectName(QString::fromUtf8(design.objectName) + QStringLiteral("Save") + suffix.toUpper());
        save->setAutoDefault(false);
        save->setAccessibleName(design.title + QLatin1Char(' ') + save->text());
        connect(save, &QPushButton::clicked, this, [this, chart, suffix] { askAndSave(chart, suffix); });
        row->addWidget(save);
    }
    column->addLayout(row);
    return box;
}

StatisticsWindow::ChartPanel& StatisticsWindow::panel(StatisticsChart chart) {
    return *panels_[static_cast<std::size_t>(chart)];
}

void StatisticsWindow::followChanges() {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    // A refresh changes the list many times over; the log is read once, after it.
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        refresh();
    });
}

void StatisticsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) refresh();
}

void StatisticsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTheme();
}

void StatisticsWindow::refresh() {
    std::vector<FuelRecord> entries;
    if (!readStatisticsEntries(store_, logPath_, entries)) {
        notice_->setText(kCannotOpen + pathToQString(logPath_));
        notice_->show();
        return;
    }
    stale_ = false;
    statistics_ = computeFuelStatistics(entries, fromQDateTime(QDateTime::currentDateTime()));
    notice_->setText(toQString(kDatesOutOfOrderNotice));
    notice_->setVisible(statistics_.datesOutOfOrder);
    drawCharts();
    fillTables();
}

void StatisticsWindow::drawCharts() {
    drawConsumption();
    drawPrice();
    drawPerPeriod(StatisticsChart::AmountPerMonth);
    drawPerPeriod(StatisticsChart::DistancePerMonth);
}

void StatisticsWindow::drawConsumption() {
    const ChartDesign& design = designOf(StatisticsChart::Consumption);
    QChart& chart = *panel(StatisticsChart::Consumption).view->chart();
    clearChart(chart);

    // Intervals are formed in stored order; over time they are drawn by date.
    std::vector<const FullToFullInterval*> valid;
    for (const FullToFullInterval& interval : statistics_.intervals) {
        if (interval.valid) valid.push_back(&interval);
    }
    std::stable_sort(valid.begin(), valid.end(), [](const FullToFullInterval* a, const FullToFullInterval* b) {
        return clampDate(a->date) < clampDate(b->date);
    });
    chart.setTitle(valid.empty() ? design.title + kNoValidInterval : design.title);
    if (valid.empty()) return;

    const ChartClock clock;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(valid.size()));
    double low = valid.front()->consumption;
    double high = low;
    for (const FullToFullInterval* interval : valid) {
        points.append(QPointF(clock.time(interval->date), interval->consumption));
        low = std::min(low, interval->consumption);
        high = std::max(high, interval->consumption);
    }
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("每次满箱"));
    line->replace(points);
    line->setPointsVisible(points.size() <= 200);
    chart.addSeries(line);

    auto* average = new QLineSeries;
    const double mean = statistics_.averageConsumption.value_or(0.0);
    average->setName(QStringLiteral("平均 %1 升/百公里").arg(toQString(figureText(mean))));
    average->append(points.front().x(), mean);
    average->append(points.back().x(), mean);
    chart.addSeries(average);
    // After the theme has coloured it: a dashed line that stands out on light and dark.
    QPen dashed(kAverageLineColour);
    dashed.setStyle(Qt::DashLine);
    dashed.setWidth(2);
    average->setPen(dashed);

    auto* x = timeAxis(clock, valid.front()->date, valid.back()->date);
    auto* y = valueAxis(design.valueAxis, low, high, false);
    showOnAxes(chart, x, y, font());
}

void StatisticsWindow::drawPrice() {
    const ChartDesign& design = designOf(StatisticsChart::Price);
    QChart& chart = *panel(StatisticsChart::Price).view->chart();
    clearChart(chart);
    const std::vector<PricePoint>& prices = statistics_.prices;
    chart.setTitle(prices.empty() ? design.title + kNoData : design.title);
    chart.legend()->hide();
    if (prices.empty()) return;

    const ChartClock clock;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(prices.size()));
    double low = prices.front().price;
    double high = low;
    for (const PricePoint& p : prices) {
        points.append(QPointF(clock.time(p.date), p.price));
        low = std::min(low, p.price);
        high = std::max(high, p.price);
    }
    auto* line = new QLineSeries;
    line->setName(design.title);
    line->replace(points);
    line->setPointsVisible(points.size() <= 200);
    chart.addSeries(line);
    auto* x = timeAxis(clock, prices.front().date, prices.back().date);
    auto* y = valueAxis(design.valueAxis, low, high, false);
    showOnAxes(chart, x, y, font());
}

void StatisticsWindow::drawPerPeriod(StatisticsChart which) {
    const ChartDesign& design = designOf(which);
    const ChartPanel& shown = panel(which);
    QChart& chart = *shown.view->chart();
    clearChart(chart);
    const bool byYear = shown.byYear();
    const std::vector<PeriodFigures>& all = byYear ? statistics_.years : statistics_.months;
    // Beyond ten years of months a bar is thinner than a pixel: the month view keeps the
    // latest ten years and says so; the year view and the months table keep them all.
    const bool cut = !byYear && all.size() > kMostMonthsDrawn;
    const std::vector<PeriodFigures> periods(
        cut ? all.end() - static_cast<std::ptrdiff_t>(kMostMonthsDrawn) : all.begin(), all.end());
    QString title = byYear ? design.yearTitle : design.title;
    if (cut) title += kLatestMonthsOnly;
    chart.setTitle(periods.empty() ? title + kNoData : title);
    chart.legend()->hide();
    if (periods.empty()) return;

    auto* set = new QBarSet(title);
    double low = 0;
    double high = 0;
    for (const PeriodFigures& period : periods) {
        const double value = which == StatisticsChart::AmountPerMonth ? period.amount : period.distance;
        *set << value;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart.addSeries(series);
    QAbstractAxis* x = byYear ? yearAxis(periods) : monthAxis(periods);
    auto* y = valueAxis(design.valueAxis, low, high, true);
    showOnAxes(chart, x, y, font());
}

void StatisticsWindow::fillTables() {
    const std::vector<StatisticsFigure> figures = summaryFigures(statistics_);
    summaryTable_->setRowCount(static_cast<int>(figures.size()));
    for (std::size_t r = 0; r < figures.size(); ++r) {
        const int row = static_cast<int>(r);
        summaryTable_->setItem(row, 0, cell(toQString(figures[r].caption), false));
        summaryTable_->setItem(row, 1, cell(toQString(figures[r].value), true));
        summaryTable_->setItem(row, 2, cell(toQString(figures[r].unit), false));
    }
    summaryTable_->resizeColumnsToContents();
    // Wide enough for every caption, value and unit without a sideways scroll.
    int width = 2 * summaryTable_->frameWidth() + summaryTable_->verticalScrollBar()->sizeHint().width();
    const QAbstractItemView& view = *summaryTable_;
    for (int c = 0; c < summaryTable_->columnCount(); ++c) {
        width += std::max(view.sizeHintForColumn(c), summaryTable_->horizontalHeader()->sectionSizeHint(c));
    }
    summaryTable_->setMinimumWidth(width);
    summaryTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    yearRows_->setPeriods(statistics_.years);
    yearsTable_->resizeColumnsToContents();
    monthRows_->setPeriods(statistics_.months);
    monthsTable_->resizeColumnsToContents();
}

void StatisticsWindow::applyTheme() {
    // Charts keep their own colours; a dark desktop gets the dark chart theme.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    for (const auto& shown : panels_) {
        QChart& chart = *shown->view->chart();
        chart.setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
        useWindowFonts(chart, font());
    }
}

QString StatisticsWindow::defaultFileName(StatisticsChart chart, const QString& suffix) const {
    const ChartDesign& design = designOf(chart);
    const bool byYear = panels_[static_cast<std::size_t>(chart)]->byYear();
    const QString name = design.yearTitle.isEmpty() ? design.shortName : (byYear ? design.yearTitle : design.title);
    const QString today = QString::fromStdString(dayKey(fromQDateTime(QDateTime::currentDateTime())));
    return name + QLatin1Char('-') + today + QLatin1Char('.') + suffix;
}

bool StatisticsWindow::saveChart(StatisticsChart chart, const QString& path) {
    QChartView& view = *panel(chart).view;
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(view.size());
        svg.setViewBox(QRect(QPoint(0, 0), view.size()));
        svg.setTitle(view.chart()->title());
        QPainter painter;
        if (!painter.begin(&svg)) return false;
        view.render(&painter);
        if (!painter.end()) return false;
        const QFileInfo written(path);
        return written.exists() && written.size() > 0;
    }
    return view.grab().save(path, "PNG");
}

void StatisticsWindow::askAndSave(StatisticsChart chart, const QString& suffix) {
    const QString filter = suffix == QStringLiteral("svg") ? QStringLiteral("SVG 图像 (*.svg)")
                                                           : QStringLiteral("PNG 图像 (*.png)");
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存图表"),
                                                QDir(saveFolder_).filePath(defaultFileName(chart, suffix)), filter);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0) path += QLatin1Char('.') + suffix;
    saveFolder_ = QFileInfo(path).absolutePath();
    if (!saveChart(chart, path)) {
        QtMessageBoxes().showMessage(toGbk(kCannotSave + path), std::string(), MessageIcon::Information,
                                     MessageButtons::Ok);
    }
}

}  // namespace tankora
