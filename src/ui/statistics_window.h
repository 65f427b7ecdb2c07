// The statistics window: four charts over the log and the figures beside them. Not
// modal; it re-reads the log whenever the main list is rebuilt.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "stats/fuel_statistics.h"
#include "store/fuel_log_store.h"

class QAbstractItemModel;
class QChartView;
class QComboBox;
class QLabel;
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
    // `logPath` is file-system bytes. `followedList` is the main list's model: any change
    // to it (a refresh is a reset) re-reads the log once the events of that change are done.
    StatisticsWindow(std::string logPath, QAbstractItemModel* followedList, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // Reads the log and redraws everything now. A log that cannot be opened is said in
    // the window, and the figures shown before stay.
    void refresh();
    const FuelStatistics& statistics() const { return statistics_; }

    // "油耗-2026-12-12.png": the chart's short name and today's date.
    QString defaultFileName(StatisticsChart chart, const QString& suffix) const;
    // Writes the chart as it is shown: SVG when the path ends in ".svg", else PNG. False
    // when the file could not be written.
    bool saveChart(StatisticsChart chart, const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct ChartPanel;
    class PeriodRows;
    QWidget* makePanel(StatisticsChart chart);
    void followChanges();
    void drawCharts();
    void drawConsumption();
    void drawPrice();
    void drawPerPeriod(StatisticsChart chart);
    void fillTables();
    void applyTheme();
    void askAndSave(StatisticsChart chart, const QString& suffix);
    ChartPanel& panel(StatisticsChart chart);

    std::string logPath_;
    FuelLogStore store_;
    FuelStatistics statistics_;
    bool refreshPending_ = false;
    bool stale_ = true;  // the log changed while the window was hidden
    QLabel* notice_ = nullptr;
    QTableWidget* summaryTable_ = nullptr;
    QTableView* yearsTable_ = nullptr;
    QTableView* monthsTable_ = nullptr;
    PeriodRows* yearRows_ = nullptr;
    PeriodRows* monthRows_ = nullptr;
    std::array<std::unique_ptr<ChartPanel>, 4> panels_;
    QString saveFolder_;
};

}  // namespace tankora
