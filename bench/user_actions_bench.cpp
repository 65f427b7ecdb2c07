// What a user waits for, at 500 and 3,000 entries: the real main window shown on the
// platform this runs on (run it under Xvfb: an X server), the action done as the
// program does it, and the time until the window has painted again. The entry dialog
// and the question box are played by the fake toolkit (its dialog types, answers and
// presses OK at once), so the figure is the program's own work, not the user's.
//   add:    OK of the entry dialog (checks, append, refresh) until the list repainted;
//   delete: the middle row selected, Delete answered Yes (search, mark, the kept copy,
//           purge, refresh) until the list repainted;
//   open statistics: the statistics window made over the main window, shown and
//           painted;
//   report: the report page made from the window and written as tmp.htm, as the
//           Generate report command does before it hands the file to the browser
//           (which is not started here);
//   import: 1,000 rows of a hand-kept sheet imported (plan, kept copy, one append of
//           all of them), then the list refreshed and repainted.
// Add, delete, report and import are paired in the same iteration, order alternating, with a bare
// two-sync write (bench_log.h) in the same folder; opening the statistics with a bare
// window of the same size shown and painted. Medians of the pairs, with the spread (the
// 10th and 90th percentiles of the pairs' ratios).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTableView>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_log.h"
#include "entry/entry_commands.h"
#include "exchange/log_import.h"
#include "log/log_refresh.h"
#include "qt_benchmark_main.h"
#include "report/fuel_report.h"
#include "report/report_folder.h"
#include "report/report_page.h"
#include "support/fake_toolkit.h"
#include "text/date_text.h"
#include "text/number_text.h"
#include "ui/qt_main_window.h"
#include "ui/statistics_window.h"

namespace tankora::bench {
namespace {

void reportPairs(benchmark::State& state, const std::vector<double>& actionMs,
                 const std::vector<double>& bareMs, const std::vector<double>& ratios) {
    state.SetLabel(QGuiApplication::platformName().toStdString());
    state.counters["pairs"] = static_cast<double>(ratios.size());
    state.counters["action_ms"] = median(actionMs);
    state.counters["bare2_ms"] = median(bareMs);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_p10"] = percentile(ratios, 0.1);
    state.counters["ratio_p90"] = percentile(ratios, 0.9);
    // The bare write is two syncs: half of it is the regime's sync time.
    std::vector<double> syncMs;
    for (double ms : bareMs) syncMs.push_back(ms / 2);
    regimeCounters(state, syncMs, ratios);
}

// The main window on its own log, with the entry commands wired as the program wires them.
struct Desk {
    explicit Desk(std::int64_t entries) {
        growLogFile(grown, entries);
        // As the program wires it: the statistics take the entries the refresh has read.
        window.view().followEntries(
            [this](std::vector<FuelRecord>&& read) { entriesRead = std::move(read); });
        window.open();
        toolkit.script = [](testing::FakeEntryDialog& dialog, EntryDialogEvents& events) {
            dialog.datePicker.setValue(45000.5);
            for (auto& [box, text] :
                 {std::pair{EntryBox::Odometer, "999999"}, std::pair{EntryBox::UnitPrice, "7.27"},
                  std::pair{EntryBox::Amount, "300"}}) {
                for (testing::FakeEditBox& b : dialog.boxes) b.focused = false;
                dialog.edit(box).type(text);
            }
            events.okClicked(dialog);
        };
    }
    // The log as grown, listed and painted: where every action starts.
    void reset() {
        copyLogFile(grown, path);
        refreshLog(path, store, window.view(), toolkit);
        waitForPaint(*list());
    }
    QWidget* list() {
        auto* table = window.findChild<QTableView*>(QStringLiteral("超级列表框1"));
        if (table == nullptr) throw std::runtime_error("no list");
        return table->viewport();
    }
    QTableView* table() { return window.findChild<QTableView*>(QStringLiteral("超级列表框1")); }

    TempFolder folder;
    std::string grown = folder.file("grown.mdb");
    std::string path = folder.file("car.mdb");
    std::string bare = folder.file("bare.dat");
    EntryMode entryMode;
    FuelLogStore store;
    testing::FakeSettings settings;
    testing::FakeToolkit toolkit;
    testing::IgnoredMainWindowEvents events;
    QtMainWindow window{events};
    EntryContext context{entryMode, path, store, settings, toolkit, window.view()};
    std::vector<FuelRecord> entriesRead;
    StatisticsReader statisticsReader = [this] { return StatisticsEntries{entriesRead, std::string()}; };
};

// repaints: whether the action changes the window, so that its clock stops at the
// list's next paint (the report changes nothing on the screen).
template <typename Action>
void pairWithBareWrite(benchmark::State& state, Desk& desk, Action action, bool repaints = true) {
    std::vector<double> actionMs, bareMs, ratios, actionCpuMs;
    for (auto _ : state) {
        state.PauseTiming();
        desk.reset();
        state.ResumeTiming();
        const bool actionFirst = state.iterations() % 2 == 0;
        double bareSeconds = actionFirst ? 0 : bareTwoSyncAppend(desk.bare);
        const double start = wallSeconds();
        const double cpuStart = threadCpuSeconds();
        action();
        if (repaints) waitForPaint(*desk.list());
        const double actionSeconds = wallSeconds() - start;
        actionCpuMs.push_back(1e3 * (threadCpuSeconds() - cpuStart));
        if (actionFirst) bareSeconds = bareTwoSyncAppend(desk.bare);
        state.SetIterationTime(actionSeconds);
        actionMs.push_back(1e3 * actionSeconds);
        bareMs.push_back(1e3 * bareSeconds);
        ratios.push_back(actionSeconds / bareSeconds);
    }
    reportPairs(state, actionMs, bareMs, ratios);
    // The program's own processor time, which the disk's sync times do not move.
    state.counters["action_cpu_ms"] = median(actionCpuMs);
}

void BM_Add(benchmark::State& state) {
    Desk desk(state.range(0));
    pairWithBareWrite(state, desk, [&] {
        addEntry(desk.context);
        if (desk.window.view().logList().rowCount() != state.range(0) + 1)
            throw std::runtime_error("not added");
    });
}
BENCHMARK(BM_Add)->ArgName("entries")->Arg(500)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Delete(benchmark::State& state) {
    Desk desk(state.range(0));
    pairWithBareWrite(state, desk, [&] {
        desk.table()->selectRow(static_cast<int>(state.range(0) / 2));
        deleteEntry(desk.context);
        if (desk.window.view().logList().rowCount() != state.range(0) - 1)
            throw std::runtime_error("not deleted");
    });
}
BENCHMARK(BM_Delete)->ArgName("entries")->Arg(500)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Report(benchmark::State& state) {
    Desk desk(state.range(0));
    const ReportInputs inputs{"Tankora", "3.0", desk.folder.path() + "/"};
    pairWithBareWrite(
        state, desk,
        [&] {
            const std::string page = buildReportPage(snapshotReport(inputs, desk.window.view()));
            const std::string folder = privateReportFolder(inputs.tempFolder);
            if (folder.empty() || !replaceReportFile(folder + std::string(kReportFileName), page))
                throw std::runtime_error("the report was not written");
        },
        false);
}
BENCHMARK(BM_Report)->ArgName("entries")->Arg(500)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A hand-kept sheet of `rows` fills in UTF-8, later than every entry of the grown logs.
std::string laterSheet(int rows) {
    std::string text = "date,odometer,litres,cost\n";
    for (int i = 0; i < rows; ++i) {
        const DateTimeFields f = dateTimeFields(60000.0 + i * 3);
        text += numberToText(f.year) + "-" + numberToText(f.month) + "-" + numberToText(f.day) + " 06:00," +
                numberToText(2000000.0 + i * 450.5) + ",40.12,325\n";
    }
    return text;
}

void BM_Import(benchmark::State& state) {
    Desk desk(state.range(0));
    const std::string sheet = laterSheet(1000);
    pairWithBareWrite(state, desk, [&] {
        const ImportOutcome outcome =
            importIntoLog(desk.path, desk.store, sheet, ImportSettings{}, keepCopyBeforeImport);
        if (outcome.result != ImportResult::Written || outcome.written != 1000)
            throw std::runtime_error("the rows were not imported");
        refreshLog(desk.path, desk.store, desk.window.view(), desk.toolkit);
    });
}
BENCHMARK(BM_Import)->ArgName("entries")->Arg(500)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenStatistics(benchmark::State& state) {
    Desk desk(state.range(0));
    std::vector<double> actionMs, bareMs, ratios;
    for (auto _ : state) {
        state.PauseTiming();
        desk.reset();
        state.ResumeTiming();
        const bool actionFirst = state.iterations() % 2 == 0;
        double actionSeconds = 0;
        double bareSeconds = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool action = (turn == 0) == actionFirst;
            const double start = wallSeconds();
            if (action) {
                auto window = std::make_unique<StatisticsWindow>(desk.statisticsReader, &desk.window);
                window->show();
                waitForPaint(*window);
                actionSeconds = wallSeconds() - start;
                if (static_cast<std::int64_t>(window->statistics().entries) != state.range(0))
                    throw std::runtime_error("the window missed entries");
                state.PauseTiming();
                window.reset();
                QApplication::processEvents();
                state.ResumeTiming();
            } else {
                QWidget bare;
                bare.resize(desk.window.size());
                bare.show();
                waitForPaint(bare);
                bareSeconds = wallSeconds() - start;
            }
        }
        state.SetIterationTime(actionSeconds);
        actionMs.push_back(1e3 * actionSeconds);
        bareMs.push_back(1e3 * bareSeconds);
        ratios.push_back(actionSeconds / bareSeconds);
    }
    state.SetLabel(QGuiApplication::platformName().toStdString());
    state.counters["pairs"] = static_cast<double>(ratios.size());
    state.counters["action_ms"] = median(actionMs);
    state.counters["bare_window_ms"] = median(bareMs);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_p10"] = percentile(ratios, 0.1);
    state.counters["ratio_p90"] = percentile(ratios, 0.9);
}
BENCHMARK(BM_OpenStatistics)
    ->ArgName("entries")
    ->Arg(500)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tankora::bench

int main(int argc, char** argv) { return tankora::bench::runBenchmarksInQtApplication(argc, argv); }
