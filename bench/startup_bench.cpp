// Start-up until the main window is first painted, beside a bare Qt window of the same
// size, each pair in the same iteration (wall time: what the user waits for).
//   in process: the program's start-up work (the controller, the main window, its
//     creation handler with data folders, settings, the log and the refresh) in a
//     running application, beside a plain QWidget shown;
//   whole process: this program started again as a child that does what main does on a
//     temporary home, beside a child that only starts Qt and shows a plain window; the
//     child writes the monotonic clock and its minor page faults at its first paint.
//     x_server:1 starts the children on the X server of DISPLAY (run the benchmark under
//     Xvfb), and each child reports that it did connect to it (a child that fell back
//     to another platform fails the run); x_server:0 starts them offscreen, the second
//     column, which paints into memory and never meets a display.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_window_controller.h"
#include "bench_log.h"
#include "entry/entry_mode.h"
#include "locations/data_locations.h"
#include "qt_benchmark_main.h"
#include "store/fuel_log_store.h"
#include "ui/qt_main_window.h"
#include "ui/qt_toolkit.h"

extern char** environ;

namespace tankora::bench {
namespace {

constexpr int kClientWidth = 698;  // the main window's client area
constexpr int kClientHeight = 482;
const char* const kChildFlag = "--startup-child";

// The data folder's log as the program finds it under `home`: a copy of `log`, or, when
// `log` is empty, none (the program starts for the first time and writes the template).
void prepareHome(const std::string& home, const std::string& log) {
    const std::filesystem::path dataFolder = std::filesystem::path(home) / ".local/share/Ravelt/Tankora";
    std::filesystem::create_directories(dataFolder);
    std::filesystem::remove(dataFolder / "car.mdb");
    if (!log.empty()) copyLogFile(log, (dataFolder / "car.mdb").string());
}

// A log of `entries` grown in `folder` (0: the empty template); -1 for none, a first start.
std::string grownLog(const TempFolder& folder, std::int64_t entries) {
    if (entries < 0) return {};
    const std::string log = folder.file("grown.mdb");
    growLogFile(log, entries);
    return log;
}

// What main does between the toolkit and the message loop.
struct ProgramWindow {
    explicit ProgramWindow(Environment environment)
        : controller(appState, entryMode, store, toolkit, std::move(environment)), window(controller) {
        window.open();
    }
    AppState appState;
    EntryMode entryMode;
    FuelLogStore store;
    QtToolkit toolkit;
    MainWindowController controller;
    QtMainWindow window;
};

// The bare window with one line of Chinese text: what painting any text costs first
// (the font configuration read, a CJK font loaded), which the bare window never pays.
void addChineseLine(QWidget& window) {
    auto* line = new QLabel(QString::fromUtf8("\xe6\xb7\xbb\xe5\x8a\xa0 \xe4\xbf\xae\xe6\x94\xb9"), &window);
    line->move(10, 10);
}

void showBareWindow(QWidget& window) {
    window.resize(kClientWidth, kClientHeight);
    window.setWindowTitle(QStringLiteral("Tankora v3.0"));
    window.show();
    waitForPaint(window);
}

void BM_OpenMainWindow(benchmark::State& state) {
    TempFolder home;
    TempFolder logs;
    const std::string log = grownLog(logs, state.range(0));
    Environment environment;
    environment.home = home.path();
    double programSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepareHome(environment.home, log);
        state.ResumeTiming();
        double start = wallSeconds();
        {
            auto program = std::make_unique<ProgramWindow>(environment);
            waitForPaint(program->window);
            const double spent = wallSeconds() - start;
            programSeconds += spent;
            state.SetIterationTime(spent);
        }
        start = wallSeconds();
        {
            QWidget bare;
            showBareWindow(bare);
            bareSeconds += wallSeconds() - start;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.SetLabel(QGuiApplication::platformName().toStdString());
    state.counters["program_ms"] = 1e3 * programSeconds / iterations;
    state.counters["bare_ms"] = 1e3 * bareSeconds / iterations;
    state.counters["ratio"] = programSeconds / bareSeconds;
}
BENCHMARK(BM_OpenMainWindow)
    ->ArgName("entries")
    ->Arg(-1)
    ->Arg(0)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct ChildStart {
    double seconds;          // from the spawn to the first paint
    double cpuSeconds;       // the child's own processor time by then, user and system
    double minorPageFaults;  // the child's, by then
};

// Starts this program as a child in `mode` on `home`, on the X server of DISPLAY or
// offscreen. The platform is set for the child alone: whatever this process was started
// with (the Qt benchmarks set offscreen when there is no display) is not passed on.
ChildStart timeChildStart(const std::string& mode, const std::string& home, bool xServer) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0 ||
            entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    environment.push_back("HOME=" + home);
    environment.push_back(xServer ? "QT_QPA_PLATFORM=xcb" : "QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string flag = kChildFlag;
    std::string childMode = mode;
    char* argv[] = {self.data(), flag.data(), childMode.data(), nullptr};

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const double start = wallSeconds();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) throw std::runtime_error("cannot start the child");
    char text[128] = {};
    std::size_t got = 0;
    for (ssize_t n;
         got < sizeof text - 1 && (n = ::read(pipeEnds[0], text + got, sizeof text - 1 - got)) > 0;)
        got += static_cast<std::size_t>(n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child failed");
    char* rest = nullptr;
    const double paintedAt = std::strtod(text, &rest);
    const double cpuSeconds = std::strtod(rest, &rest);
    const double faults = std::strtod(rest, &rest);
    const long connectedToX = std::strtol(rest, nullptr, 10);
    if (xServer && connectedToX != 1) throw std::runtime_error("the child did not connect to the X server");
    if (!xServer && connectedToX != 0) throw std::runtime_error("the offscreen child reached an X server");
    return {paintedAt - start, cpuSeconds, faults};
}

// Pairs of child starts, the program's and the bare window's, the order alternating;
// medians of the pairs. entries -1: a first start (no log; the template is written).
// A third child, the bare window with one line of Chinese text, tells the cost of the
// first text painted from the program's own.
void BM_StartProcess(benchmark::State& state) {
    const bool xServer = state.range(1) != 0;
    if (xServer && std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X server: run under xvfb-run");
        return;
    }
    TempFolder home;
    TempFolder logs;
    const std::string log = grownLog(logs, state.range(0));
    std::vector<double> programMs, bareMs, textMs, ratios, textRatios, programFaults, bareFaults;
    std::vector<double> programCpuMs, bareCpuMs, cpuRatios;
    for (auto _ : state) {
        state.PauseTiming();
        prepareHome(home.path(), log);
        state.ResumeTiming();
        const bool programFirst = (state.iterations() % 2) == 0;
        ChildStart bare{};
        ChildStart text{};
        if (!programFirst) {
            bare = timeChildStart("bare", home.path(), xServer);
            text = timeChildStart("text", home.path(), xServer);
        }
        const ChildStart program = timeChildStart("program", home.path(), xServer);
        if (programFirst) {
            bare = timeChildStart("bare", home.path(), xServer);
            text = timeChildStart("text", home.path(), xServer);
        }
        state.SetIterationTime(program.seconds);
        programMs.push_back(1e3 * program.seconds);
        bareMs.push_back(1e3 * bare.seconds);
        textMs.push_back(1e3 * text.seconds);
        ratios.push_back(program.seconds / bare.seconds);
        textRatios.push_back(program.seconds / text.seconds);
        programCpuMs.push_back(1e3 * program.cpuSeconds);
        bareCpuMs.push_back(1e3 * bare.cpuSeconds);
        cpuRatios.push_back(program.cpuSeconds / bare.cpuSeconds);
        programFaults.push_back(program.minorPageFaults);
        bareFaults.push_back(bare.minorPageFaults);
    }
    state.counters["pairs"] = static_cast<double>(ratios.size());
    state.counters["program_ms"] = median(programMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_p10"] = percentile(ratios, 0.1);
    state.counters["ratio_p90"] = percentile(ratios, 0.9);
    state.counters["text_ms"] = median(textMs);
    state.counters["ratio_text"] = median(textRatios);
    // Processor time is what the machine's load changes least: the wall clock of a busy
    // machine stretches the program's long computation more than the bare window's waits.
    state.counters["program_cpu_ms"] = median(programCpuMs);
    state.counters["bare_cpu_ms"] = median(bareCpuMs);
    state.counters["ratio_cpu"] = median(cpuRatios);
    state.counters["program_minflt"] = median(programFaults);
    state.counters["bare_minflt"] = median(bareFaults);
}
BENCHMARK(BM_StartProcess)
    ->ArgNames({"entries", "x_server"})
    ->ArgsProduct({{-1, 0, 500, 3000, 10000}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The child: start as main does, paint once, say when, and leave without tearing down.
int runChild(const std::string& mode, int argc, char** argv) {
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    (void)argc;
    std::unique_ptr<ProgramWindow> program;
    QWidget bare;
    if (mode == "program") {
        program = std::make_unique<ProgramWindow>(processEnvironment());
        waitForPaint(program->window);
    } else {
        if (mode == "text") addChineseLine(bare);
        showBareWindow(bare);
    }
    const double paintedAt = wallSeconds();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    // Whether this child holds a connection to an X server: what the parent checks.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const int connectedToX = x11 != nullptr && x11->connection() != nullptr ? 1 : 0;
    std::printf("%.9f %.6f %ld %d\n", paintedAt, seconds(usage.ru_utime) + seconds(usage.ru_stime),
                usage.ru_minflt, connectedToX);
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace
}  // namespace tankora::bench

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], tankora::bench::kChildFlag) == 0) {
        return tankora::bench::runChild(argv[2], argc, argv);
    }
    return tankora::bench::runBenchmarksInQtApplication(argc, argv);
}
