// The statistics window: four charts over the log and the figures beside them. Not
// modal. It only draws: its entries come through a reader the program hands in, and what
// the charts show is decided in stats/.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "stats/chart_series.h"
#include "stats/fuel_statistics.h"
#include "stats/statistics_source.h"

class QChartView;
class QLabel;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace tankora {

enum class StatisticsChart { Consumption, Price, AmountPerMonth, DistancePerMonth };
inline constexpr std::array<StatisticsChart, 4> kStatisticsCharts = {
    StatisticsChart::Consumption, StatisticsChart::Price, StatisticsChart::AmountPerMonth,
    StatisticsChart::DistancePerMonth};

class StatisticsWindow : public QWidget {
    Q_OBJECT

public:
    // `read` gives the entries whenever the window redraws. Made with a parent window, it
    // opens beside that window.
    explicit StatisticsWindow(StatisticsReader read, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // The log's entries changed: shown, the window reads them once the events of that
    // change are done; hidden, when it is next shown.
    void logChanged();
    // Reads the entries and redraws everything now. When they cannot be read the window
    // says why, and the figures shown before stay.
    void refresh();
    const FuelStatistics& statistics() const { return statistics_; }

    // "油耗-2026-12-12.png": the chart's short name and today's date.
    QString defaultFileName(StatisticsChart chart, const QString& suffix) const;
    // Writes the chart as it is shown: SVG when the path ends in ".svg", else PNG. False
    // when the file could not be written.
    bool saveChart(StatisticsChart chart, const QString& path);
    // The text the mouse shows over a chart at a place in the chart's own coordinates
    // (a chart day or a bar's index); empty where there is no point or bar.
    QString hoverText(StatisticsChart chart, double x) const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ChartPanel;
    class TextRows;
    QWidget* makePanel(StatisticsChart chart);
    void drawCharts();
    void drawLater();
    void drawChart(StatisticsChart chart, bool layoutOnly);
    void drawOverTime(StatisticsChart chart, bool layoutOnly = false);
    void drawPerPeriod(StatisticsChart chart, bool layoutOnly = false);
    bool chartsDrawnForTheirViews() const;
    void fillTables();
    void fitColumns(QTableView& table);
    void fitColumnsOfShownTab();
    void applyTheme();
    void askAndSave(StatisticsChart chart, const QString& suffix);
    ChartPanel& panel(StatisticsChart chart);
    const ChartPanel& panel(StatisticsChart chart) const;

    StatisticsReader read_;
    FuelStatistics statistics_;
    bool refreshPending_ = false;
    bool drawPending_ = false;
    bool stale_ = true;  // the log changed while the window was hidden
    QLabel* notice_ = nullptr;
    QTableWidget* summaryTable_ = nullptr;
    QTableView* yearsTable_ = nullptr;
    QTableView* monthsTable_ = nullptr;
    QTableView* intervalsTable_ = nullptr;
    TextRows* yearRows_ = nullptr;
    TextRows* monthRows_ = nullptr;
    TextRows* intervalRows_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::vector<QTableView*> unfitted_;  // tables whose columns wait for their tab to show
    std::array<std::unique_ptr<ChartPanel>, 4> panels_;
    QString saveFolder_;
};

}  // namespace tankora
