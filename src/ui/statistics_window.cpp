#include "ui/statistics_window.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "stats/chart_axes.h"
#include "stats/statistics_texts.h"
#include "stats/window_place.h"
#include "ui/gbk_qt.h"
#include "ui/qt_controls.h"
#include "ui/qt_message_boxes.h"

namespace tankora {
namespace {

constexpr int kWindowWidth = 1120;
constexpr int kWindowHeight = 720;
constexpr int kRowsMeasured = 100;  // rows a table measures for its column widths
constexpr int kAxisLabelPixels = 11;
constexpr double kBarWidth = 0.8;   // of each bar's share of the axis
constexpr int kValueAxisRoom = 90;  // what the value axis and margins take of a chart's width
const QColor kAverageLineColour(0xe4, 0x57, 0x2e);

const QString kWindowTitle = QStringLiteral("统计图表");
const QString kNoData = QStringLiteral("（无数据）");
const QString kLatestMonthsOnly = QStringLiteral("（最近%1个月）");
const QString kNoValidInterval = QStringLiteral("（无有效区间）");
const QString kRuleNote = QStringLiteral(
    "满箱区间：从一次加满到下一次加满，其间所加的油（含未加满的几次）除以这段里程，再乘以 100。"
    "里程为 0 或倒退的区间无效，不计入油耗；其间有漏记的区间（之前漏记了加油）也不计入。"
    "“区间”页列出每个区间及不计入的原因。按月、按年的数字依各条记录的日期归组。");
const QString kAverageNote = QStringLiteral(
    "为什么和主窗口的平均油耗不一样：这里只算满箱区间，把这些区间加的油加起来，除以这些区间的里程；"
    "主窗口把除最后一次以外所有加的油，除以第一条到最后一条记录之间的全部里程，不管有没有加满。");
const QString kCannotSave = QStringLiteral("无法保存图表：\n");

struct ChartDesign {
    const char* objectName;
    QString title;      // month view for the bar charts
    QString yearTitle;  // year view; empty for the charts over time
    QString shortName;  // in the default file name
    QString valueAxis;
    ChartValue value;
};

const ChartDesign& designOf(StatisticsChart chart) {
    static const std::array<ChartDesign, 4> designs = {{
        {"consumptionChart", QStringLiteral("每次满箱油耗"), QString(), QStringLiteral("油耗"),
         QStringLiteral("油耗（升/百公里）"), ChartValue::Consumption},
        {"priceChart", QStringLiteral("油价走势"), QString(), QStringLiteral("油价"),
         QStringLiteral("油价（元/升）"), ChartValue::Price},
        {"amountChart", QStringLiteral("每月油费"), QStringLiteral("每年油费"), QStringLiteral("油费"),
         QStringLiteral("油费（元）"), ChartValue::Amount},
        {"distanceChart", QStringLiteral("每月里程"), QStringLiteral("每年里程"), QStringLiteral("里程"),
         QStringLiteral("里程（公里）"), ChartValue::Distance},
    }};
    return designs[static_cast<std::size_t>(chart)];
}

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

void useWindowFonts(QAbstractAxis& axis, const QFont& base) {
    axis.setLabelsFont(fontOfSize(base, kAxisLabelPixels));
    axis.setTitleFont(fontOfSize(base, 12));
}

// The theme sets its own fonts; the window's CJK face goes back on after it.
void useWindowFonts(QChart& chart, const QFont& base) {
    chart.setTitleFont(fontOfSize(base, 14, true));
    chart.legend()->setFont(fontOfSize(base, 12));
    for (QAbstractAxis* axis : chart.axes()) useWindowFonts(*axis, base);
}

// Every series of the chart on the time or period axis below and the value axis left.
// The axes take the window's fonts before they join the chart, which then lays out
// their labels once.
void showOnAxes(QChart& chart, QAbstractAxis* x, QAbstractAxis* y, const QFont& font) {
    useWindowFonts(*x, font);
    useWindowFonts(*y, font);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series : chart.series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

// The plot's size as last laid out; before the first layout, the view's size less the
// room axes and title take.
bool laidOut(const QChartView& view) {
    const QRectF area = view.chart()->plotArea();
    return area.width() > 20 && area.height() > 20;
}

QSizeF plotSize(const QChartView& view) {
    if (laidOut(view)) return view.chart()->plotArea().size();
    return QSizeF(std::max(view.width() - kValueAxisRoom, 100), std::max(view.height() - 110, 80));
}

LabelMetrics labelMetrics(const QFont& font) {
    const QFontMetricsF metrics(fontOfSize(font, kAxisLabelPixels));
    return LabelMetrics{metrics.horizontalAdvance(QLatin1Char('0'))};
}

// Labels at the places stats/ chose: a tick on each, nothing in between.
QCategoryAxis* labelledAxis(const std::vector<AxisLabel>& labels, double first, double last) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // A label on the first value still closes a category of its own.
    axis->setStartValue(first - (last - first) * 1e-6);
    for (const AxisLabel& label : labels) axis->append(toQString(label.text), label.position);
    axis->setRange(first, last);
    return axis;
}

ValueAxis valueAxisDesign(double low, double high, bool fromZero, double plotHeight, const QFont& font) {
    return valueAxisFor(low, high, fromZero, plotHeight,
                        QFontMetricsF(fontOfSize(font, kAxisLabelPixels)).height());
}

QValueAxis* valueAxis(const QString& title, const ValueAxis& design) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(design.low, design.high);
    axis->setTickCount(design.tickCount);
    axis->setLabelFormat(QString::fromStdString(valueLabelFormat(design.decimals)));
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

Qt::Alignment cellAlignment(bool number) {
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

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

// Rows of texts made by the figures' code (the months, the years, the intervals); a cell's
// text is made only when it is shown, so a log of thousands of months fills its table
// at once.
class StatisticsWindow::TextRows : public QAbstractTableModel {
public:
    using RowTexts = std::function<std::vector<std::string>(std::size_t)>;
    TextRows(const std::vector<std::string>& titles, QObject* parent)
        : QAbstractTableModel(parent), titles_(toQStrings(titles)) {}

    void setRows(std::size_t count, RowTexts texts) {
        beginResetModel();
        count_ = count;
        texts_ = std::move(texts);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(count_);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(titles_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(cellAlignment(isNumberColumn(index.column())));
        if (role != Qt::DisplayRole || !texts_) return {};
        const std::vector<std::string> texts = texts_(static_cast<std::size_t>(index.row()));
        const auto column = static_cast<std::size_t>(index.column());
        return column < texts.size() ? toQString(texts[column]) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= titles_.size()) {
            return QAbstractTableModel::headerData(section, orientation, role);
        }
        return titles_.at(section);
    }
    // The columns of figures, right-aligned; the first (a name or date) and the last of
    // a table with a remark are words.
    void setTextColumns(std::vector<int> columns) { textColumns_ = std::move(columns); }

private:
    bool isNumberColumn(int column) const {
        return std::find(textColumns_.begin(), textColumns_.end(), column) == textColumns_.end();
    }

    QStringList titles_;
    std::size_t count_ = 0;
    RowTexts texts_;
    std::vector<int> textColumns_{0};
};

struct StatisticsWindow::ChartPanel {
    QChartView* view = nullptr;
    QComboBox* period = nullptr;     // 按月 / 按年, on the bar charts only
    std::vector<ChartPoint> points;  // every point of a chart over time, before thinning
    PeriodBars bars;                 // the bars of a chart per period
    QSize drawnForView;              // the view's size when the chart was last drawn
    // What the axes show: the labels and the value axis's range and ticks.
    struct Axes {
        std::vector<AxisLabel> labels;
        double first = 0.0;
        double last = 0.0;
        ValueAxis value;
        bool operator==(const Axes&) const = default;
    };
    // The axes set for a guessed plot, until the chart is drawn for the plot they gave.
    std::optional<Axes> guessedAxes;
    bool byYear() const { return period != nullptr && period->currentIndex() == 1; }
};

StatisticsWindow::StatisticsWindow(StatisticsReader read, QWidget* parent)
    : QWidget(parent, Qt::Window), read_(std::move(read)) {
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
    summaryTable_->setHorizontalHeaderLabels(
        {QStringLiteral("项目"), QStringLiteral("数值"), QStringLiteral("单位")});
    yearsTable_ = new QTableView;
    setUpTable(*yearsTable_, "yearsTable");
    yearRows_ = new TextRows(periodTitles(false), yearsTable_);
    yearsTable_->setModel(yearRows_);
    monthsTable_ = new QTableView;
    setUpTable(*monthsTable_, "monthsTable");
    monthRows_ = new TextRows(periodTitles(true), monthsTable_);
    monthsTable_->setModel(monthRows_);
    intervalsTable_ = new QTableView;
    setUpTable(*intervalsTable_, "intervalsTable");
    intervalRows_ = new TextRows(intervalTitles(), intervalsTable_);
    intervalRows_->setTextColumns({0, 1, 5});
    intervalsTable_->setModel(intervalRows_);
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("figuresTabs"));
    for (auto [table, name] : {std::pair<QTableView*, QString>{summaryTable_, QStringLiteral("概要")},
                               {yearsTable_, QStringLiteral("按年")},
                               {monthsTable_, QStringLiteral("按月")},
                               {intervalsTable_, toQString(kIntervalsTitle)}}) {
        table->setAccessibleName(name);
        tabs_->addTab(table, name);
    }
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { fitColumnsOfShownTab(); });

    auto* rule = new QLabel(kRuleNote);
    rule->setObjectName(QStringLiteral("ruleNote"));
    rule->setWordWrap(true);
    auto* average = new QLabel(kAverageNote);
    average->setObjectName(QStringLiteral("averageNote"));
    average->setWordWrap(true);

    auto* figures = new QVBoxLayout;
    figures->addWidget(notice_);
    figures->addWidget(tabs_, 1);
    figures->addWidget(rule);
    figures->addWidget(average);
    auto* figuresBox = new QWidget;
    figuresBox->setObjectName(QStringLiteral("figuresBox"));
    figuresBox->setLayout(figures);
    figures->setContentsMargins(0, 0, 0, 0);
    // The charts take the room; the figures keep what their table needs.
    figuresBox->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(charts, 1);
    layout->addWidget(figuresBox, 0);

    // Closing only hides the window; Ctrl+T shows it again.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
    }

    QSize size(kWindowWidth, kWindowHeight);
    const QScreen* screen = this->screen();
    if (screen != nullptr) size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
    if (parent != nullptr && screen != nullptr) {
        const QRect main = parent->frameGeometry();
        const QRect room = screen->availableGeometry();
        // This window's frame is not known before it is shown: take the main window's.
        const QSize frame = main.size() - parent->geometry().size();
        const PlaceRect place =
            placeBeside({main.x(), main.y(), main.width(), main.height()},
                        {0, 0, size.width() + frame.width(), size.height() + frame.height()},
                        {room.x(), room.y(), room.width(), room.height()});
        resize(place.width - frame.width(), place.height - frame.height());
        move(place.left, place.top);
    } else {
        centreOnScreen(*this);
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
    column->setSpacing(2);
    panel->view = new QChartView(new QChart);
    panel->view->setObjectName(QString::fromUtf8(design.objectName));
    panel->view->setAccessibleName(design.title);
    panel->view->setRenderHint(QPainter::Antialiasing);
    panel->view->setFocusPolicy(Qt::NoFocus);
    panel->view->setMinimumSize(240, 180);
    QChart& shown = *panel->view->chart();
    shown.setAnimationOptions(QChart::NoAnimation);
    shown.legend()->setAlignment(Qt::AlignBottom);
    // The plot gets the room the chart's default margins would take.
    shown.setMargins(QMargins(4, 4, 8, 4));
    shown.layout()->setContentsMargins(0, 0, 0, 0);
    shown.setBackgroundRoundness(0);
    column->addWidget(panel->view, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (!design.yearTitle.isEmpty()) {
        panel->period = new QComboBox;
        panel->period->setObjectName(QString::fromUtf8(design.objectName) + QStringLiteral("Period"));
        panel->period->addItems({QStringLiteral("按月"), QStringLiteral("按年")});
        panel->period->setToolTip(QStringLiteral("按月或按年显示"));
        panel->period->setAccessibleName(design.title + QStringLiteral("：按月或按年"));
        connect(panel->period, &QComboBox::currentIndexChanged, this,
                [this, chart] { drawChart(chart, false); });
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

const StatisticsWindow::ChartPanel& StatisticsWindow::panel(StatisticsChart chart) const {
    return *panels_[static_cast<std::size_t>(chart)];
}

void StatisticsWindow::logChanged() {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    // A burst of changes is read once, after it.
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

void StatisticsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Ticks, labels and the thinning of the lines follow the plot's new size.
    drawLater();
}

void StatisticsWindow::drawLater() {
    if (drawPending_) return;
    drawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        drawPending_ = false;
        // The size a window opens at reaches it once more after the charts were drawn for it.
        if (!chartsDrawnForTheirViews()) drawCharts();
    });
}

void StatisticsWindow::refresh() {
    StatisticsEntries read = read_ ? read_() : StatisticsEntries{};
    if (!read.ok()) {
        notice_->setText(toQString(read.failure));
        notice_->show();
        return;
    }
    stale_ = false;
    statistics_ = computeFuelStatistics(read.entries, fromQDateTime(QDateTime::currentDateTime()));
    notice_->setText(toQString(kDatesOutOfOrderNotice));
    notice_->setVisible(statistics_.datesOutOfOrder);
    // The figures table's width decides the charts' room: laid out first, the charts are
    // drawn once for the size they keep.
    fillTables();
    if (isVisible() && layout() != nullptr) layout()->activate();
    drawCharts();
}

void StatisticsWindow::drawCharts() {
    // Until a chart has been laid out with axes, its plot size is a guess. Its titles and
    // axes are set for the guess and laid out; the chart is then drawn for the plot that
    // layout gives.
    std::vector<StatisticsChart> guessed;
    for (StatisticsChart chart : kStatisticsCharts) {
        if (!panel(chart).view->chart()->axes().isEmpty()) continue;
        drawChart(chart, true);
        guessed.push_back(chart);
    }
    for (StatisticsChart chart : guessed) panel(chart).view->chart()->layout()->activate();
    for (StatisticsChart chart : kStatisticsCharts) drawChart(chart, false);
}

void StatisticsWindow::drawChart(StatisticsChart chart, bool layoutOnly) {
    ChartPanel& shown = panel(chart);
    shown.drawnForView = layoutOnly ? QSize() : shown.view->size();
    if (chart == StatisticsChart::Consumption || chart == StatisticsChart::Price) {
        drawOverTime(chart, layoutOnly);
    } else {
        drawPerPeriod(chart, layoutOnly);
    }
}

bool StatisticsWindow::chartsDrawnForTheirViews() const {
    return std::all_of(panels_.begin(), panels_.end(),
                       [](const auto& shown) { return shown->drawnForView == shown->view->size(); });
}

void StatisticsWindow::drawOverTime(StatisticsChart which, bool layoutOnly) {
    const ChartDesign& design = designOf(which);
    ChartPanel& shown = panel(which);
    QChart& chart = *shown.view->chart();
    const QSizeF plot = plotSize(*shown.view);
    const bool consumption = which == StatisticsChart::Consumption;
    shown.points = consumption ? consumptionPoints(statistics_) : pricePoints(statistics_);
    const std::vector<ChartPoint>& points = shown.points;
    ChartPanel::Axes axes;
    QList<QPointF> drawn;
    if (!points.empty()) {
        const TimeAxis time =
            timeAxisFor(points.front().date, points.back().date, plot.width(), labelMetrics(font()));
        double low = points.front().y;
        double high = low;
        for (const ChartPoint& p :
             reduceToPixelColumns(points, time.first, time.last, static_cast<int>(plot.width()))) {
            drawn.append(QPointF(p.x, p.y));
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }
        axes = {time.labels, time.first, time.last, valueAxisDesign(low, high, false, plot.height(), font())};
    }
    auto* laidOutLine = qobject_cast<QLineSeries*>(chart.series().value(0));
    if (!layoutOnly && !points.empty() && shown.guessedAxes == axes && laidOutLine != nullptr) {
        // The layout for the guess already holds what this plot needs: only the points go in.
        shown.guessedAxes.reset();
        laidOutLine->setPointsVisible(pointsVisible(points.size(), plot.width()));
        laidOutLine->replace(drawn);
        return;
    }
    shown.guessedAxes.reset();
    clearChart(chart);
    chart.setTitle(points.empty() ? design.title + (consumption ? kNoValidInterval : kNoData) : design.title);
    chart.legend()->setVisible(consumption);
    if (points.empty()) return;

    auto* line = new QLineSeries;
    line->setName(consumption ? QStringLiteral("每次满箱") : design.title);
    line->setPointsVisible(pointsVisible(points.size(), plot.width()));
    connect(line, &QLineSeries::hovered, this,
            [this, which, view = shown.view](const QPointF& at, bool inside) {
                if (!inside) return QToolTip::hideText();
                QToolTip::showText(QCursor::pos(), hoverText(which, at.x()), view);
            });
    chart.addSeries(line);

    if (consumption) {
        auto* average = new QLineSeries;
        const double mean = statistics_.averageConsumption.value_or(0.0);
        average->setName(QStringLiteral("平均 %1 升/百公里").arg(toQString(consumptionText(mean))));
        average->append(points.front().x, mean);
        average->append(points.back().x, mean);
        chart.addSeries(average);
        // After the theme has coloured it: a dashed line that stands out on light and dark.
        QPen dashed(kAverageLineColour);
        dashed.setStyle(Qt::DashLine);
        dashed.setWidth(2);
        average->setPen(dashed);
    }

    QCategoryAxis* x = labelledAxis(axes.labels, axes.first, axes.last);
    x->setObjectName(QStringLiteral("timeAxis"));
    showOnAxes(chart, x, valueAxis(design.valueAxis, axes.value), font());
    // The points go in last and only for the plot drawn: every change to a line with
    // points makes the chart outline it again for the mouse.
    if (layoutOnly) {
        shown.guessedAxes = axes;
    } else {
        line->replace(drawn);
    }
}

void StatisticsWindow::drawPerPeriod(StatisticsChart which, bool layoutOnly) {
    const ChartDesign& design = designOf(which);
    ChartPanel& shown = panel(which);
    QChart& chart = *shown.view->chart();
    const QSizeF plot = plotSize(*shown.view);
    const bool byYear = shown.byYear();
    // How many months stay visible comes from the view's width, so both bar charts cut alike.
    const int narrower = std::min(panel(StatisticsChart::AmountPerMonth).view->width(),
                                  panel(StatisticsChart::DistancePerMonth).view->width());
    const double barRoom = std::max(narrower - kValueAxisRoom, 100);
    shown.bars = periodBars(
        statistics_, byYear,
        which == StatisticsChart::AmountPerMonth ? BarFigure::Amount : BarFigure::Distance, barRoom);
    const PeriodBars& bars = shown.bars;
    // The year view and the months table keep every period; a long month view says it is cut.
    QString title = byYear ? design.yearTitle : design.title;
    if (bars.cut) title += kLatestMonthsOnly.arg(bars.periods.size());
    ChartPanel::Axes axes;
    if (!bars.periods.empty()) {
        double low = 0;
        double high = 0;
        for (double value : bars.values) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
        axes = {periodAxisLabels(bars.periods, plot.width(), labelMetrics(font())), -0.5,
                static_cast<double>(bars.periods.size()) - 0.5,
                valueAxisDesign(low, high, true, plot.height(), font())};
    }
    const bool keepAxes = !layoutOnly && !bars.periods.empty() && shown.guessedAxes == axes &&
                          chart.title() == title && chart.series().isEmpty();
    shown.guessedAxes.reset();
    if (!keepAxes) {
        clearChart(chart);
        chart.setTitle(bars.periods.empty() ? title + kNoData : title);
        chart.legend()->hide();
        if (bars.periods.empty()) return;
        QCategoryAxis* x = labelledAxis(axes.labels, axes.first, axes.last);
        x->setObjectName(QStringLiteral("periodAxis"));
        x->setGridLineVisible(false);
        showOnAxes(chart, x, valueAxis(design.valueAxis, axes.value), font());
    }
    // The bars take no room of their own: a layout for a guessed plot goes without them.
    if (layoutOnly) {
        shown.guessedAxes = axes;
        return;
    }
    auto* set = new QBarSet(title);
    for (double value : bars.values) *set << value;
    connect(set, &QBarSet::hovered, this, [this, which, view = shown.view](bool inside, int index) {
        if (!inside) return QToolTip::hideText();
        QToolTip::showText(QCursor::pos(), hoverText(which, index), view);
    });
    auto* series = new QBarSeries;
    series->setBarWidth(kBarWidth);
    series->append(set);
    chart.addSeries(series);
    for (QAbstractAxis* axis : chart.axes()) series->attachAxis(axis);
}

QString StatisticsWindow::hoverText(StatisticsChart which, double x) const {
    const ChartPanel& shown = panel(which);
    const ChartValue value = designOf(which).value;
    if (which == StatisticsChart::Consumption || which == StatisticsChart::Price) {
        const std::optional<std::size_t> nearest = nearestPoint(shown.points, x);
        if (!nearest) return QString();
        const ChartPoint& point = shown.points[*nearest];
        return toQString(pointTipText(point.date, point.y, value));
    }
    const double index = std::round(x);
    if (!(index >= 0 && index < static_cast<double>(shown.bars.periods.size()))) return QString();
    const auto k = static_cast<std::size_t>(index);
    return toQString(barTipText(shown.bars.periods[k], shown.bars.values[k], value));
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
    // The rows read the figures at hand when they are drawn; a row past them shows nothing.
    auto rowsOf = [](const auto& rows, auto texts) {
        return [&rows, texts](std::size_t k) {
            return k < rows.size() ? texts(rows[k]) : std::vector<std::string>{};
        };
    };
    yearRows_->setRows(statistics_.years.size(), rowsOf(statistics_.years, periodTexts));
    monthRows_->setRows(statistics_.months.size(), rowsOf(statistics_.months, periodTexts));
    intervalRows_->setRows(statistics_.intervals.size(), rowsOf(statistics_.intervals, intervalTexts));
    for (QTableView* table : {yearsTable_, monthsTable_, intervalsTable_}) fitColumns(*table);
}

void StatisticsWindow::fitColumns(QTableView& table) {
    // Measuring a column lays out the text of its first rows: a table behind another tab
    // is measured when its tab is first shown.
    if (tabs_->currentWidget() == &table) {
        table.resizeColumnsToContents();
        // Columns narrower than the table leave room at the right: the last one takes it.
        QHeaderView& header = *table.horizontalHeader();
        const int room = table.viewport()->width() - header.length();
        if (header.count() > 0 && room > 0)
            header.resizeSection(header.count() - 1, header.sectionSize(header.count() - 1) + room);
        std::erase(unfitted_, &table);
    } else if (std::find(unfitted_.begin(), unfitted_.end(), &table) == unfitted_.end()) {
        unfitted_.push_back(&table);
    }
}

void StatisticsWindow::fitColumnsOfShownTab() {
    auto* shown = qobject_cast<QTableView*>(tabs_->currentWidget());
    if (shown != nullptr && std::find(unfitted_.begin(), unfitted_.end(), shown) != unfitted_.end())
        fitColumns(*shown);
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
    const QString name =
        design.yearTitle.isEmpty() ? design.shortName : (byYear ? design.yearTitle : design.title);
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
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("保存图表"), QDir(saveFolder_).filePath(defaultFileName(chart, suffix)), filter);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0) path += QLatin1Char('.') + suffix;
    saveFolder_ = QFileInfo(path).absolutePath();
    if (!saveChart(chart, path)) {
        QtMessageBoxes().showMessage(toGbk(kCannotSave + path), std::string(), MessageIcon::Information,
                                     MessageButtons::Ok);
    }
}

}  // namespace tankora
