// The statistics beside the refresh they follow. 1: reading the log and working out the
// figures, beside refreshLog into the fake view, same file, same iteration (goal: no
// slower than the refresh). 2: opening the statistics window over a shown main window,
// from construction until it has painted (goal: at most 300 ms at 10,000 entries), and
// the re-read it does after each later refresh of the main list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_log.h"
#include "log/log_refresh.h"
#include "qt_benchmark_main.h"
#include "stats/fuel_statistics.h"
#include "stats/statistics_entries.h"
#include "support/fake_toolkit.h"
#include "ui/qt_controls.h"
#include "ui/qt_main_window.h"
#include "ui/statistics_window.h"

namespace tankora::bench {
namespace {

double today() { return fromQDateTime(QDateTime::currentDateTime()); }

void BM_FiguresBesideRefresh(benchmark::State& state) {
    const std::int64_t entries = state.range(0);
    TempFolder folder;
    const std::string path = folder.file("car.mdb");
    growLogFile(path, entries);
    FuelLogStore store;
    testing::FakeMessageBoxes messages;
    testing::FakeMainWindow fake;

    double refreshSeconds = 0;
    double readSeconds = 0;
    double computeSeconds = 0;
    for (auto _ : state) {
        double start = threadCpuSeconds();
        refreshLog(path, store, fake, messages);
        refreshSeconds += threadCpuSeconds() - start;

        start = threadCpuSeconds();
        const StatisticsEntries read = readStatisticsEntries(store, path);
        if (!read.ok()) throw std::runtime_error("cannot read " + path);
        const double readDone = threadCpuSeconds();
        const FuelStatistics figures = computeFuelStatistics(read.entries, today());
        const double done = threadCpuSeconds();
        readSeconds += readDone - start;
        computeSeconds += done - readDone;
        state.SetIterationTime(done - start);
        if (static_cast<std::int64_t>(figures.entries) != entries || figures.validIntervals == 0) {
            throw std::runtime_error("the figures missed entries");
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["refresh_ms"] = 1e3 * refreshSeconds / iterations;
    state.counters["read_ms"] = 1e3 * readSeconds / iterations;
    state.counters["compute_ms"] = 1e3 * computeSeconds / iterations;
    state.counters["ratio"] = (readSeconds + computeSeconds) / refreshSeconds;
}
BENCHMARK(BM_FiguresBesideRefresh)
    ->ArgName("entries")
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_OpenStatisticsWindow(benchmark::State& state) {
    const std::int64_t entries = state.range(0);
    TempFolder folder;
    const std::string path = folder.file("car.mdb");
    growLogFile(path, entries);
    FuelLogStore store;
    testing::FakeMessageBoxes messages;
    testing::IgnoredMainWindowEvents events;
    QtMainWindow mainWindow(events);
    // As the program wires it: the window takes the entries the main list's refresh read.
    std::vector<FuelRecord> entriesRead;
    mainWindow.view().followEntries([&](const std::vector<FuelRecord>& read) { entriesRead = read; });
    const StatisticsReader reader = [&] { return StatisticsEntries{entriesRead, std::string()}; };
    mainWindow.open();
    refreshLog(path, store, mainWindow.view(), messages);
    QApplication::processEvents();

    double openSeconds = 0;
    double openCpuSeconds = 0;
    double followSeconds = 0;
    for (auto _ : state) {
        const double start = wallSeconds();
        const double cpuStart = threadCpuSeconds();
        auto window = std::make_unique<StatisticsWindow>(reader, &mainWindow);
        window->show();
        QApplication::processEvents();  // laid out and painted
        const double opened = wallSeconds() - start;
        openSeconds += opened;
        openCpuSeconds += threadCpuSeconds() - cpuStart;
        state.SetIterationTime(opened);
        if (static_cast<std::int64_t>(window->statistics().entries) != entries) {
            throw std::runtime_error("the window missed entries");
        }

        // What following the log adds to each later refresh of the main list.
        const double followStart = wallSeconds();
        window->refresh();
        QApplication::processEvents();
        followSeconds += wallSeconds() - followStart;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["open_wall_ms"] = 1e3 * openSeconds / iterations;
    state.counters["open_cpu_ms"] = 1e3 * openCpuSeconds / iterations;
    state.counters["follow_wall_ms"] = 1e3 * followSeconds / iterations;
}
BENCHMARK(BM_OpenStatisticsWindow)
    ->ArgName("entries")
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tankora::bench

int main(int argc, char** argv) { return tankora::bench::runBenchmarksInQtApplication(argc, argv); }
