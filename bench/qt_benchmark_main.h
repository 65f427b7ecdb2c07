// Runs the registered benchmarks inside a Qt application: on the X server of DISPLAY when
// there is one (run under Xvfb for figures that paint), offscreen when there is none.
// A platform set in QT_QPA_PLATFORM wins.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <stdexcept>

#include "bench_log.h"

namespace tankora::bench {

// Handles events until `widget` has been painted (the whole frame is painted in the same
// pass); a widget never painted within 30 s stops the benchmark.
inline void waitForPaint(QWidget& widget) {
    constexpr double kPaintPatienceSeconds = 30.0;
    struct Watch : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted = true;
            return false;
        }
    } watch;
    widget.installEventFilter(&watch);
    const double start = wallSeconds();
    while (!watch.painted) {
        QApplication::processEvents();
        if (wallSeconds() - start > kPaintPatienceSeconds) throw std::runtime_error("never painted");
    }
    widget.removeEventFilter(&watch);
}

inline int runBenchmarksInQtApplication(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tankora::bench
